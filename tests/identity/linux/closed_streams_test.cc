// A host that has closed its standard input and output keeps them closed
// whatever the identity sources do: none of the descriptors they open (the
// link list's sockets, the device-request socket, pipes, pidfds, files)
// takes 0 or 1, where the host's next lines, or a child it starts with
// inherited streams, would meet it. The sources run in a process of their
// own, so that everything they open is opened there afresh.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "identity/adapter_mac.h"
#include "identity/guid_text.h"
#include "identity/linux/test_support.h"
#include "identity/system_uuid.h"
#include "identity/wmi_query.h"
#include "identity/wmic_tool.h"
#include "identity/wmic_uuid.h"

namespace nuxo {
namespace {

using testing_support::reportScenario;
using testing_support::runScenario;
using testing_support::scenarioName;

bool isClosed(int fd) { return fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Every source once, with 0 and 1 closed; answers what went wrong.
std::string everySourceWithStreamsClosed() {
  close(0);
  close(1);
  std::string failures;
  auto check = [&failures](bool ok, const std::string& what) {
    if (!ok) failures += what + "; ";
  };
  for (int32_t kind = 0; kind < kWmiQueryKinds; ++kind) {
    DevicePropertyBuffer entries[10];
    const int32_t rows = queryWmiProperty(static_cast<WmiQueryKind>(kind), entries, 10);
    check(rows >= 0, "row " + std::to_string(kind) + " answered " + std::to_string(rows));
  }
  check(!getSystemUuid().empty(), "no system UUID");
  std::string mac;
  check(readAdapterMac(mac), "no adapter read");
  char uuid[10000] = {};
  check(readWmicUuid(uuid) == 1, "the wmic reader failed");
  check(std::strcmp(uuid, "4C4C4544-0042-3510-8044-B4C04F4E4E32") == 0,
        std::string("the wmic reader read ") + uuid);
  check(newGuidText().has_value(), "no GUID");
  check(isClosed(0), "descriptor 0 was opened");
  check(isClosed(1), "descriptor 1 was opened");
  return failures;
}

class ClosedStandardStreams : public testing_support::WmicTool {};

// The scenario's own process, with the set-up of the test that started it.
class ClosedStandardStreamsScenario : public ClosedStandardStreams {
 protected:
  void SetUp() override {}
  void TearDown() override {}
};

TEST_F(ClosedStandardStreamsScenario, Runs) {
  if (scenarioName() == nullptr) GTEST_SKIP() << "runs only as a scenario's own process";
  reportScenario(everySourceWithStreamsClosed());
}

TEST_F(ClosedStandardStreams, StayClosedWhileEverySourceRuns) {
  useCase("header");
  EXPECT_EQ(runScenario("ClosedStandardStreamsScenario.*", "every-source"), "");
}

}  // namespace
}  // namespace nuxo
