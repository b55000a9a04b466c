// Helpers of the Linux-only identity tests.
#ifndef NUXO_TESTS_IDENTITY_LINUX_TEST_SUPPORT_H_
#define NUXO_TESTS_IDENTITY_LINUX_TEST_SUPPORT_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace nuxo {
namespace testing_support {

// Descriptors open in this process.
inline int openFdCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count - 1;  // the iterator's own
}

// Threads of this process.
inline int threadCount() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// True when this process has a child, running or ended and not yet waited
// for: the stand-in leaves none behind.
inline bool hasChildren() {
  errno = 0;
  return !(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD);
}

// Runs body in a forked process and answers what body answered there, once
// that process has ended (an exit that was not 0 is noted). body gets the
// descriptor its answer goes out on, for a program that it execs to write on.
inline std::string inForkedProcess(const std::function<std::string(int report)>& body) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(report[0]);
    const std::string answer = body(report[1]);
    ssize_t ignored = write(report[1], answer.data(), answer.size());
    (void)ignored;
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(report[0], buffer, sizeof(buffer))) != 0;) {
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    text += " (child status " + std::to_string(status) + ")";
  }
  return text;
}

// A scenario in a process of its own, made by fork and exec: the library
// is used there afresh (no descriptor, thread or cache of this process's),
// as a process forked without exec may not use it while this one may be
// inside it. The scenario is a test of this program, `test` (a
// --gtest_filter pattern), that reads scenarioName() and ends with
// reportScenario(); it skips when run as part of the whole program.
// prepare runs in the forked process before the exec (a process attribute
// to carry over, say) and answers an error text or "". Answers the
// scenario's failures: empty when all held.
constexpr const char* kScenarioVariable = "NUXO_SCENARIO";
constexpr const char* kScenarioReportVariable = "NUXO_SCENARIO_REPORT_FD";
constexpr const char* kScenarioRan = "ran\n";

inline std::string runScenario(const char* test, const char* scenario,
                               const std::function<std::string()>& prepare = nullptr) {
  std::string text = inForkedProcess([&](int report) -> std::string {
    const std::string failure = prepare ? prepare() : std::string();
    if (!failure.empty()) return failure;
    const int inherited = dup(report);  // without close-on-exec
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (inherited < 0 || quiet < 0 || dup2(quiet, 1) < 0) return "no descriptors for the scenario";
    setenv(kScenarioVariable, scenario, 1);
    setenv(kScenarioReportVariable, std::to_string(inherited).c_str(), 1);
    const std::string filter = std::string("--gtest_filter=") + test;
    char program[] = "/proc/self/exe";
    char* argv[] = {program, const_cast<char*>(filter.c_str()), nullptr};
    execv(program, argv);
    return std::string("exec: ") + std::strerror(errno);
  });
  // The report starts with kScenarioRan, so that a scenario that never ran
  // does not pass for one that found nothing wrong.
  if (text.compare(0, std::strlen(kScenarioRan), kScenarioRan) != 0) {
    return "the scenario did not run: " + text;
  }
  return text.erase(0, std::strlen(kScenarioRan));
}

// In a scenario's own process, its name; else null.
inline const char* scenarioName() {
  return std::getenv(kScenarioReportVariable) != nullptr ? std::getenv(kScenarioVariable) : nullptr;
}

inline void reportScenario(const std::string& failures) {
  const std::string report = kScenarioRan + failures;
  ssize_t ignored = write(std::atoi(std::getenv(kScenarioReportVariable)), report.data(), report.size());
  (void)ignored;
}

inline bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace testing_support
}  // namespace nuxo

// Skips a test that needs root, except under CI, where it fails.
#define NUXO_REQUIRE_ROOT()                                               \
  do {                                                                    \
    if (geteuid() != 0) {                                                 \
      if (::nuxo::testing_support::underCi()) FAIL() << "needs root";     \
      GTEST_SKIP() << "needs root";                                       \
    }                                                                     \
  } while (0)

#endif  // NUXO_TESTS_IDENTITY_LINUX_TEST_SUPPORT_H_
