#include "identity/permanent_mac.h"

#include "platform/win32.h"

namespace nuxo {

namespace {

// The Win32 device namespace, and the device interface class of NDIS LAN
// adapters (GUID_NDIS_LAN_CLASS) behind a number sign.
constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";
constexpr wchar_t kLanClassSuffix[] = L"#{ad498944-762f-11d0-8dcb-00c04fc3358c}";
constexpr uint32_t kPrefixLength = sizeof(kDevicePrefix) / sizeof(wchar_t) - 1;

// OID_802_3_PERMANENT_ADDRESS, which the mingw-w64 headers do not name.
constexpr ULONG kOidPermanentAddress = 0x01010101;

// The driver answers at most an 8-byte hardware address.
constexpr DWORD kAddressCapacity = 8;

}  // namespace

void deviceInterfacePath(const wchar_t* deviceId, wchar_t (&path)[kDevicePathCapacity]) {
  uint32_t n = 0;
  auto append = [&path, &n](const wchar_t* text) {
    for (; *text != L'\0' && n < kDevicePathCapacity - 1; ++text) path[n++] = *text;
  };
  append(kDevicePrefix);
  if (deviceId != nullptr) append(deviceId);
  const uint32_t idEnd = n;
  append(kLanClassSuffix);
  path[n] = L'\0';
  // The device namespace names an instance path with "#" in place of "\".
  for (uint32_t i = kPrefixLength; i < idEnd; ++i) {
    if (path[i] == L'\\') path[i] = L'#';
  }
}

int32_t readPermanentMac(const wchar_t* deviceId, wchar_t* destination, uint32_t capacity) {
  if (deviceId == nullptr || destination == nullptr) return 0;

  // The identifier is read whole here, before destination (often the same
  // buffer) is written.
  wchar_t path[kDevicePathCapacity];
  deviceInterfacePath(deviceId, path);

  HANDLE device = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (device == INVALID_HANDLE_VALUE) return 0;

  ULONG oid = kOidPermanentAddress;
  BYTE address[kAddressCapacity] = {};
  DWORD count = 0;
  BOOL answer = DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, sizeof(oid), address,
                                sizeof(address), &count, nullptr);
  if (answer) {
    // The output buffer bounds what the driver may return.
    if (count > kAddressCapacity) count = kAddressCapacity;
    if (capacity < 2 * count + 1) {
      answer = FALSE;
    } else {
      static const wchar_t kDigits[] = L"0123456789ABCDEF";
      for (DWORD k = 0; k < count; ++k) {
        destination[2 * k] = kDigits[address[k] >> 4];
        destination[2 * k + 1] = kDigits[address[k] & 0x0F];
      }
      destination[2 * count] = L'\0';
    }
  }
  CloseHandle(device);
  return answer;
}

}  // namespace nuxo
