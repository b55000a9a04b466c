#include "identity/wmic_uuid.h"

#include <cstring>
#include <string>

#include "identity/diagnostics.h"
#include "platform/win32.h"

namespace nuxo {

namespace {

constexpr DWORD kChildWaitMs = 200;
constexpr DWORD kReadCapacity = 10000;
constexpr DWORD kPollMs = 10;
constexpr char kHeader[] = "UUID";
constexpr size_t kHeaderLength = sizeof(kHeader) - 1;

// A child inherits every inheritable handle of the process, not only those
// it is given. While one call's pipe has an inheritable end, so from its
// creation until the reader's copy of the write end is closed, no other
// call may start its child, or that child holds the pipe too: one holding
// another call's read end keeps that pipe open, so a writer into it waits
// for ever. Made statically, the lock needs no clean-up, so it stays usable
// while the process's statics are torn down; it has no fork handler, as a
// process forked without exec does not call in.
SRWLOCK childStartLock = SRWLOCK_INIT;

// Holds childStartLock for its scope.
class ChildStartSection {
 public:
  ChildStartSection() { AcquireSRWLockExclusive(&childStartLock); }
  ~ChildStartSection() { ReleaseSRWLockExclusive(&childStartLock); }
  ChildStartSection(const ChildStartSection&) = delete;
  ChildStartSection& operator=(const ChildStartSection&) = delete;
};

enum class Start { NoPipe, NotStarted, Started };

// Makes the pipe and starts the child on it, inside the child start
// section. Once started, the reader holds only the read end, which no child
// inherits; on failure it holds no handle.
Start startChild(HANDLE* readEnd, PROCESS_INFORMATION* child) {
  // CreateProcessW may write into its command line: a copy of our own.
  wchar_t commandLine[] = L"wmic csproduct get UUID";
  SECURITY_ATTRIBUTES security = {};
  security.nLength = sizeof(security);
  security.lpSecurityDescriptor = nullptr;
  security.bInheritHandle = TRUE;

  const ChildStartSection section;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(readEnd, &writeEnd, &security, 0)) return Start::NoPipe;
  // The child is to hold the write end only. Holding the read end too, it
  // would be its own reader once ours is closed, and a child that writes
  // more than the pipe holds after our one read would wait for ever instead
  // of failing its write and ending. If the flag cannot be cleared the read
  // goes on all the same: only the ends of this child and of those that
  // later calls start depend on it.
  SetHandleInformation(*readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;

  std::wstring program;
  const bool started =
      platform::wmiToolPath(L"wmic", &program) &&
      CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, child);
  // Once the child holds its own copy, ours of the write end is closed, so
  // that the read sees the end of the pipe when the child is gone instead
  // of waiting for ever.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(*readEnd);
    return Start::NotStarted;
  }
  return Start::Started;
}

// Waits until the pipe holds output or has ended, for at most
// kWmicOutputWaitMs. False when that time runs out with the pipe still empty
// and open: the child runs on without writing.
bool waitForOutput(HANDLE pipe) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD available = 0;
    // A pipe whose writers are all gone fails the peek; the read reports it.
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return true;
    if (available > 0) return true;
    if (GetTickCount64() - start >= kWmicOutputWaitMs) return false;
    Sleep(kPollMs);
  }
}

}  // namespace

int32_t readWmicUuid(char* output) {
  if (output == nullptr) return 0;

  // Zero-filled, one byte beyond what is read: the text always ends.
  char readBuffer[kReadCapacity + 1] = {};

  HANDLE readEnd = nullptr;
  PROCESS_INFORMATION child = {};
  switch (startChild(&readEnd, &child)) {
    case Start::NoPipe:
      return 0;
    case Start::NotStarted:
      writeLine("CreateProcess error");
      return 0;
    case Start::Started:
      break;
  }

  auto closeAll = [&]() {
    CloseHandle(readEnd);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
  };

  writeLine("WaitForSingleObject begin");
  WaitForSingleObject(child.hProcess, kChildWaitMs);
  writeLine("WaitForSingleObject end");

  DWORD bytesRead = 0;
  const bool read = waitForOutput(readEnd) &&
                    ReadFile(readEnd, readBuffer, kReadCapacity, &bytesRead, nullptr);
  writeLine("ReadFile end");
  if (!read) {
    closeAll();
    return 0;
  }
  writeLine("111");

  // The text ends at its first zero byte, whatever count the read reported.
  const char* header = std::strstr(readBuffer, kHeader);
  const int32_t position = header != nullptr ? static_cast<int32_t>(header - readBuffer) : -1;
  writeLine("222 " + std::to_string(position));
  if (header == nullptr) {
    closeAll();
    return 0;
  }

  char* out = output;
  for (const char* at = header + kHeaderLength; *at != '\0'; ++at) {
    if (*at != '\n' && *at != '\r' && *at != ' ') *out++ = *at;
  }
  closeAll();
  return 1;
}

}  // namespace nuxo
