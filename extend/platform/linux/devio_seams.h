// Test-only seam of the stand-in's device requests: a network driver whose
// answer a test chooses (8 bytes, none, a failed request), which no real
// link offers on demand. Nothing in the module sets it.
#ifndef NUXO_PLATFORM_LINUX_DEVIO_SEAMS_H_
#define NUXO_PLATFORM_LINUX_DEVIO_SEAMS_H_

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

}  // namespace seams
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_DEVIO_SEAMS_H_
