// Test-only record of the stand-in's pipe, handle and process calls. The
// stand-in answers many values alike (any flags of a handle, any size of a
// pipe), so the record is the only place on Linux where the order of a
// caller's calls and the values it passed show. Nothing in the module
// starts it; it is hidden in the script module.
#ifndef NUXO_PLATFORM_LINUX_PROCESS_SEAMS_H_
#define NUXO_PLATFORM_LINUX_PROCESS_SEAMS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace nuxo {
namespace standin {
namespace seams {

struct ProcessCall {
  std::string name;              // the Win32 function
  const void* handle = nullptr;  // the handle passed; CreatePipe: the read end it answered
  const void* writeEnd = nullptr;  // CreatePipe: the write end it answered
  uint32_t mask = 0;             // SetHandleInformation
  uint32_t flags = 0;            // SetHandleInformation
};

// From now until the record is stopped, every call of CreatePipe,
// SetHandleInformation, GetStartupInfoW, CreateProcessW,
// WaitForSingleObject, PeekNamedPipe, ReadFile and CloseHandle is recorded
// in the order of the calls, whether or not the call then succeeds.
void startProcessCallRecord();

// Stops the record and answers it.
std::vector<ProcessCall> stopProcessCallRecord();

}  // namespace seams
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_PROCESS_SEAMS_H_
