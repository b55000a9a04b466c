#include "platform/linux/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>

#include "platform/linux/codepage.h"
#include "platform/linux/descriptors.h"
#include "platform/linux/process_seams.h"
#include "platform/linux/reaper.h"
#include "platform/linux/static_state.h"

extern char** environ;

namespace nuxo {
namespace standin {

namespace {

// Live handles by descriptor. Never destroyed: handles may still be closed
// while statics are torn down.
std::mutex& tableLock() {
  static NeverDestroyed<std::mutex> lock;
  return *lock;
}

std::map<int, HandleInfo>& handleTable() {
  static NeverDestroyed<std::map<int, HandleInfo>> table;
  return *table;
}

// A handle is its descriptor plus one, times four: never null, never
// INVALID_HANDLE_VALUE, and a multiple of four as Windows' handles are.
HANDLE handleOfFd(int fd) {
  return reinterpret_cast<HANDLE>((static_cast<intptr_t>(fd) + 1) * 4);
}

int fdOfHandle(HANDLE handle) {
  const intptr_t value = reinterpret_cast<intptr_t>(handle);
  if (value <= 0 || value % 4 != 0 || value / 4 - 1 > INT_MAX) return -1;
  return static_cast<int>(value / 4 - 1);
}

// The call record, while a test runs one.
struct CallRecord {
  std::mutex lock;
  bool on = false;
  std::vector<seams::ProcessCall> calls;
};

CallRecord& callRecord() {
  static NeverDestroyed<CallRecord> record;  // used until exit
  return *record;
}

// A record left running holds heap blocks of its own.
const AtUnload releaseCallRecord([] {
  std::lock_guard<std::mutex> hold(callRecord().lock);
  callRecord().on = false;
  std::vector<seams::ProcessCall>().swap(callRecord().calls);
});

void record(const char* name, HANDLE handle, HANDLE writeEnd = nullptr, DWORD mask = 0,
            DWORD flags = 0) {
  CallRecord& state = callRecord();
  std::lock_guard<std::mutex> hold(state.lock);
  if (!state.on) return;
  seams::ProcessCall call;
  call.name = name;
  call.handle = handle;
  call.writeEnd = writeEnd;
  call.mask = mask;
  call.flags = flags;
  state.calls.push_back(std::move(call));
}

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

DWORD errorOfErrno(int code) {
  switch (code) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSYS: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

std::string toUtf8(const wchar_t* text) { return utf16ToUtf8(text, std::wcslen(text)); }

std::string toUtf8(const std::wstring& text) { return utf16ToUtf8(text.data(), text.size()); }

bool fromUtf8(const std::string& text, std::wstring* out) { return utf8ToUtf16Strict(text, out); }

bool isExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The first absolute entry of PATH holding an executable regular file
// `name`. Empty and relative entries would name the current directory; an
// entry that is not UTF-8 could not be named in wide text.
bool searchPath(const std::string& name, std::string* found) {
  const char* variable = std::getenv("PATH");
  if (variable == nullptr) return false;
  const std::string path = variable;
  std::wstring ignored;
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string entry = path.substr(start, end - start);
    start = end + 1;
    if (entry.empty() || entry[0] != '/' || !fromUtf8(entry, &ignored)) continue;
    const std::string candidate = entry + (entry.back() == '/' ? "" : "/") + name;
    if (isExecutableFile(candidate)) {
      *found = candidate;
      return true;
    }
  }
  return false;
}

bool readExactly(int fd, void* data, size_t size) {
  auto* at = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Everything the child needs, made before the fork: between fork and exec
// only async-signal-safe calls are made.
struct SpawnPlan {
  const char* program;
  char* const* argv;
  const char* directory;  // null: the caller's
  int streams[3];
  const int* inherited;
  size_t inheritedCount;
  int goRead;       // the child waits for one byte here before it runs; the
                    // middle process sends the child's pid and pidfd on it
  int goWrite;      // the parent's end, closed in the child
  int report;       // errno from the child when it cannot run the program
  int highestFd;    // for marking descriptors close-on-exec without close_range
};

[[noreturn]] void runChild(const SpawnPlan& plan) {
  struct sigaction standard;
  std::memset(&standard, 0, sizeof(standard));
  standard.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  close(plan.goWrite);
  char go = 0;
  ssize_t n;
  do {
    n = read(plan.goRead, &go, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) _exit(127);

  int error = 0;
  int copies[3];
  for (int i = 0; i < 3 && error == 0; ++i) {
    copies[i] = fcntl(plan.streams[i], F_DUPFD_CLOEXEC, 3);
    // A standard stream that the process has closed reaches the child as
    // /dev/null, as a null handle does: a child started with a closed 0,
    // 1 or 2 would give that number to the first file it opens.
    if (copies[i] < 0 && errno == EBADF && plan.streams[i] < 3) {
      copies[i] = aboveStandardStreams(open("/dev/null", O_RDWR | O_CLOEXEC));
    }
    if (copies[i] < 0) error = errno;
  }
  if (error == 0 && close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd <= plan.highestFd; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  for (size_t i = 0; i < plan.inheritedCount && error == 0; ++i) fcntl(plan.inherited[i], F_SETFD, 0);
  for (int i = 0; i < 3 && error == 0; ++i) {
    if (dup2(copies[i], i) < 0) error = errno;
  }
  if (error == 0 && plan.directory != nullptr && chdir(plan.directory) != 0) error = errno;
  if (error == 0) {
    execve(plan.program, plan.argv, environ);
    error = errno;
  }
  ssize_t ignored = write(plan.report, &error, sizeof(error));
  (void)ignored;
  _exit(127);
}

// fork() without the process's fork handlers. Those are the host's, for
// its own children; in ours they would run the host's code in a process
// that is only on its way to exec (libuv's, for one, makes a new signal
// pipe in the child, and aborts in a grandchild when that pipe took the
// number of a standard stream that the host had closed).
pid_t forkWithoutHandlers() {
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
  return _Fork();
#else
  return static_cast<pid_t>(syscall(SYS_clone, SIGCHLD, 0, nullptr, nullptr, 0));
#endif
}

// The middle process's report: the child's pid, or -errno when there is
// no child, with room for the child's pidfd as its one ancillary
// descriptor. Not to be copied: the header points into the object.
struct ChildReport {
  ChildReport() {
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof(control);
  }
  ChildReport(const ChildReport&) = delete;
  ChildReport& operator=(const ChildReport&) = delete;

  int message = 0;
  iovec data = {&message, sizeof(message)};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr header = {};
};

void sendChild(int socket, int message, int pidfd) {
  ChildReport report;
  report.message = message;
  if (pidfd >= 0) {
    cmsghdr* rights = CMSG_FIRSTHDR(&report.header);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &pidfd, sizeof(int));
  } else {
    report.header.msg_control = nullptr;
    report.header.msg_controllen = 0;
  }
  while (sendmsg(socket, &report.header, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// Takes the middle process's report once that process has ended, so that
// it is there or never comes. Answers ERROR_SUCCESS with the pid and the
// pidfd, or the Win32 error of whatever failed.
DWORD receiveChild(int socket, int* pid, int* pidfd) {
  ChildReport report;
  ssize_t n;
  do {
    n = recvmsg(socket, &report.header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  int fd = -1;
  for (cmsghdr* c = CMSG_FIRSTHDR(&report.header); c != nullptr; c = CMSG_NXTHDR(&report.header, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int))) {
      std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
    }
  }
  fd = aboveStandardStreams(fd);
  const bool whole = n == static_cast<ssize_t>(sizeof(report.message));
  if (whole && report.message > 0 && fd >= 0) {
    *pid = report.message;
    *pidfd = fd;
    return ERROR_SUCCESS;
  }
  if (fd >= 0) close(fd);
  if (whole && report.message < 0) return errorOfErrno(-report.message);
  // A pidfd that this process had no room for is dropped by the kernel.
  if ((report.header.msg_flags & MSG_CTRUNC) != 0) return ERROR_TOO_MANY_OPEN_FILES;
  return ERROR_GEN_FAILURE;
}

// Starts the child through a middle process that exits at once, so the
// child is no child of ours and never stays behind as a zombie, unless this
// process is its own reaper: then the child comes back to us and is
// collected when it ends (reaper.h). The middle process opens the child's
// pidfd while the child is still its own unreaped child, so that the pid
// cannot have been reused by then, and hands it over; the child waits until
// we hold that pidfd and the child is in the collector's care, so it cannot
// end unwatched. Answers the pidfd and pid, or a Win32 error.
DWORD spawn(SpawnPlan plan, int* pidfd, int* pid) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0 || !aboveStandardStreams(report)) return errorOfErrno(errno);
  int go[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, go) != 0 || !aboveStandardStreams(go)) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    return errorOfErrno(error);
  }
  plan.goRead = go[0];
  plan.goWrite = go[1];
  plan.report = report[1];

  const pid_t middle = forkWithoutHandlers();
  if (middle == 0) {
    const pid_t child = forkWithoutHandlers();
    if (child == 0) runChild(plan);
    int message = child > 0 ? child : -errno;
    int childFd = -1;
    if (child > 0) {
      childFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
      if (childFd < 0) message = -errno;
    }
    // Without a pidfd the child hears no go byte and ends at once.
    sendChild(go[0], message, childFd);
    _exit(0);
  }
  const int forkError = errno;
  close(report[1]);
  close(go[0]);
  if (middle < 0) {
    close(report[0]);
    close(go[1]);
    return errorOfErrno(forkError);
  }
  // A host that lets the kernel reap its children makes this fail, once
  // the middle process has ended all the same: fine.
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }

  int fd = -1;
  int childPid = 0;
  DWORD error = receiveChild(go[1], &childPid, &fd);
  if (error == ERROR_SUCCESS) {
    collectIfOwnChild(fd);
    const char byte = 1;
    if (send(go[1], &byte, 1, MSG_NOSIGNAL) != 1) error = ERROR_GEN_FAILURE;
  }
  // Without the byte the child ends at once.
  close(go[1]);
  int execError = 0;
  if (error == ERROR_SUCCESS && readExactly(report[0], &execError, sizeof(execError))) {
    error = errorOfErrno(execError);
  }
  close(report[0]);
  if (error != ERROR_SUCCESS) {
    if (fd >= 0) close(fd);
    return error;
  }
  *pidfd = fd;
  *pid = childPid;
  return ERROR_SUCCESS;
}

// The descriptor behind a handle given for a child's standard stream: -1
// for one that reaches the child as /dev/null. False for a handle that is
// none of ours and none of the process's standard streams.
bool streamFd(HANDLE handle, bool inherit, int* fd) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    *fd = -1;
    return true;
  }
  HandleInfo info;
  if (findHandle(handle, &info)) {
    // Only inheritable handles reach a child, and only when it inherits.
    *fd = inherit && info.inheritable ? info.fd : -1;
    return true;
  }
  for (int standard = 0; standard < 3; ++standard) {
    if (handle == standardHandle(standard)) {
      *fd = standard;
      return true;
    }
  }
  return false;
}

}  // namespace

HANDLE registerHandle(const HandleInfo& info) {
  std::lock_guard<std::mutex> hold(tableLock());
  handleTable()[info.fd] = info;
  return handleOfFd(info.fd);
}

bool findHandle(HANDLE handle, HandleInfo* info) {
  const int fd = fdOfHandle(handle);
  if (fd < 0) return false;
  std::lock_guard<std::mutex> hold(tableLock());
  const auto entry = handleTable().find(fd);
  if (entry == handleTable().end()) return false;
  *info = entry->second;
  return true;
}

HANDLE standardHandle(int fd) { return handleOfFd(fd); }

std::vector<std::wstring> splitCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> words;
  if (commandLine == nullptr) return words;
  const wchar_t* at = commandLine;
  auto isBlank = [](wchar_t c) { return c == L' ' || c == L'\t'; };

  std::wstring program;
  if (*at == L'"') {
    for (++at; *at != L'\0' && *at != L'"'; ++at) program.push_back(*at);
    if (*at == L'"') ++at;
  } else {
    for (; *at != L'\0' && !isBlank(*at); ++at) program.push_back(*at);
  }
  words.push_back(program);

  for (;;) {
    while (isBlank(*at)) ++at;
    if (*at == L'\0') break;
    std::wstring word;
    bool quoted = false;
    while (*at != L'\0' && (quoted || !isBlank(*at))) {
      if (*at == L'\\') {
        size_t backslashes = 0;
        for (; *at == L'\\'; ++at) ++backslashes;
        if (*at == L'"') {
          word.append(backslashes / 2, L'\\');
          if (backslashes % 2 == 1) {
            word.push_back(L'"');
            ++at;
          }
        } else {
          word.append(backslashes, L'\\');
        }
      } else if (*at == L'"') {
        ++at;
        if (quoted && *at == L'"') {
          word.push_back(L'"');
          ++at;
          quoted = false;
        } else {
          quoted = !quoted;
        }
      } else {
        word.push_back(*at++);
      }
    }
    words.push_back(word);
  }
  return words;
}

namespace seams {

void startProcessCallRecord() {
  std::lock_guard<std::mutex> hold(callRecord().lock);
  callRecord().on = true;
  callRecord().calls.clear();
}

std::vector<ProcessCall> stopProcessCallRecord() {
  std::lock_guard<std::mutex> hold(callRecord().lock);
  callRecord().on = false;
  std::vector<ProcessCall> calls;
  calls.swap(callRecord().calls);
  return calls;
}

}  // namespace seams
}  // namespace standin

namespace platform {

bool wmiToolPath(const wchar_t* name, std::wstring* path) {
  if (name == nullptr || path == nullptr) return false;
  const std::string narrow = standin::toUtf8(name);
  if (narrow.empty() || narrow.find('/') != std::string::npos) return false;
  std::string found;
  return standin::searchPath(narrow, &found) && standin::fromUtf8(found, path);
}

}  // namespace platform
}  // namespace nuxo

using nuxo::standin::fail;
using nuxo::standin::findHandle;
using nuxo::standin::HandleInfo;
using nuxo::standin::HandleKind;
using nuxo::standin::record;

BOOL WINAPI CreatePipe(HANDLE* hReadPipe, HANDLE* hWritePipe,
                       LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD) {
  if (hReadPipe == nullptr || hWritePipe == nullptr) {
    record("CreatePipe", nullptr);
    return fail(ERROR_INVALID_PARAMETER);
  }
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0 || !nuxo::standin::aboveStandardStreams(ends)) {
    record("CreatePipe", nullptr);
    return fail(nuxo::standin::errorOfErrno(errno));
  }
  const bool inheritable = lpPipeAttributes != nullptr && lpPipeAttributes->bInheritHandle;
  HandleInfo readEnd;
  readEnd.kind = HandleKind::PipeRead;
  readEnd.fd = ends[0];
  readEnd.inheritable = inheritable;
  HandleInfo writeEnd = readEnd;
  writeEnd.kind = HandleKind::PipeWrite;
  writeEnd.fd = ends[1];
  *hReadPipe = nuxo::standin::registerHandle(readEnd);
  *hWritePipe = nuxo::standin::registerHandle(writeEnd);
  record("CreatePipe", *hReadPipe, *hWritePipe);
  return TRUE;
}

BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize,
                          LPDWORD lpBytesRead, LPDWORD lpTotalBytesAvail,
                          LPDWORD lpBytesLeftThisMessage) {
  record("PeekNamedPipe", hNamedPipe);
  HandleInfo info;
  if (!findHandle(hNamedPipe, &info)) return fail(ERROR_INVALID_HANDLE);
  if (info.kind != HandleKind::PipeRead) return fail(ERROR_ACCESS_DENIED);
  // A Linux pipe cannot be read without taking the bytes out of it.
  if (lpBuffer != nullptr && nBufferSize > 0) return fail(ERROR_NOT_SUPPORTED);
  // Polled first: once every writer is gone, the count that follows is final.
  pollfd state = {info.fd, POLLIN, 0};
  if (poll(&state, 1, 0) < 0) return fail(ERROR_GEN_FAILURE);
  int waiting = 0;
  if (ioctl(info.fd, FIONREAD, &waiting) != 0) return fail(ERROR_GEN_FAILURE);
  if (waiting == 0 && (state.revents & POLLHUP) != 0) return fail(ERROR_BROKEN_PIPE);
  if (lpBytesRead != nullptr) *lpBytesRead = 0;
  if (lpTotalBytesAvail != nullptr) *lpTotalBytesAvail = static_cast<DWORD>(waiting);
  if (lpBytesLeftThisMessage != nullptr) *lpBytesLeftThisMessage = 0;
  return TRUE;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
  record("ReadFile", hFile);
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  if (lpOverlapped != nullptr) return fail(ERROR_NOT_SUPPORTED);
  if (lpNumberOfBytesRead == nullptr) return fail(ERROR_INVALID_PARAMETER);
  HandleInfo info;
  if (!findHandle(hFile, &info)) return fail(ERROR_INVALID_HANDLE);
  if (info.kind != HandleKind::PipeRead) return fail(ERROR_ACCESS_DENIED);
  if (nNumberOfBytesToRead == 0) return TRUE;
  if (lpBuffer == nullptr) return fail(ERROR_INVALID_PARAMETER);
  for (;;) {
    const ssize_t n = read(info.fd, lpBuffer, nNumberOfBytesToRead);
    if (n > 0) {
      *lpNumberOfBytesRead = static_cast<DWORD>(n);
      return TRUE;
    }
    if (n == 0) return fail(ERROR_BROKEN_PIPE);
    if (errno != EINTR) return fail(ERROR_GEN_FAILURE);
  }
}

VOID WINAPI GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo) {
  record("GetStartupInfoW", nullptr);
  if (lpStartupInfo == nullptr) return;
  std::memset(lpStartupInfo, 0, sizeof(*lpStartupInfo));
  lpStartupInfo->cb = sizeof(*lpStartupInfo);
  lpStartupInfo->dwFlags = STARTF_USESTDHANDLES;
  lpStartupInfo->hStdInput = nuxo::standin::standardHandle(0);
  lpStartupInfo->hStdOutput = nuxo::standin::standardHandle(1);
  lpStartupInfo->hStdError = nuxo::standin::standardHandle(2);
}

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL bInheritHandles,
                           DWORD, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                           LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  using namespace nuxo::standin;
  record("CreateProcessW", nullptr);
  if (lpStartupInfo == nullptr || lpProcessInformation == nullptr ||
      (lpApplicationName == nullptr && lpCommandLine == nullptr)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (lpEnvironment != nullptr) return fail(ERROR_NOT_SUPPORTED);

  const std::vector<std::wstring> words =
      splitCommandLine(lpCommandLine != nullptr ? lpCommandLine : lpApplicationName);
  std::string program;
  if (lpApplicationName != nullptr) {
    program = toUtf8(lpApplicationName);
  } else {
    const std::string name = words.empty() ? std::string() : toUtf8(words[0]);
    if (name.empty()) return fail(ERROR_FILE_NOT_FOUND);
    if (name.find('/') != std::string::npos) {
      program = name;
    } else if (!searchPath(name, &program)) {
      return fail(ERROR_FILE_NOT_FOUND);
    }
  }
  struct stat programInfo;
  if (stat(program.c_str(), &programInfo) != 0) return fail(errorOfErrno(errno));
  if (!S_ISREG(programInfo.st_mode) || access(program.c_str(), X_OK) != 0) {
    return fail(ERROR_ACCESS_DENIED);
  }

  std::vector<std::string> arguments;
  for (const std::wstring& word : words) arguments.push_back(toUtf8(word));
  if (arguments.empty()) arguments.push_back(program);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  std::string directory;
  if (lpCurrentDirectory != nullptr) {
    directory = toUtf8(lpCurrentDirectory);
    struct stat directoryInfo;
    if (stat(directory.c_str(), &directoryInfo) != 0 || !S_ISDIR(directoryInfo.st_mode)) {
      return fail(ERROR_DIRECTORY);
    }
  }

  const bool inherit = bInheritHandles != FALSE;
  int streams[3] = {0, 1, 2};
  if ((lpStartupInfo->dwFlags & STARTF_USESTDHANDLES) != 0) {
    const HANDLE given[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput,
                             lpStartupInfo->hStdError};
    for (int i = 0; i < 3; ++i) {
      if (!streamFd(given[i], inherit, &streams[i])) return fail(ERROR_INVALID_HANDLE);
    }
  }
  int devNull = -1;
  for (int& stream : streams) {
    if (stream >= 0) continue;
    if (devNull < 0) devNull = openDescriptor("/dev/null", O_RDWR);
    if (devNull < 0) return fail(errorOfErrno(errno));
    stream = devNull;
  }

  std::vector<int> inherited;
  if (inherit) {
    std::lock_guard<std::mutex> hold(tableLock());
    for (const auto& entry : handleTable()) {
      if (entry.second.inheritable) inherited.push_back(entry.first);
    }
  }

  SpawnPlan plan = {};
  plan.program = program.c_str();
  plan.argv = argv.data();
  plan.directory = lpCurrentDirectory != nullptr ? directory.c_str() : nullptr;
  for (int i = 0; i < 3; ++i) plan.streams[i] = streams[i];
  plan.inherited = inherited.data();
  plan.inheritedCount = inherited.size();
  const long openMax = sysconf(_SC_OPEN_MAX);
  plan.highestFd = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) - 1 : 65535;

  int pidfd = -1;
  int pid = 0;
  const DWORD error = spawn(plan, &pidfd, &pid);
  if (devNull >= 0) close(devNull);
  if (error != ERROR_SUCCESS) return fail(error);

  const int threadFd = fcntl(pidfd, F_DUPFD_CLOEXEC, 3);
  if (threadFd < 0) {
    // The child runs; without a second descriptor both handles share none.
    close(pidfd);
    return fail(errorOfErrno(errno));
  }
  HandleInfo process;
  process.kind = HandleKind::Process;
  process.fd = pidfd;
  process.pid = pid;
  HandleInfo thread = process;
  thread.kind = HandleKind::Thread;
  thread.fd = threadFd;
  lpProcessInformation->hProcess = registerHandle(process);
  lpProcessInformation->hThread = registerHandle(thread);
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  record("WaitForSingleObject", hHandle);
  HandleInfo info;
  if (!findHandle(hHandle, &info) ||
      (info.kind != HandleKind::Process && info.kind != HandleKind::Thread)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    int timeout = -1;
    if (dwMilliseconds != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      const ULONGLONG left = spent >= dwMilliseconds ? 0 : dwMilliseconds - spent;
      timeout = static_cast<int>(left > INT_MAX ? INT_MAX : left);
    }
    pollfd ended = {info.fd, POLLIN, 0};
    const int n = poll(&ended, 1, timeout);
    if (n > 0) return WAIT_OBJECT_0;
    if (n == 0 && dwMilliseconds != INFINITE && GetTickCount64() - start >= dwMilliseconds) {
      return WAIT_TIMEOUT;
    }
    if (n < 0 && errno != EINTR) {
      SetLastError(ERROR_GEN_FAILURE);
      return WAIT_FAILED;
    }
  }
}

BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags) {
  using namespace nuxo::standin;
  record("SetHandleInformation", hObject, nullptr, dwMask, dwFlags);
  const int fd = fdOfHandle(hObject);
  std::lock_guard<std::mutex> hold(tableLock());
  const auto entry = fd >= 0 ? handleTable().find(fd) : handleTable().end();
  if (entry == handleTable().end()) return fail(ERROR_INVALID_HANDLE);
  if ((dwMask & dwFlags & HANDLE_FLAG_PROTECT_FROM_CLOSE) != 0) return fail(ERROR_NOT_SUPPORTED);
  if ((dwMask & HANDLE_FLAG_INHERIT) != 0) {
    entry->second.inheritable = (dwFlags & HANDLE_FLAG_INHERIT) != 0;
  }
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  using namespace nuxo::standin;
  record("CloseHandle", hObject);
  const int fd = fdOfHandle(hObject);
  {
    std::lock_guard<std::mutex> hold(tableLock());
    const auto entry = fd >= 0 ? handleTable().find(fd) : handleTable().end();
    if (entry == handleTable().end()) return fail(ERROR_INVALID_HANDLE);
    handleTable().erase(entry);
  }
  close(fd);
  return TRUE;
}

VOID WINAPI Sleep(DWORD dwMilliseconds) {
  timespec left = {static_cast<time_t>(dwMilliseconds / 1000),
                   static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

ULONGLONG WINAPI GetTickCount64() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<ULONGLONG>(now.tv_sec) * 1000u + static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}
