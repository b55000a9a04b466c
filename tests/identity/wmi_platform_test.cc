// The COM and WMI behaviour that the WMI device query relies on, checked the
// same way on Windows (Wine's own COM and WMI) and on the Linux stand-in, so
// that the stand-in answers as the real thing does.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/win32.h"

namespace nuxo {
namespace {

template <typename Body>
void onFreshThread(Body body) {
  std::thread thread(body);
  thread.join();
}

TEST(ComApartments, InitialisationRulesPerThread) {
  onFreshThread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    // Balanced: the thread may join the other apartment now.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
  });
}

TEST(ComApartments, LocatorNeedsComOnTheThread) {
  onFreshThread([] {
    IWbemLocator* locator = reinterpret_cast<IWbemLocator*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               reinterpret_cast<LPVOID*>(&locator)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(locator, nullptr);
  });
}

// COM set up on a fresh thread, with a locator, for one test.
class Wmi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    initialised_ = true;
    ASSERT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                               reinterpret_cast<LPVOID*>(&locator_)),
              S_OK);
  }

  void TearDown() override {
    if (services_ != nullptr) services_->Release();
    if (locator_ != nullptr) locator_->Release();
    if (initialised_) CoUninitialize();
  }

  HRESULT connect(const wchar_t* path, IWbemServices** services) {
    BSTR text = SysAllocString(path);
    const HRESULT hr =
        locator_->ConnectServer(text, nullptr, nullptr, nullptr, 0, nullptr, nullptr, services);
    SysFreeString(text);
    return hr;
  }

  IWbemServices* services() {
    if (services_ == nullptr) {
      EXPECT_EQ(connect(L"ROOT\\CimV2", &services_), S_OK);
    }
    return services_;
  }

  HRESULT query(const wchar_t* language, const std::wstring& text, IEnumWbemClassObject** out) {
    BSTR lang = SysAllocString(language);
    BSTR query = SysAllocString(text.c_str());
    const HRESULT hr = services()->ExecQuery(
        lang, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, out);
    SysFreeString(lang);
    SysFreeString(query);
    return hr;
  }

  // The texts of `property` of every object the WQL query returns; the
  // query's own answer in *result.
  std::vector<std::wstring> texts(const std::wstring& text, const wchar_t* property,
                                  HRESULT* result) {
    std::vector<std::wstring> found;
    IEnumWbemClassObject* objects = nullptr;
    *result = query(L"WQL", text, &objects);
    if (FAILED(*result) || objects == nullptr) return found;
    for (;;) {
      IWbemClassObject* object = nullptr;
      ULONG returned = 0;
      const HRESULT next = objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned);
      if (FAILED(next) || returned == 0) break;
      VARIANT value;
      VariantInit(&value);
      if (SUCCEEDED(object->Get(property, 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR) {
        found.emplace_back(value.bstrVal);
      } else {
        found.emplace_back(L"(no text)");
      }
      VariantClear(&value);
      object->Release();
    }
    objects->Release();
    return found;
  }

 private:
  bool initialised_ = false;
  IWbemLocator* locator_ = nullptr;
  IWbemServices* services_ = nullptr;
};

TEST_F(Wmi, NamespaceIsComparedWithoutCase) {
  for (const wchar_t* path : {L"ROOT\\CimV2", L"root\\cimv2", L"ROOT\\CIMV2"}) {
    IWbemServices* services = nullptr;
    EXPECT_EQ(connect(path, &services), S_OK);
    ASSERT_NE(services, nullptr);
    EXPECT_EQ(CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                EOAC_NONE),
              S_OK);
    services->Release();
  }
  for (const wchar_t* path : {L"ROOT\\Nowhere", L"", L"ROOT\\CimV2\\"}) {
    IWbemServices* services = nullptr;
    EXPECT_EQ(connect(path, &services), static_cast<HRESULT>(WBEM_E_INVALID_NAMESPACE));
    EXPECT_EQ(services, nullptr);
  }
}

TEST_F(Wmi, RefusedQueries) {
  IEnumWbemClassObject* objects = nullptr;
  EXPECT_EQ(query(L"SQL", L"SELECT * FROM Win32_Processor", &objects),
            static_cast<HRESULT>(WBEM_E_INVALID_QUERY_TYPE));
  for (const wchar_t* text :
       {L"garbage", L"SELECT * FROM", L"SELECT * FROM Win32_Processor WHERE",
        L"SELECT * FROM Win32_Processor WHERE (ProcessorId IS NOT NULL",
        L"SELECT * FROM Win32_Processor WHERE 1 = 0 OR 1 = 1"}) {
    objects = nullptr;
    EXPECT_EQ(query(L"WQL", text, &objects), static_cast<HRESULT>(WBEM_E_INVALID_QUERY));
    EXPECT_EQ(objects, nullptr);
  }
}

TEST_F(Wmi, EnumerationEndsWithFalseAndNothingReturned) {
  IEnumWbemClassObject* objects = nullptr;
  ASSERT_EQ(query(L"wql", L"select * from win32_processor", &objects), S_OK);
  ASSERT_NE(objects, nullptr);
  int count = 0;
  HRESULT next;
  for (;;) {
    IWbemClassObject* object = nullptr;
    ULONG returned = 7;
    next = objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned);
    if (next != S_OK) {
      EXPECT_EQ(returned, 0u);
      break;
    }
    EXPECT_EQ(returned, 1u);
    ++count;
    object->Release();
  }
  EXPECT_EQ(next, S_FALSE);
  EXPECT_GE(count, 1);
  objects->Release();
}

TEST_F(Wmi, PropertyReadsByNameWithoutCase) {
  IEnumWbemClassObject* objects = nullptr;
  ASSERT_EQ(query(L"WQL", L"SELECT * FROM Win32_ComputerSystemProduct", &objects), S_OK);
  IWbemClassObject* object = nullptr;
  ULONG returned = 0;
  ASSERT_EQ(objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned), S_OK);
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(object->Get(L"uuid", 0, &value, nullptr, nullptr), S_OK);
  EXPECT_EQ(value.vt, VT_BSTR);
  VariantClear(&value);
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_EQ(object->Get(L"NoSuchProperty", 0, &value, nullptr, nullptr),
            static_cast<HRESULT>(WBEM_E_NOT_FOUND));
  object->Release();
  objects->Release();
}

TEST_F(Wmi, ConditionsOnText) {
  HRESULT result;
  const std::vector<std::wstring> ids =
      texts(L"SELECT * FROM Win32_Processor WHERE (ProcessorId IS NOT NULL)", L"ProcessorId", &result);
  ASSERT_EQ(result, S_OK);
  ASSERT_FALSE(ids.empty());
  std::wstring lower = ids[0];
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  const struct {
    std::wstring where;
    bool matches;
  } cases[] = {
      {L"ProcessorId IS NULL", false},
      {L"ProcessorId = NULL", false},
      {L"ProcessorId <> NULL", true},
      {L"ProcessorId = '" + lower + L"'", true},
      {L"ProcessorId LIKE '" + lower.substr(0, 4) + L"%'", true},
      {L"NOT (ProcessorId LIKE '%')", false},
      {L"(ProcessorId IS NULL) OR (ProcessorId IS NOT NULL)", true},
  };
  for (const auto& c : cases) {
    const std::vector<std::wstring> found =
        texts(L"SELECT * FROM Win32_Processor WHERE " + c.where, L"ProcessorId", &result);
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(!found.empty(), c.matches) << std::string(c.where.begin(), c.where.end());
  }
}

}  // namespace
}  // namespace nuxo
