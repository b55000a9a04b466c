#include "platform/linux/devio.h"

#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/linux/codepage.h"
#include "platform/linux/descriptors.h"
#include "platform/linux/devio_seams.h"
#include "platform/linux/netif.h"
#include "platform/linux/source_reads.h"
#include "platform/linux/static_state.h"

namespace nuxo {
namespace standin {

namespace {

struct ScriptState {
  std::mutex lock;
  std::optional<seams::ScriptedDriver> driver;
  int requests = 0;
  seams::DeviceCallArguments arguments;
};

ScriptState& script() {
  static NeverDestroyed<ScriptState> state;  // used until exit
  return *state;
}

// The record and the scripted driver hold heap blocks of their own.
const AtUnload releaseScriptState([] {
  std::lock_guard<std::mutex> hold(script().lock);
  script().driver.reset();
  script().arguments = seams::DeviceCallArguments();
});

// Where Windows puts an NDIS LAN adapter's device interface.
std::wstring interfacePath(const std::wstring& deviceId) {
  std::wstring path = L"\\\\.\\";
  for (wchar_t c : deviceId) path.push_back(c == L'\\' ? L'#' : c);
  path += L"#{ad498944-762f-11d0-8dcb-00c04fc3358c}";
  return path;
}

// Device paths are compared without regard to case, as Windows does.
bool samePath(const std::wstring& a, const std::wstring& b) { return equalIgnoringAsciiCase(a, b); }

bool isSoftwareId(const std::wstring& deviceId) {
  static const wchar_t kRoot[] = L"ROOT\\";
  if (deviceId.size() < 5) return false;
  return samePath(deviceId.substr(0, 5), kRoot);
}

// The longest hardware address the kernel keeps (its kMaxAddressLength).
constexpr size_t kMaxAddressLength = 32;

// A socket of the calling thread's network namespace, through which the
// kernel answers ethtool requests for that namespace's links.
HANDLE openDevice(const std::string& linkName, bool scripted) {
  int fd = aboveStandardStreams(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd < 0) fd = aboveStandardStreams(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd < 0) {
    SetLastError(errno == EMFILE || errno == ENFILE ? ERROR_TOO_MANY_OPEN_FILES : ERROR_GEN_FAILURE);
    return INVALID_HANDLE_VALUE;
  }
  HandleInfo info;
  info.kind = HandleKind::Device;
  info.fd = fd;
  info.linkName = linkName;
  info.scripted = scripted;
  return registerHandle(info);
}

// The permanent address the link's driver reports; false with a Win32 error
// when it reports none.
bool permanentAddress(const HandleInfo& device, std::vector<unsigned char>* address,
                      DWORD* error) {
  alignas(ethtool_perm_addr) unsigned char request[sizeof(ethtool_perm_addr) + kMaxAddressLength] = {};
  auto* query = reinterpret_cast<ethtool_perm_addr*>(request);
  query->cmd = ETHTOOL_GPERMADDR;
  query->size = kMaxAddressLength;
  ifreq link;
  std::memset(&link, 0, sizeof(link));
  std::strncpy(link.ifr_name, device.linkName.c_str(), IFNAMSIZ - 1);
  link.ifr_data = reinterpret_cast<char*>(request);
  if (ioctl(device.fd, SIOCETHTOOL, &link) != 0) {
    *error = errno == ENODEV ? ERROR_FILE_NOT_FOUND
             : errno == EOPNOTSUPP ? ERROR_NOT_SUPPORTED
                                   : ERROR_GEN_FAILURE;
    return false;
  }
  const unsigned char* bytes = request + sizeof(ethtool_perm_addr);
  const size_t length = query->size <= kMaxAddressLength ? query->size : kMaxAddressLength;
  bool anySet = false;
  for (size_t i = 0; i < length; ++i) anySet = anySet || bytes[i] != 0;
  // Software links report an address of zeros, or none at all.
  if (!anySet) {
    *error = ERROR_NOT_SUPPORTED;
    return false;
  }
  address->assign(bytes, bytes + length);
  return true;
}

}  // namespace

namespace seams {

void setScriptedDriver(std::optional<ScriptedDriver> driver) {
  std::lock_guard<std::mutex> hold(script().lock);
  script().driver = std::move(driver);
  script().requests = 0;
}

int scriptedDriverRequests() {
  std::lock_guard<std::mutex> hold(script().lock);
  return script().requests;
}

DeviceCallArguments lastDeviceCallArguments() {
  std::lock_guard<std::mutex> hold(script().lock);
  return script().arguments;
}

void clearDeviceCallArguments() {
  std::lock_guard<std::mutex> hold(script().lock);
  script().arguments = DeviceCallArguments();
}

}  // namespace seams

}  // namespace standin
}  // namespace nuxo

namespace {

// Opens the device behind the path; the access, sharing and creation values
// change nothing for a socket, so they are only recorded.
HANDLE openInterfacePath(LPCWSTR lpFileName) {
  using namespace nuxo::standin;
  if (lpFileName == nullptr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::wstring path = lpFileName;
  {
    std::lock_guard<std::mutex> hold(script().lock);
    if (script().driver && samePath(path, interfacePath(script().driver->deviceId))) {
      return openDevice(std::string(), true);
    }
  }
  bool listed = false;
  for (const NetLink& link : listNetLinks(&listed)) {
    SourceReads reads;
    const std::wstring deviceId = pnpDeviceId(link, &reads);
    if (reads.error() != 0 || isSoftwareId(deviceId) || !samePath(path, interfacePath(deviceId))) continue;
    return openDevice(link.name, false);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  using namespace nuxo::standin;
  seams::DeviceCallArguments::Open record;
  record.path = lpFileName != nullptr ? lpFileName : L"";
  record.desiredAccess = dwDesiredAccess;
  record.shareMode = dwShareMode;
  record.securityAttributesNull = lpSecurityAttributes == nullptr;
  record.creationDisposition = dwCreationDisposition;
  record.flagsAndAttributes = dwFlagsAndAttributes;
  record.templateNull = hTemplateFile == nullptr;
  const HANDLE opened = openInterfacePath(lpFileName);
  record.handle = opened;
  std::lock_guard<std::mutex> hold(script().lock);
  script().arguments.open = std::move(record);
  return opened;
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped) {
  using namespace nuxo::standin;
  auto fail = [](DWORD error) {
    SetLastError(error);
    return FALSE;
  };
  {
    seams::DeviceCallArguments::Request record;
    record.handle = hDevice;
    record.controlCode = dwIoControlCode;
    if (lpInBuffer != nullptr && nInBufferSize >= sizeof(uint32_t)) {
      uint32_t oid;
      std::memcpy(&oid, lpInBuffer, sizeof(oid));
      record.inputOid = oid;
    }
    record.inputSize = nInBufferSize;
    record.outputSize = nOutBufferSize;
    record.outputNull = lpOutBuffer == nullptr;
    record.bytesReturnedNull = lpBytesReturned == nullptr;
    record.overlappedNull = lpOverlapped == nullptr;
    std::lock_guard<std::mutex> hold(script().lock);
    script().arguments.request = std::move(record);
  }
  if (lpBytesReturned != nullptr) *lpBytesReturned = 0;
  HandleInfo device;
  if (!findHandle(hDevice, &device) || device.kind != HandleKind::Device) {
    return fail(ERROR_INVALID_HANDLE);
  }
  if (lpOverlapped != nullptr) return fail(ERROR_NOT_SUPPORTED);
  if (dwIoControlCode != IOCTL_NDIS_QUERY_GLOBAL_STATS) return fail(ERROR_INVALID_FUNCTION);
  if (lpInBuffer == nullptr || nInBufferSize < sizeof(ULONG) || lpBytesReturned == nullptr) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  ULONG oid;
  std::memcpy(&oid, lpInBuffer, sizeof(oid));
  if (oid != OID_802_3_PERMANENT_ADDRESS) return fail(ERROR_NOT_SUPPORTED);

  std::vector<unsigned char> address;
  if (device.scripted) {
    std::lock_guard<std::mutex> hold(script().lock);
    if (!script().driver) return fail(ERROR_GEN_FAILURE);
    ++script().requests;
    if (script().driver->requestFails) return fail(ERROR_GEN_FAILURE);
    address = script().driver->answer;
  } else {
    DWORD error = ERROR_SUCCESS;
    if (!permanentAddress(device, &address, &error)) return fail(error);
  }
  if (address.size() > nOutBufferSize) return fail(ERROR_INSUFFICIENT_BUFFER);
  if (!address.empty() && lpOutBuffer == nullptr) return fail(ERROR_INVALID_PARAMETER);
  if (!address.empty()) std::memcpy(lpOutBuffer, address.data(), address.size());
  *lpBytesReturned = static_cast<DWORD>(address.size());
  return TRUE;
}
