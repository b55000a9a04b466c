#include "platform/linux/com.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <utility>

#include "platform/linux/com_internal.h"
#include "platform/linux/static_state.h"
#include "platform/linux/wbem.h"

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

namespace nuxo {
namespace standin {

namespace {

enum class Model { None, SingleThreaded, MultiThreaded };

struct Apartment {
  Model model = Model::None;
  int depth = 0;  // successful initialisations not yet undone
};

Apartment& thisThread() {
  thread_local Apartment apartment;
  return apartment;
}

std::atomic<int> liveObjects{0};

struct SeamState {
  std::mutex lock;
  seams::WmiEventObserver observer;
  seams::WmiFaults faults;
  seams::WmiCallArguments arguments;
};

SeamState& seamState() {
  static NeverDestroyed<SeamState> state;  // used until exit
  return *state;
}

// The record and the test settings hold heap blocks of their own.
const AtUnload releaseSeamState([] {
  std::lock_guard<std::mutex> guard(seamState().lock);
  seamState().observer = nullptr;
  seamState().faults = seams::WmiFaults();
  seamState().arguments = seams::WmiCallArguments();
});

}  // namespace

bool comInitialised() { return thisThread().depth > 0; }

void noteComEvent(const std::string& event) {
  seams::WmiEventObserver observer;
  {
    std::lock_guard<std::mutex> guard(seamState().lock);
    observer = seamState().observer;
  }
  if (observer) observer(event);
}

ComObjectCount::ComObjectCount() { ++liveObjects; }
ComObjectCount::~ComObjectCount() { --liveObjects; }

seams::WmiFaults currentWmiFaults() {
  std::lock_guard<std::mutex> guard(seamState().lock);
  return seamState().faults;
}

void noteWmiArguments(const std::function<void(seams::WmiCallArguments*)>& update) {
  std::lock_guard<std::mutex> guard(seamState().lock);
  update(&seamState().arguments);
}

namespace seams {

void setWmiFaults(WmiFaults faults) {
  std::lock_guard<std::mutex> guard(seamState().lock);
  seamState().faults = std::move(faults);
}

void clearWmiFaults() { setWmiFaults(WmiFaults()); }

void setWmiEventObserver(WmiEventObserver observer) {
  std::lock_guard<std::mutex> guard(seamState().lock);
  seamState().observer = std::move(observer);
}

WmiCallArguments lastWmiCallArguments() {
  std::lock_guard<std::mutex> guard(seamState().lock);
  return seamState().arguments;
}

void clearWmiCallArguments() {
  std::lock_guard<std::mutex> guard(seamState().lock);
  seamState().arguments = WmiCallArguments();
}

int liveComObjects() { return liveObjects.load(); }

int comInitDepth() { return thisThread().depth; }

}  // namespace seams

}  // namespace standin
}  // namespace nuxo

using nuxo::standin::noteComEvent;
using nuxo::standin::noteWmiArguments;
using nuxo::standin::seams::WmiCallArguments;

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  noteComEvent("CoInitializeEx");
  noteWmiArguments([&](WmiCallArguments* record) {
    record->initialize = WmiCallArguments::Initialize{pvReserved == nullptr, dwCoInit};
  });
  constexpr DWORD kKnown = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;
  if (pvReserved != nullptr || (dwCoInit & ~kKnown) != 0) return E_INVALIDARG;
  using nuxo::standin::Model;
  const Model wanted =
      (dwCoInit & COINIT_APARTMENTTHREADED) != 0 ? Model::SingleThreaded : Model::MultiThreaded;
  auto& apartment = nuxo::standin::thisThread();
  if (apartment.depth == 0) {
    apartment.model = wanted;
    apartment.depth = 1;
    return S_OK;
  }
  if (apartment.model != wanted) return RPC_E_CHANGED_MODE;
  ++apartment.depth;
  return S_FALSE;
}

void WINAPI CoUninitialize() {
  auto& apartment = nuxo::standin::thisThread();
  if (apartment.depth == 0) {
    noteComEvent("CoUninitialize unbalanced");
    return;
  }
  noteComEvent("CoUninitialize");
  if (--apartment.depth == 0) apartment.model = nuxo::standin::Model::None;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv) {
  noteComEvent("CoCreateInstance");
  noteWmiArguments([&](WmiCallArguments* record) {
    record->createInstance =
        WmiCallArguments::CreateInstance{rclsid, pUnkOuter == nullptr, dwClsContext, riid};
  });
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if (!nuxo::standin::comInitialised()) return CO_E_NOTINITIALIZED;
  if (pUnkOuter != nullptr) return CLASS_E_NOAGGREGATION;
  if (rclsid != CLSID_WbemLocator || (dwClsContext & CLSCTX_INPROC_SERVER) == 0) {
    return REGDB_E_CLASSNOTREG;
  }
  const HRESULT fault = nuxo::standin::currentWmiFaults().createLocator;
  if (FAILED(fault)) return fault;
  return nuxo::standin::createWbemLocator(riid, ppv);
}

// The stand-in has no transport to secure, so the values are only recorded.
HRESULT WINAPI CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc,
                                 OLECHAR* pServerPrincName, DWORD dwAuthnLevel, DWORD dwImpLevel,
                                 RPC_AUTH_IDENTITY_HANDLE pAuthInfo, DWORD dwCapabilities) {
  noteComEvent("CoSetProxyBlanket");
  noteWmiArguments([&](WmiCallArguments* record) {
    record->proxyBlanket = WmiCallArguments::ProxyBlanket{
        dwAuthnSvc, dwAuthzSvc, pServerPrincName == nullptr, dwAuthnLevel, dwImpLevel,
        pAuthInfo == nullptr, dwCapabilities};
  });
  if (pProxy == nullptr) return E_INVALIDARG;
  const HRESULT fault = nuxo::standin::currentWmiFaults().proxyBlanket;
  return FAILED(fault) ? fault : S_OK;
}

namespace {
// A BSTR is preceded by its length in UTF-16 bytes, as Windows counts them,
// and followed by a NUL unit.
constexpr size_t kBstrHeader = sizeof(OLECHAR) > sizeof(uint32_t) ? sizeof(OLECHAR) : sizeof(uint32_t);
constexpr UINT kBstrMaxUnits = 0x7FFFFFFF / 2;
}  // namespace

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (ui > kBstrMaxUnits) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kBstrHeader + (size_t{ui} + 1) * sizeof(OLECHAR)));
  if (block == nullptr) return nullptr;
  const uint32_t bytes = ui * 2;
  std::memcpy(block + kBstrHeader - sizeof(uint32_t), &bytes, sizeof(bytes));
  auto* text = reinterpret_cast<OLECHAR*>(block + kBstrHeader);
  if (strIn != nullptr) {
    std::memcpy(text, strIn, size_t{ui} * sizeof(OLECHAR));
  } else {
    std::memset(text, 0, size_t{ui} * sizeof(OLECHAR));
  }
  text[ui] = L'\0';
  return text;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  const size_t length = std::wcslen(psz);
  if (length > kBstrMaxUnits) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(length));
}

void WINAPI SysFreeString(BSTR bstrString) {
  if (bstrString == nullptr) return;
  std::free(reinterpret_cast<unsigned char*>(bstrString) - kBstrHeader);
}

UINT WINAPI SysStringLen(BSTR bstr) {
  if (bstr == nullptr) return 0;
  uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(bstr) - sizeof(uint32_t), sizeof(bytes));
  return bytes / 2;
}

void WINAPI VariantInit(VARIANT* pvarg) {
  if (pvarg == nullptr) return;
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
  pvarg->llVal = 0;
}

HRESULT WINAPI VariantClear(VARIANT* pvarg) {
  if (pvarg == nullptr) return E_INVALIDARG;
  switch (pvarg->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_BOOL:
      break;
    case VT_BSTR:
      SysFreeString(pvarg->bstrVal);
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  VariantInit(pvarg);
  return S_OK;
}
