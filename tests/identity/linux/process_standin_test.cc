// The stand-in's pipes and child processes, with real children.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "identity/linux/test_support.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using testing_support::hasChildren;
using testing_support::openFdCount;

int fdOf(HANDLE handle) {
  standin::HandleInfo info;
  return standin::findHandle(handle, &info) ? info.fd : -1;
}

// Reads from the pipe until its end.
std::string readAll(HANDLE pipe) {
  std::string text;
  char buffer[256];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &n, nullptr)) text.append(buffer, n);
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  return text;
}

// The process a pidfd names, as the kernel reports it; 0 for none.
int pidOfPidfd(int fd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("Pid:", 0) == 0) return std::stoi(line.substr(4));
  }
  return 0;
}

struct Child {
  BOOL started = FALSE;
  DWORD error = 0;
  std::string output;
};

// Starts commandLine with its standard output and error on a new
// inheritable pipe, and reads that pipe to its end.
Child runChild(const wchar_t* application, std::wstring commandLine, BOOL inherit = TRUE) {
  SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &security, 0));
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process = {};
  Child child;
  child.started = CreateProcessW(application, &commandLine[0], nullptr, nullptr, inherit, 0,
                                 nullptr, nullptr, &startup, &process);
  child.error = child.started ? 0 : GetLastError();
  CloseHandle(writeEnd);
  if (child.started) {
    child.output = readAll(readEnd);
    EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(process.hProcess));
    EXPECT_TRUE(CloseHandle(process.hThread));
  }
  CloseHandle(readEnd);
  return child;
}

TEST(StandinCommandLine, SplitsAsWindowsDoes) {
  struct Case {
    const wchar_t* line;
    std::vector<std::wstring> words;
  } cases[] = {
      {L"wmic csproduct get UUID", {L"wmic", L"csproduct", L"get", L"UUID"}},
      {L"a  \t b", {L"a", L"b"}},
      {L"\"C:\\Program Files\\x.exe\" y", {L"C:\\Program Files\\x.exe", L"y"}},
      // The program name keeps its backslashes and knows no escapes.
      {L"C:\\dir\\\"x y", {L"C:\\dir\\\"x", L"y"}},
      {L"p \"a b\" c", {L"p", L"a b", L"c"}},
      {L"p a\"b c\"d", {L"p", L"ab cd"}},
      {L"p \\\\\\\"a", {L"p", L"\\\"a"}},   // 3 backslashes, quote: 1 and a quote
      {L"p \\\\\"a b\"", {L"p", L"\\a b"}},  // 2 backslashes, quote: 1, quoting
      {L"p a\\\\b", {L"p", L"a\\\\b"}},      // backslashes alone stay
      {L"p \"\"", {L"p", L""}},
      // Two quotes in a quoted part: one literal quote, and the part ends.
      {L"p \"a\"\"b\" c", {L"p", L"a\"b c"}},
      {L"p \"a\"\" b\"", {L"p", L"a\"", L"b"}},
      {L"p \"\"\"\"\"\" x", {L"p", L"\"\"", L"x"}},
      {L"\"a b\"c d", {L"a b", L"c", L"d"}},
      {L"  p q", {L"", L"p", L"q"}},
      {L"", {L""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standin::splitCommandLine(c.line), c.words) << c.line;
  }
}

TEST(StandinProcess, ChildGetsTheSplitArgumentsAndThePipe) {
  // printf, found on PATH, prints each argument between brackets.
  const Child child = runChild(nullptr, L"printf [%s] a\\\\\\\"b \"c d\" e\\f");
  ASSERT_TRUE(child.started) << child.error;
  EXPECT_EQ(child.output, "[a\\\"b][c d][e\\f]");
  EXPECT_FALSE(hasChildren());
}

TEST(StandinProcess, ApplicationNameIsTheProgramAndTheLineItsArguments) {
  const Child child = runChild(L"/bin/sh", L"ignored -c \"echo $0; echo err >&2\"");
  ASSERT_TRUE(child.started) << child.error;
  EXPECT_EQ(child.output, "ignored\nerr\n");
}

TEST(StandinProcess, OnlyInheritableHandlesReachTheChild) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE keptRead, keptWrite, privateRead, privateWrite;
  ASSERT_TRUE(CreatePipe(&keptRead, &keptWrite, &inheritable, 0));
  ASSERT_TRUE(CreatePipe(&privateRead, &privateWrite, nullptr, 0));
  // The child names which of these descriptors it holds, opening none first.
  std::wstring numbers;
  for (HANDLE h : {keptRead, keptWrite, privateRead, privateWrite}) {
    numbers += std::to_wstring(fdOf(h)) + L" ";
  }
  auto listing = [&numbers](BOOL inherit) {
    const Child child = runChild(
        L"/bin/sh",
        L"sh -c \"for n in " + numbers + L"; do [ -e /proc/self/fd/$n ] && echo $n; done\"",
        inherit);
    EXPECT_TRUE(child.started) << child.error;
    std::vector<int> fds;
    std::istringstream lines(child.output);
    for (int fd; lines >> fd;) fds.push_back(fd);
    return fds;
  };
  auto has = [](const std::vector<int>& fds, HANDLE handle) {
    return std::find(fds.begin(), fds.end(), fdOf(handle)) != fds.end();
  };
  const std::vector<int> inherited = listing(TRUE);
  EXPECT_TRUE(has(inherited, keptRead));
  EXPECT_TRUE(has(inherited, keptWrite));
  EXPECT_FALSE(has(inherited, privateRead));
  EXPECT_FALSE(has(inherited, privateWrite));
  // Without inheritance even the output pipe stays behind: the child writes
  // to /dev/null and the pipe ends empty.
  EXPECT_TRUE(listing(FALSE).empty());

  // The flag follows SetHandleInformation, and only a mask that names it
  // changes it.
  EXPECT_TRUE(SetHandleInformation(keptRead, HANDLE_FLAG_INHERIT, 0));
  EXPECT_TRUE(SetHandleInformation(privateWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
  EXPECT_TRUE(SetHandleInformation(keptWrite, 0, 0));
  EXPECT_TRUE(SetHandleInformation(privateRead, HANDLE_FLAG_PROTECT_FROM_CLOSE, HANDLE_FLAG_INHERIT));
  const std::vector<int> changed = listing(TRUE);
  EXPECT_FALSE(has(changed, keptRead));
  EXPECT_TRUE(has(changed, keptWrite));
  EXPECT_FALSE(has(changed, privateRead));
  EXPECT_TRUE(has(changed, privateWrite));
  for (HANDLE h : {keptRead, keptWrite, privateRead, privateWrite}) EXPECT_TRUE(CloseHandle(h));
}

TEST(StandinProcess, WaitTimesOutWhileTheChildRunsAndSignalsItsEnd) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  STARTUPINFOW startup;
  GetStartupInfoW(&startup);
  startup.hStdInput = readEnd;
  PROCESS_INFORMATION process = {};
  wchar_t line[] = L"sh -c \"read line\"";
  ASSERT_TRUE(CreateProcessW(L"/bin/sh", line, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &process));
  // Both handles name the child that the process information gives.
  for (HANDLE h : {process.hProcess, process.hThread}) {
    EXPECT_EQ(pidOfPidfd(fdOf(h)), static_cast<int>(process.dwProcessId));
  }
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 50), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(process.hThread, 0), WAIT_TIMEOUT);
  ASSERT_EQ(write(fdOf(writeEnd), "\n", 1), 1);
  EXPECT_EQ(WaitForSingleObject(process.hProcess, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(process.hThread, 0), WAIT_OBJECT_0);
  for (HANDLE h : {readEnd, writeEnd, process.hProcess, process.hThread}) {
    EXPECT_TRUE(CloseHandle(h));
  }
  EXPECT_FALSE(hasChildren());
}

TEST(StandinProcess, ReadReturnsWhatIsThereAndFailsAtTheEnd) {
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
  ASSERT_EQ(write(fdOf(writeEnd), "abc", 3), 3);
  DWORD available = 0;
  EXPECT_TRUE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 3u);
  char buffer[100];
  DWORD n = 99;
  ASSERT_TRUE(ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "abc");
  EXPECT_TRUE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 0u);
  EXPECT_TRUE(CloseHandle(writeEnd));
  EXPECT_FALSE(PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_FALSE(ReadFile(readEnd, buffer, sizeof(buffer), &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(CloseHandle(readEnd));
}

TEST(StandinProcess, ProgramsThatCannotRunAreRefused) {
  const Child missing = runChild(nullptr, L"no-such-program-here x");
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(missing.error, ERROR_FILE_NOT_FOUND);
  char folder[] = "/tmp/nuxo-exec-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string plain = std::string(folder) + "/plain";
  const std::string garbage = std::string(folder) + "/garbage";
  std::ofstream(plain) << "data";
  std::ofstream(garbage) << "\x01\x02 no program";
  chmod(plain.c_str(), 0644);
  chmod(garbage.c_str(), 0755);
  const std::wstring plainName(plain.begin(), plain.end());
  const std::wstring garbageName(garbage.begin(), garbage.end());
  const Child notExecutable = runChild(plainName.c_str(), L"plain");
  EXPECT_FALSE(notExecutable.started);
  EXPECT_EQ(notExecutable.error, ERROR_ACCESS_DENIED);
  // The kernel refuses it only at exec, in the child: the error comes back.
  const Child notAProgram = runChild(garbageName.c_str(), L"garbage");
  EXPECT_FALSE(notAProgram.started);
  EXPECT_EQ(notAProgram.error, ERROR_BAD_EXE_FORMAT);
  EXPECT_FALSE(hasChildren());
  std::filesystem::remove_all(folder);
  const Child directory = runChild(L"/tmp", L"tmp");
  EXPECT_FALSE(directory.started);
  EXPECT_EQ(directory.error, ERROR_ACCESS_DENIED);
}

TEST(StandinHandles, BadHandlesHaveDefinedAnswers) {
  const int before = openFdCount();
  HANDLE readEnd, writeEnd;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  char byte;
  DWORD n;
  EXPECT_FALSE(ReadFile(writeEnd, &byte, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(WaitForSingleObject(readEnd, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(ReadFile(readEnd, &byte, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A handle cannot be kept from closing here.
  EXPECT_FALSE(SetHandleInformation(readEnd, HANDLE_FLAG_PROTECT_FROM_CLOSE,
                                    HANDLE_FLAG_PROTECT_FROM_CLOSE));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(SetHandleInformation(readEnd, HANDLE_FLAG_PROTECT_FROM_CLOSE, 0));
  EXPECT_TRUE(CloseHandle(readEnd));
  EXPECT_TRUE(CloseHandle(writeEnd));
  EXPECT_EQ(openFdCount(), before);
  for (HANDLE bad : {readEnd, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE,
                     reinterpret_cast<HANDLE>(static_cast<intptr_t>(7))}) {
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(bad, &byte, 1, &n, nullptr));
    EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
    EXPECT_FALSE(SetHandleInformation(bad, HANDLE_FLAG_INHERIT, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_FALSE(CreatePipe(nullptr, &writeEnd, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(openFdCount(), before);
}

}  // namespace
}  // namespace nuxo
