// The adapter list from the kernel's links, in network namespaces of the
// test's own (needs root): links of any size, and the list following them
// from call to call.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "identity/adapter_mac.h"
#include "identity/linux/test_support.h"
#include "platform/linux/netif.h"

namespace nuxo {
namespace {

// Runs body in a child process inside a new network namespace; the child's
// checks report through its exit status: 0 when all held, else the number of
// the first that failed.
int inNewNetns(const std::function<int()>& body) {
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

// Runs the lines as one `ip` batch; 0 when every line succeeded.
int ipBatch(const std::string& lines) {
  FILE* batch = popen("ip -batch -", "w");
  if (batch == nullptr) return -1;
  std::fputs(lines.c_str(), batch);
  return pclose(batch);
}

// Batch lines that give the link `count` alternative names of 120
// characters; its message grows by 128 bytes a name.
std::string altnames(const std::string& link, int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    std::string name = link + "-" + std::to_string(i);
    name.insert(link.size() + 1, 120 - name.size(), '0');
    lines += "link property add dev " + link + " altname " + name + "\n";
  }
  return lines;
}

std::string mac() {
  std::string text = "none";
  readAdapterMac(text);
  return text;
}

// The named link's six-byte address as MAC text from one reading of the
// list, "none" without one. readAdapterMac reads the list twice, and a
// stale first answer can be put right by the second.
std::string listedMac(const std::string& name) {
  bool ok = false;
  for (const standin::NetLink& link : standin::listNetLinks(&ok)) {
    if (link.name != name || link.addressLength != 6) continue;
    char text[18];
    std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", link.address[0], link.address[1],
                  link.address[2], link.address[3], link.address[4], link.address[5]);
    return text;
  }
  return "none";
}

TEST(AdapterLinks, LinkWithFourHundredAltnamesIsListedLikeAnyOther) {
  NUXO_REQUIRE_ROOT();
  // Each time one link carries 400 names: a message of some 50 KiB.
  struct Case {
    const char* what;
    const char* links;
    const char* carrier;
    const char* expected;
  } cases[] = {
      {"the first adapter carries them",
       "ip tuntap add mode tap name tapa && ip link set tapa address 02:00:00:00:01:0a && "
       "ip tuntap add mode tap name tapb && ip link set tapb address 02:00:00:00:01:0b",
       "tapa", "02-00-00-00-01-0A"},
      {"a link without an address carries them, the adapter after it counts",
       "ip tuntap add mode tun name tuna && "
       "ip tuntap add mode tap name tapb && ip link set tapb address 02:00:00:00:02:0b",
       "tuna", "02-00-00-00-02-0B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(inNewNetns([&c]() -> int {
                if (sh(c.links) != 0) return 1;
                if (ipBatch(altnames(c.carrier, 400)) != 0) return 2;
                return mac() == c.expected ? 0 : 3;
              }),
              0)
        << c.what;
  }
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

// Each notice about a link with 400 names is some 50 KiB, and a run of them
// overflows the subscribed socket's queue, so that later notices are lost:
// neither a large notice nor a lost one may leave the old list in use.
TEST(AdapterChanges, LargeAndLostNoticesStillCountAsChanges) {
  NUXO_REQUIRE_ROOT();
  const int failed = inNewNetns([]() -> int {
    if (sh("ip tuntap add mode tap name tapa && ip link set tapa address 02:00:00:00:03:0a") != 0) return 1;
    if (ipBatch(altnames("tapa", 400)) != 0) return 2;
    if (listedMac("tapa") != "02-00-00-00-03-0A") return 3;
    // One large notice.
    if (sh("ip link set tapa address 02:00:00:00:03:0b") != 0) return 4;
    if (listedMac("tapa") != "02-00-00-00-03-0B") return 5;
    // Far more notices than the queue holds: the last, the address's, is lost.
    std::string flood;
    for (int i = 0; i < 50; ++i) flood += "link set tapa mtu 1400\nlink set tapa mtu 1500\n";
    if (ipBatch(flood + "link set tapa address 02:00:00:00:03:0c\n") != 0) return 6;
    if (listedMac("tapa") != "02-00-00-00-03-0C") return 7;
    return 0;
  });
  EXPECT_EQ(failed, 0);
}

}  // namespace
}  // namespace nuxo
