// Test-only seam of the stand-in's device requests: a network driver whose
// answer a test chooses (8 bytes, none, a failed request), which no real
// link offers on demand. Nothing in the module sets it.
#ifndef NUXO_PLATFORM_LINUX_DEVIO_SEAMS_H_
#define NUXO_PLATFORM_LINUX_DEVIO_SEAMS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nuxo {
namespace standin {
namespace seams {

// While set, CreateFileW opens the device interface path of deviceId as if
// a bus device stood behind it (the handle is a real descriptor), and
// DeviceIoControl answers the permanent-address request of that handle with
// `answer` (any length; one longer than the output buffer is
// ERROR_INSUFFICIENT_BUFFER), or fails it with ERROR_GEN_FAILURE when
// requestFails is set. The kernel's links open as before.
struct ScriptedDriver {
  std::wstring deviceId;
  std::vector<unsigned char> answer;
  bool requestFails = false;
};
void setScriptedDriver(std::optional<ScriptedDriver> driver);

// Permanent-address requests that reached the scripted driver since it was
// last set.
int scriptedDriverRequests();

// The arguments of the latest CreateFileW and DeviceIoControl, as the
// stand-in received them, whether or not it then refused the call: it opens
// and answers whatever the values, so only this record shows what a caller
// passed. Kept for every path, scripted or not; a call not made since the
// record was last cleared has no entry. Handles are recorded so that a test
// can see that the request went to the handle that was opened.
struct DeviceCallArguments {
  struct Open {  // CreateFileW
    std::wstring path;  // empty when null
    uint32_t desiredAccess = 0;
    uint32_t shareMode = 0;
    bool securityAttributesNull = false;
    uint32_t creationDisposition = 0;
    uint32_t flagsAndAttributes = 0;
    bool templateNull = false;
    const void* handle = nullptr;  // what the call answered
  };
  struct Request {  // DeviceIoControl
    const void* handle = nullptr;
    uint32_t controlCode = 0;
    std::optional<uint32_t> inputOid;  // when the input holds at least 4 bytes
    uint32_t inputSize = 0;
    uint32_t outputSize = 0;
    bool outputNull = false;
    bool bytesReturnedNull = false;
    bool overlappedNull = false;
  };
  std::optional<Open> open;
  std::optional<Request> request;
};
DeviceCallArguments lastDeviceCallArguments();
void clearDeviceCallArguments();

}  // namespace seams
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_DEVIO_SEAMS_H_
