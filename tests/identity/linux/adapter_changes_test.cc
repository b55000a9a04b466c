// The adapter list follows the kernel's links from call to call, in a
// network namespace of the test's own (needs root).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "identity/adapter_mac.h"
#include "identity/linux/test_support.h"

namespace nuxo {
namespace {

// Runs body in a child process inside a new network namespace; the child's
// checks report through its exit status: 0 when all held, else the number of
// the first that failed.
int inNewNetns(int (*body)()) {
  const pid_t child = fork();
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

int sh(const char* command) { return std::system(command); }

std::string mac() {
  std::string text = "none";
  readAdapterMac(text);
  return text;
}

TEST(AdapterChanges, ListFollowsLinksAddedChangedAndRemoved) {
  NUXO_REQUIRE_ROOT();
  const int failed = inNewNetns([]() -> int {
    if (mac() != "none") return 1;
    if (sh("ip tuntap add mode tap name tapa && ip link set tapa address 02:00:00:00:00:0a") != 0) return 2;
    if (mac() != "02-00-00-00-00-0A") return 3;
    if (sh("ip link set tapa address 02:00:00:00:00:0b") != 0) return 4;
    if (mac() != "02-00-00-00-00-0B") return 5;
    if (sh("ip tuntap add mode tap name tapb && ip link set tapb address 02:00:00:00:00:0c") != 0) return 6;
    if (mac() != "02-00-00-00-00-0B") return 7;
    if (sh("ip link del tapa") != 0) return 8;
    if (mac() != "02-00-00-00-00-0C") return 9;
    if (sh("ip link del tapb") != 0) return 10;
    if (mac() != "none") return 11;
    return 0;
  });
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace nuxo
