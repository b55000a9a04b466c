// Helpers of the Linux-only identity tests.
#ifndef NUXO_TESTS_IDENTITY_LINUX_TEST_SUPPORT_H_
#define NUXO_TESTS_IDENTITY_LINUX_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
