// The identity code's one door to the Win32 API.
//
// A Windows build gets the SDK's own headers. Any other build gets the Linux
// stand-in (platform/linux/win32.h), which answers the same calls from the
// running Linux system; CMake compiles its sources only there. No other file
// of the module chooses between the two.
//
// Wide text is wchar_t holding UTF-16 code units on both: on Linux each
// wchar_t carries one 16-bit unit, so surrogate pairs stay two units, as
// Windows keeps them.
#ifndef NUXO_PLATFORM_WIN32_H_
#define NUXO_PLATFORM_WIN32_H_

#if defined(_WIN32)

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <objbase.h>
#include <oleauto.h>
#include <wbemidl.h>
#include <winioctl.h>
#include <ntddndis.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace nuxo {
namespace platform {
// Writes text and a newline to the C runtime's standard output and flushes
// it. A failed write loses this line only: the stream's error state is
// cleared, so that later lines are written afresh.
inline void writeStdoutLine(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::clearerr(stdout);
}

// The WMI command-line tool `name` ("wmic") where Windows keeps it: the wbem
// folder of the system directory. Never looked up in the current directory,
// the host's folder or PATH, where a planted program would run with the
// host's rights. False when the system directory cannot be read; a tool
// that is missing there is reported by the start of the process.
inline bool wmiToolPath(const wchar_t* name, std::wstring* path) {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  if (name == nullptr || path == nullptr || length == 0 || length >= MAX_PATH) return false;
  path->assign(directory, length);
  path->append(L"\\wbem\\");
  path->append(name);
  path->append(L".exe");
  return true;
}
}  // namespace platform
}  // namespace nuxo

#else
#include "platform/linux/win32.h"
#endif

#endif  // NUXO_PLATFORM_WIN32_H_
