#include "platform/linux/wbem.h"

#include <atomic>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/codepage.h"
#include "platform/linux/com_internal.h"
#include "platform/linux/wmi_providers.h"
#include "platform/linux/wql.h"

const CLSID CLSID_WbemLocator = {0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID IID_IWbemLocator = {0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID IID_IWbemServices = {0x9556DC99, 0x828C, 0x11CF, {0xA3, 0x7E, 0x00, 0xAA, 0x00, 0x32, 0x40, 0xC7}};
const IID IID_IEnumWbemClassObject = {0x027947E1, 0xD731, 0x11CE, {0xA3, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IWbemClassObject = {0xDC12A681, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

namespace nuxo {
namespace standin {

namespace {

using seams::WmiObject;
using seams::WmiPropertyValue;

// Reference counting and QueryInterface for one interface; the object is
// freed by its last Release.
template <typename Interface>
class ComObject : public Interface {
 public:
  ComObject(const IID& iid, const char* kind) : iid_(iid), kind_(kind) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != iid_) {
      *ppvObject = nullptr;
      return E_NOINTERFACE;
    }
    this->AddRef();
    *ppvObject = static_cast<Interface*>(this);
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

  ULONG STDMETHODCALLTYPE Release() override {
    noteComEvent(std::string("Release ") + kind_);
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ~ComObject() override = default;

 private:
  const IID& iid_;
  const char* kind_;
  std::atomic<ULONG> references_{1};
  ComObjectCount count_;
};

// A text argument for the record of call arguments; null reads as empty.
std::wstring recordedText(const wchar_t* text) { return text != nullptr ? text : L""; }

class ClassObject final : public ComObject<IWbemClassObject> {
 public:
  explicit ClassObject(WmiObject properties)
      : ComObject(IID_IWbemClassObject, "object"), properties_(std::move(properties)) {}

  HRESULT STDMETHODCALLTYPE Get(LPCWSTR wszName, LONG lFlags, VARIANT* pVal, CIMTYPE* pType,
                                LONG* plFlavor) override {
    noteComEvent("Get " + narrow(wszName));
    noteWmiArguments([&](seams::WmiCallArguments* record) {
      record->read = seams::WmiCallArguments::Read{recordedText(wszName), lFlags, pType == nullptr,
                                                   plFlavor == nullptr};
    });
    if (wszName == nullptr || lFlags != 0) return WBEM_E_INVALID_PARAMETER;
    for (const seams::WmiProperty& property : properties_) {
      if (!equalIgnoringAsciiCase(property.name, wszName)) continue;
      const WmiPropertyValue& value = property.value;
      if (value.kind == WmiPropertyValue::Kind::ReadFails) return WBEM_E_FAILED;
      if (pType != nullptr) *pType = kCimString;
      if (plFlavor != nullptr) *plFlavor = kFlavorOriginSystem;
      if (pVal == nullptr) return WBEM_S_NO_ERROR;
      VariantInit(pVal);
      if (value.kind == WmiPropertyValue::Kind::Text) {
        BSTR text = SysAllocStringLen(value.text.data(), static_cast<UINT>(value.text.size()));
        if (text == nullptr) return WBEM_E_OUT_OF_MEMORY;
        pVal->vt = VT_BSTR;
        pVal->bstrVal = text;
      } else if (value.kind == WmiPropertyValue::Kind::Null) {
        pVal->vt = VT_NULL;
      }
      return WBEM_S_NO_ERROR;
    }
    return WBEM_E_NOT_FOUND;
  }

 private:
  static constexpr CIMTYPE kCimString = 8;
  static constexpr LONG kFlavorOriginSystem = 0x40;

  static std::string narrow(LPCWSTR name) {
    std::string text;
    for (const wchar_t* p = name; p != nullptr && *p != L'\0'; ++p) {
      text.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    }
    return text;
  }

  WmiObject properties_;
};

class Enumerator final : public ComObject<IEnumWbemClassObject> {
 public:
  Enumerator(std::vector<WmiObject> objects, int failsAfter, HRESULT failure)
      : ComObject(IID_IEnumWbemClassObject, "enumerator"),
        objects_(std::move(objects)),
        failsAfter_(failsAfter),
        failure_(failure) {}

  // Objects are in hand at once, so the time-out is only recorded.
  HRESULT STDMETHODCALLTYPE Next(LONG lTimeout, ULONG uCount, IWbemClassObject** apObjects,
                                 ULONG* puReturned) override {
    noteComEvent("Next");
    noteWmiArguments([&](seams::WmiCallArguments* record) {
      record->fetch = seams::WmiCallArguments::Fetch{lTimeout, uCount};
    });
    if (apObjects == nullptr || puReturned == nullptr) return WBEM_E_INVALID_PARAMETER;
    *puReturned = 0;
    while (*puReturned < uCount) {
      if (failsAfter_ >= 0 && handedOut_ >= static_cast<size_t>(failsAfter_)) return failure_;
      if (handedOut_ == objects_.size()) return WBEM_S_FALSE;
      apObjects[*puReturned] = new ClassObject(objects_[handedOut_++]);
      ++*puReturned;
    }
    return WBEM_S_NO_ERROR;
  }

 private:
  std::vector<WmiObject> objects_;
  size_t handedOut_ = 0;
  int failsAfter_;
  HRESULT failure_;
};

// Runs a WQL query over the class's rows, read now.
HRESULT evaluate(const std::wstring& text, std::vector<WmiObject>* objects) {
  wql::Query query;
  if (!wql::parse(text, &query)) return WBEM_E_INVALID_QUERY;
  const std::optional<WmiClass> wmiClass = findWmiClass(query.className);
  if (!wmiClass) return WBEM_E_INVALID_CLASS;
  if (!wql::bind(&query, [&wmiClass](const std::wstring& name) { return findWmiColumn(*wmiClass, name); })) {
    return WBEM_E_INVALID_QUERY;
  }
  std::vector<WmiRow> rows;
  const HRESULT filled = wmiClass->fill(&rows);
  if (FAILED(filled)) return filled;
  for (const WmiRow& row : rows) {
    if (!wql::matches(query, [&row](int column) -> const wql::Value& { return row[static_cast<size_t>(column)]; })) {
      continue;
    }
    WmiObject object;
    for (size_t i = 0; i < wmiClass->columns.size(); ++i) {
      object.push_back({wmiClass->columns[i], row[i] ? WmiPropertyValue::ofText(*row[i])
                                                     : WmiPropertyValue::of(WmiPropertyValue::Kind::Null)});
    }
    objects->push_back(std::move(object));
  }
  return WBEM_S_NO_ERROR;
}

class Services final : public ComObject<IWbemServices> {
 public:
  Services() : ComObject(IID_IWbemServices, "services") {}

  HRESULT STDMETHODCALLTYPE ExecQuery(const BSTR strQueryLanguage, const BSTR strQuery,
                                      LONG lFlags, IWbemContext* pCtx,
                                      IEnumWbemClassObject** ppEnum) override {
    noteComEvent("ExecQuery");
    noteWmiArguments([&](seams::WmiCallArguments* record) {
      record->query = seams::WmiCallArguments::Query{recordedText(strQueryLanguage),
                                                     recordedText(strQuery), lFlags, pCtx == nullptr};
    });
    if (ppEnum == nullptr || strQueryLanguage == nullptr || strQuery == nullptr ||
        (lFlags & ~(WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY)) != 0) {
      return WBEM_E_INVALID_PARAMETER;
    }
    *ppEnum = nullptr;
    if (!equalIgnoringAsciiCase(strQueryLanguage, L"WQL")) return WBEM_E_INVALID_QUERY_TYPE;
    const seams::WmiFaults faults = currentWmiFaults();
    if (FAILED(faults.query)) return faults.query;
    std::vector<WmiObject> objects;
    if (faults.scripted) {
      objects = faults.objects;
    } else {
      const HRESULT result = evaluate(strQuery, &objects);
      if (FAILED(result)) return result;
    }
    if (faults.queryGivesNoEnumerator) return WBEM_S_NO_ERROR;
    *ppEnum = new Enumerator(std::move(objects), faults.fetchFailsAfter, faults.fetchFailure);
    return WBEM_S_NO_ERROR;
  }
};

class Locator final : public ComObject<IWbemLocator> {
 public:
  Locator() : ComObject(IID_IWbemLocator, "locator") {}

  HRESULT STDMETHODCALLTYPE ConnectServer(const BSTR strNetworkResource, const BSTR strUser,
                                          const BSTR strPassword, const BSTR strLocale,
                                          LONG lSecurityFlags, const BSTR strAuthority,
                                          IWbemContext* pCtx,
                                          IWbemServices** ppNamespace) override {
    noteComEvent("ConnectServer");
    noteWmiArguments([&](seams::WmiCallArguments* record) {
      record->connect = seams::WmiCallArguments::Connect{
          recordedText(strNetworkResource), strUser == nullptr, strPassword == nullptr,
          strLocale == nullptr, lSecurityFlags, strAuthority == nullptr, pCtx == nullptr};
    });
    if (ppNamespace == nullptr || strNetworkResource == nullptr) return WBEM_E_INVALID_PARAMETER;
    *ppNamespace = nullptr;
    if (!equalIgnoringAsciiCase(strNetworkResource, L"ROOT\\CimV2")) return WBEM_E_INVALID_NAMESPACE;
    const HRESULT fault = currentWmiFaults().connect;
    if (FAILED(fault)) return fault;
    *ppNamespace = new Services;
    return WBEM_S_NO_ERROR;
  }
};

}  // namespace

HRESULT createWbemLocator(REFIID riid, void** object) {
  if (riid != IID_IUnknown && riid != IID_IWbemLocator) return E_NOINTERFACE;
  *object = static_cast<IWbemLocator*>(new Locator);
  return S_OK;
}

}  // namespace standin
}  // namespace nuxo
