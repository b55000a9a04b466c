// Test-only seams of the stand-in's COM and WMI: the faults that no real
// set-up can produce on demand, and a view of the calls made. Nothing in the
// module sets them; they are hidden in the script module, and no environment
// variable or file reaches them. Not for use from more than one thread at a
// time.
#ifndef NUXO_PLATFORM_LINUX_WMI_SEAMS_H_
#define NUXO_PLATFORM_LINUX_WMI_SEAMS_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/com.h"
#include "platform/linux/wbem.h"

namespace nuxo {
namespace standin {
namespace seams {

// One property of a scripted object.
struct WmiPropertyValue {
  enum class Kind {
    Text,       // VT_BSTR holding `text` (which may hold NULs)
    Null,       // VT_NULL
    Empty,      // VT_EMPTY
    ReadFails,  // Get answers WBEM_E_FAILED
  };
  Kind kind = Kind::Null;
  std::wstring text;

  static WmiPropertyValue ofText(std::wstring text) { return {Kind::Text, std::move(text)}; }
  static WmiPropertyValue of(Kind kind) { return {kind, std::wstring()}; }
};

struct WmiProperty {
  std::wstring name;
  WmiPropertyValue value;
};
using WmiObject = std::vector<WmiProperty>;

// Each code that is a failure replaces the answer of its call, after the
// call has checked its arguments.
struct WmiFaults {
  HRESULT createLocator = S_OK;  // CoCreateInstance of the locator
  HRESULT connect = S_OK;        // IWbemLocator::ConnectServer
  HRESULT proxyBlanket = S_OK;   // CoSetProxyBlanket
  HRESULT query = S_OK;          // IWbemServices::ExecQuery
  bool queryGivesNoEnumerator = false;  // ExecQuery succeeds and hands out none
  int fetchFailsAfter = -1;      // Next fails once this many objects are out
  HRESULT fetchFailure = WBEM_E_TRANSPORT_FAILURE;
  bool scripted = false;         // every query answers `objects`, in order,
  std::vector<WmiObject> objects;  // in place of the class's own rows
};

// Faults for every call from now on; clearWmiFaults restores the real answers.
void setWmiFaults(WmiFaults faults);
void clearWmiFaults();

// Called with the name of each call as it is made (observer empty: none):
//   "CoInitializeEx", "CoUninitialize" ("CoUninitialize unbalanced" when the
//   thread has nothing to undo), "CoCreateInstance", "ConnectServer",
//   "CoSetProxyBlanket", "ExecQuery", "Next", "Get <name>", and
//   "Release locator|services|enumerator|object" for each Release.
using WmiEventObserver = std::function<void(const std::string& event)>;
void setWmiEventObserver(WmiEventObserver observer);

// The arguments of the latest call of each kind, as the stand-in received
// them, whether or not it then refused the call: the stand-in answers some
// values that Windows would refuse or treat otherwise, so only this record
// shows what a caller really passed. A call not made since the record was
// last cleared has no entry. Texts are read up to their first NUL; pointers
// that are not read are recorded only as null or not.
struct WmiCallArguments {
  struct Initialize {  // CoInitializeEx
    bool reservedNull = false;
    DWORD coInit = 0;
  };
  struct CreateInstance {  // CoCreateInstance
    CLSID clsid = {};
    bool outerNull = false;
    DWORD context = 0;
    IID iid = {};
  };
  struct Connect {  // IWbemLocator::ConnectServer
    std::wstring networkResource;
    bool userNull = false;
    bool passwordNull = false;
    bool localeNull = false;
    LONG securityFlags = 0;
    bool authorityNull = false;
    bool contextNull = false;
  };
  struct ProxyBlanket {  // CoSetProxyBlanket
    DWORD authnService = 0;
    DWORD authzService = 0;
    bool serverPrincipalNull = false;
    DWORD authnLevel = 0;
    DWORD impersonationLevel = 0;
    bool authIdentityNull = false;
    DWORD capabilities = 0;
  };
  struct Query {  // IWbemServices::ExecQuery
    std::wstring language;
    std::wstring query;
    LONG flags = 0;
    bool contextNull = false;
  };
  struct Fetch {  // IEnumWbemClassObject::Next
    LONG timeout = 0;
    ULONG count = 0;
  };
  struct Read {  // IWbemClassObject::Get
    std::wstring name;
    LONG flags = 0;
    bool typeNull = false;
    bool flavorNull = false;
  };
  std::optional<Initialize> initialize;
  std::optional<CreateInstance> createInstance;
  std::optional<Connect> connect;
  std::optional<ProxyBlanket> proxyBlanket;
  std::optional<Query> query;
  std::optional<Fetch> fetch;
  std::optional<Read> read;
};

// The record so far, on all threads; clearWmiCallArguments empties it.
WmiCallArguments lastWmiCallArguments();
void clearWmiCallArguments();

// Stand-in COM objects alive now, on all threads.
int liveComObjects();

// Successful CoInitializeEx calls of the calling thread not yet undone.
int comInitDepth();

}  // namespace seams
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_WMI_SEAMS_H_
