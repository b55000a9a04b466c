#include "identity/wmi_query.h"

#include <string>

#include "identity/diagnostics.h"
#include "identity/disk_serial.h"
#include "identity/permanent_mac.h"
#include "identity/text_conversion.h"
#include "platform/win32.h"

namespace nuxo {

const WmiQueryRow wmiQueryTable[kWmiQueryKinds] = {
    {"SELECT * FROM Win32_NetworkAdapter WHERE (MACAddress IS NOT NULL) AND (NOT (PNPDeviceID "
     "LIKE 'ROOT%'))",
     L"PNPDeviceID"},
    {"SELECT * FROM Win32_DiskDrive WHERE (SerialNumber IS NOT NULL) AND (MediaType LIKE 'Fixed "
     "hard disk%')",
     L"SerialNumber"},
    {"SELECT * FROM Win32_BaseBoard WHERE (SerialNumber IS NOT NULL)", L"SerialNumber"},
    {"SELECT * FROM Win32_Processor WHERE (ProcessorId IS NOT NULL)", L"ProcessorId"},
    {"SELECT * FROM Win32_ComputerSystemProduct WHERE (UUID IS NOT NULL)", L"UUID"},
    {"SELECT * FROM Win32_BaseBoard WHERE (Product IS NOT NULL)", L"Product"},
    {"SELECT * FROM Win32_NetworkAdapter WHERE (MACAddress IS NOT NULL) AND (NOT (PNPDeviceID "
     "LIKE 'ROOT%'))",
     L"MACAddress"},
};

namespace {

// Removes every `unwanted` unit from the NUL-terminated text, in place.
void removeAll(wchar_t* text, wchar_t unwanted) {
  wchar_t* out = text;
  for (const wchar_t* in = text; *in != L'\0'; ++in) {
    if (*in != unwanted) *out++ = *in;
  }
  *out = L'\0';
}

// Cleans an entry by its row's rule; answers whether the entry counts.
bool cleanEntry(WmiQueryKind kind, wchar_t* entry) {
  switch (kind) {
    case WmiQueryKind::NetworkAdapterPermanentMac:
      return readPermanentMac(entry, entry, kDevicePropertyChars) != 0;
    case WmiQueryKind::DiskSerial:
      return normalizeDiskSerial(entry, kDevicePropertyChars) != 0;
    case WmiQueryKind::NetworkAdapterMac:
      removeAll(entry, L':');
      return true;
    default:
      removeAll(entry, L' ');
      return true;
  }
}

// Reads the property into the entry: its text up to the first NUL, at most
// 127 units. A value that is no text, or a read that fails, writes nothing
// and answers false: such a value is never read as text.
bool readProperty(IWbemClassObject* object, const wchar_t* name, wchar_t* entry) {
  VARIANT value;
  VariantInit(&value);
  const HRESULT read = object->Get(name, 0, &value, nullptr, nullptr);
  bool isText = SUCCEEDED(read) && value.vt == VT_BSTR;
  if (isText) {
    const wchar_t* text = value.bstrVal != nullptr ? value.bstrVal : L"";
    int32_t length = 0;
    while (length < kDevicePropertyChars - 1 && text[length] != L'\0') {
      entry[length] = text[length];
      ++length;
    }
    entry[length] = L'\0';
  }
  VariantClear(&value);
  return isText;
}

// Runs the row's query; the two BSTRs live only around the call.
HRESULT execQuery(IWbemServices* services, const WmiQueryRow& row,
                  IEnumWbemClassObject** enumerator) {
  const std::wstring queryText = acpToWide(row.queryText);
  BSTR query = SysAllocString(queryText.c_str());
  BSTR language = SysAllocString(L"WQL");
  const HRESULT result = services->ExecQuery(
      language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr, enumerator);
  SysFreeString(query);
  SysFreeString(language);
  return result;
}

}  // namespace

int32_t queryWmiProperty(WmiQueryKind kind, DevicePropertyBuffer* entries, int32_t capacity) {
  const int32_t index = static_cast<int32_t>(kind);
  if (index < 0 || index >= kWmiQueryKinds) return -1;
  const WmiQueryRow& row = wmiQueryTable[index];

  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    writeLine("s1");
    return -2;
  }

  IWbemLocator* locator = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                              reinterpret_cast<LPVOID*>(&locator)))) {
    writeLine("s3");
    CoUninitialize();
    return -2;
  }

  // The namespace path goes as a real BSTR: the call may read its length.
  IWbemServices* services = nullptr;
  BSTR path = SysAllocString(L"ROOT\\CimV2");
  const HRESULT connected =
      locator->ConnectServer(path, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
  SysFreeString(path);
  if (FAILED(connected)) {
    locator->Release();
    CoUninitialize();
    writeLine("s4" + std::to_string(static_cast<long>(connected)));
    return -2;
  }

  if (FAILED(CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                               RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                               EOAC_NONE))) {
    services->Release();
    locator->Release();
    CoUninitialize();
    writeLine("s5");
    return -2;
  }

  IEnumWbemClassObject* enumerator = nullptr;
  if (FAILED(execQuery(services, row, &enumerator))) {
    services->Release();
    locator->Release();
    CoUninitialize();
    return -3;
  }

  int32_t count = 0;
  while (enumerator != nullptr) {
    if (entries != nullptr && count >= capacity) break;
    IWbemClassObject* object = nullptr;
    ULONG returned = 0;
    if (FAILED(enumerator->Next(static_cast<LONG>(WBEM_INFINITE), 1, &object, &returned))) {
      enumerator->Release();
      services->Release();
      locator->Release();
      CoUninitialize();
      return -3;
    }
    if (returned == 0 || object == nullptr) break;
    if (entries == nullptr) {
      ++count;
    } else {
      wchar_t* entry = entries[count].text;
      if (readProperty(object, row.propertyName, entry) && cleanEntry(kind, entry)) ++count;
    }
    object->Release();
  }

  if (enumerator != nullptr) enumerator->Release();
  services->Release();
  locator->Release();
  CoUninitialize();
  writeLine("s6");
  return count;
}

}  // namespace nuxo
