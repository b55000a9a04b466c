// One property of the objects that a fixed WMI query returns.
#ifndef NUXO_IDENTITY_WMI_QUERY_H_
#define NUXO_IDENTITY_WMI_QUERY_H_

#include <cstdint>

namespace nuxo {

// Selects a row of wmiQueryTable. Values outside 0 to 6 are refused.
enum class WmiQueryKind : int32_t {
  NetworkAdapterPermanentMac = 0,
  DiskSerial = 1,
  BaseBoardSerial = 2,
  ProcessorId = 3,
  SystemUuid = 4,
  BaseBoardProduct = 5,
  NetworkAdapterMac = 6,
};

// A WQL query (plain ASCII, taken as text of the ANSI code page) and the name
// of the property read from each object it returns.
struct WmiQueryRow {
  const char* queryText;
  const wchar_t* propertyName;
};

constexpr int32_t kWmiQueryKinds = 7;

// Indexed by WmiQueryKind.
extern const WmiQueryRow wmiQueryTable[kWmiQueryKinds];

// One property text: at most 127 UTF-16 units and a NUL. Entry k of an array
// begins 128 * k units after entry 0.
constexpr int32_t kDevicePropertyChars = 128;
struct DevicePropertyBuffer {
  wchar_t text[kDevicePropertyChars];
};

// Runs the query of `kind` on the local machine's "ROOT\CimV2" namespace and
// reads the row's property of each object it returns, in order.
//
// With `entries` (an array of at least `capacity` entries), each property
// text is cut at its first NUL and at 127 units, written into the next entry
// and cleaned by the row's rule: kind 0 turns the adapter's device identifier
// into its permanent address (readPermanentMac), kind 1 normalises the disk
// serial (normalizeDiskSerial), kinds 2 to 5 drop every space and kind 6
// every colon. An entry counts only when its clean-up succeeds and the
// property held text; otherwise the next object's text overwrites it. No
// object is fetched once `capacity` entries count, so a capacity of 0 or less
// fetches none. Without `entries` the objects are only counted.
//
// Answers the number of entries counted (or objects, without `entries`), or
//   -1  kind outside 0 to 6; nothing else is done, COM is not touched
//   -2  COM initialisation, the locator, the connection or the proxy
//       security failed
//   -3  the query or a fetch failed (entries written before stay written)
//
// Initialises COM apartment-threaded on the calling thread for the length of
// the call and releases everything before returning; keeps nothing between
// calls. Writes to standard output, each line flushed: "s1" (COM could not be
// initialised), "s3" (no locator), "s4" and the connection's failure code in
// signed decimal (no connection), "s5" (no proxy security) or "s6" (the
// enumeration ended, whatever the count).
int32_t queryWmiProperty(WmiQueryKind kind, DevicePropertyBuffer* entries, int32_t capacity);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_WMI_QUERY_H_
