// WMI: locator, services, enumerator, class objects.
//
//   IWbemLocator::ConnectServer    the local namespace "ROOT\CimV2" (compared
//                                  without regard to case); any other path is
//                                  WBEM_E_INVALID_NAMESPACE
//   IWbemServices::ExecQuery       language "WQL" and "SELECT * FROM class
//                                  [WHERE condition]"; other languages are
//                                  WBEM_E_INVALID_QUERY_TYPE, other texts and
//                                  unknown properties WBEM_E_INVALID_QUERY,
//                                  unknown classes WBEM_E_INVALID_CLASS; a class
//                                  with a source that is there and cannot be
//                                  read fails: out of descriptors
//                                  HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES),
//                                  out of memory WBEM_E_OUT_OF_MEMORY, else
//                                  WBEM_E_PROVIDER_FAILURE
//   IEnumWbemClassObject::Next     one object per call and S_OK; at the end
//                                  S_FALSE with none returned
//   IWbemClassObject::Get          a property by name (without regard to case):
//                                  VT_BSTR, or VT_NULL when it has no value;
//                                  WBEM_E_NOT_FOUND for a name the class lacks
//
// The classes are Win32_ComputerSystemProduct, Win32_NetworkAdapter,
// Win32_DiskDrive, Win32_BaseBoard and Win32_Processor, each read afresh from
// the running system by every query.
#ifndef NUXO_PLATFORM_LINUX_WBEM_H_
#define NUXO_PLATFORM_LINUX_WBEM_H_

#include "platform/linux/com.h"
#include "platform/linux/types.h"

#define WBEM_S_NO_ERROR static_cast<HRESULT>(0x00000000)
#define WBEM_S_FALSE static_cast<HRESULT>(0x00000001)
#define WBEM_E_FAILED static_cast<HRESULT>(0x80041001)
#define WBEM_E_NOT_FOUND static_cast<HRESULT>(0x80041002)
#define WBEM_E_ACCESS_DENIED static_cast<HRESULT>(0x80041003)
#define WBEM_E_PROVIDER_FAILURE static_cast<HRESULT>(0x80041004)
#define WBEM_E_OUT_OF_MEMORY static_cast<HRESULT>(0x80041006)
#define WBEM_E_INVALID_PARAMETER static_cast<HRESULT>(0x80041008)
#define WBEM_E_INVALID_NAMESPACE static_cast<HRESULT>(0x8004100E)
#define WBEM_E_INVALID_CLASS static_cast<HRESULT>(0x80041010)
#define WBEM_E_TRANSPORT_FAILURE static_cast<HRESULT>(0x80041015)
#define WBEM_E_INVALID_QUERY static_cast<HRESULT>(0x80041017)
#define WBEM_E_INVALID_QUERY_TYPE static_cast<HRESULT>(0x80041018)

#define WBEM_FLAG_RETURN_IMMEDIATELY 0x10
#define WBEM_FLAG_FORWARD_ONLY 0x20
#define WBEM_INFINITE 0xFFFFFFFFu
#define WBEM_NO_WAIT 0

typedef LONG CIMTYPE;

struct IWbemContext;

struct IWbemClassObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal,
                                        CIMTYPE* pType, LONG* plFlavor) = 0;
};

struct IEnumWbemClassObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Next(LONG lTimeout, ULONG uCount,
                                         IWbemClassObject** apObjects, ULONG* puReturned) = 0;
};

struct IWbemServices : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR strQueryLanguage, const BSTR strQuery,
                                              LONG lFlags, IWbemContext* pCtx,
                                              IEnumWbemClassObject** ppEnum) = 0;
};

struct IWbemLocator : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR strNetworkResource,
                                                  const BSTR strUser, const BSTR strPassword,
                                                  const BSTR strLocale, LONG lSecurityFlags,
                                                  const BSTR strAuthority, IWbemContext* pCtx,
                                                  IWbemServices** ppNamespace) = 0;
};

extern const CLSID CLSID_WbemLocator;  // {4590F811-1D3A-11D0-891F-00AA004B2E24}
extern const IID IID_IWbemLocator;     // {DC12A687-737F-11CF-884D-00AA004B2E24}
extern const IID IID_IWbemServices;
extern const IID IID_IEnumWbemClassObject;
extern const IID IID_IWbemClassObject;

#endif  // NUXO_PLATFORM_LINUX_WBEM_H_
