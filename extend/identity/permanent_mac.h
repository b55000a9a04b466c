// A network adapter's permanent address, asked of its network driver.
#ifndef NUXO_IDENTITY_PERMANENT_MAC_H_
#define NUXO_IDENTITY_PERMANENT_MAC_H_

#include <cstdint>

namespace nuxo {

// Opens the device interface of the adapter whose Plug and Play identifier is
// deviceId and asks its driver for the 802.3 permanent address. On success
// writes the address bytes as upper-case hexadecimal pairs, no separators,
// NUL-terminated, into destination (which may be the very buffer holding
// deviceId) and answers nonzero; otherwise answers 0 and leaves destination
// untouched. `capacity` is destination's size in wide characters; 17 always
// suffice.
//
// A destination too small for the whole text (fewer than 2 x bytes + 1
// characters) gets nothing and the answer is 0, as for a failed request: a
// shortened address would be a different address. A null deviceId or
// destination answers 0 without opening anything.
int32_t readPermanentMac(const wchar_t* deviceId, wchar_t* destination, uint32_t capacity);

// Characters of the device path, NUL included (MAX_PATH).
constexpr uint32_t kDevicePathCapacity = 260;

// The path of the adapter's NDIS LAN device interface:
//   "\\.\" + deviceId with every "\" made "#" +
//   "#{ad498944-762f-11d0-8dcb-00c04fc3358c}"
// Each of the three is cut where the path would pass 259 characters; path always
// ends with a NUL. deviceId is read, never changed.
void deviceInterfacePath(const wchar_t* deviceId, wchar_t (&path)[kDevicePathCapacity]);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_PERMANENT_MAC_H_
