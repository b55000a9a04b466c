// The wmic reader in a process that is its own reaper, where the children
// that the stand-in starts come back to it: PID 1 of a PID namespace and a
// child subreaper. Each scenario runs in a process of its own, forked and
// then made afresh by exec (a process forked without exec may not use the
// library), so that neither the namespace nor the subreaper attribute nor
// the collecting thread touches the other tests.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "identity/linux/test_support.h"
#include "identity/wmic_tool.h"

namespace nuxo {
namespace {

using testing_support::readLines;
using testing_support::reportScenario;
using testing_support::runScenario;
using testing_support::scenarioName;
using testing_support::threadCount;
using testing_support::WmicRun;

// This process's children as /proc shows them, whichever PID namespace
// /proc belongs to.
struct Children {
  int running = 0;
  int zombies = 0;
};

Children children() {
  char self[32] = {};
  if (readlink("/proc/self", self, sizeof(self) - 1) <= 0) return {};
  const std::string me = self;
  Children found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::string stat;
    std::getline(std::ifstream(std::string("/proc/") + entry->d_name + "/stat"), stat);
    // pid (comm) state ppid ...: comm may hold spaces and parentheses.
    const size_t end = stat.rfind(')');
    if (end == std::string::npos || end + 4 > stat.size()) continue;
    const char state = stat[end + 2];
    const std::string ppid = stat.substr(end + 4, stat.find(' ', end + 4) - (end + 4));
    if (ppid != me) continue;
    ++(state == 'Z' ? found.zombies : found.running);
  }
  closedir(proc);
  return found;
}

// Polls `done` for at most 10 s.
bool within10s(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class OwnReaper : public testing_support::WmicTool {
 protected:
  // What a process that is its own reaper sees: three children that end at
  // once, then one that runs on after its reader has returned and ends
  // later. Every one is collected once it has ended, the reader's answers
  // and lines are the usual ones, and the collecting thread ends with the
  // last child.
  static std::string collectsEveryChild() {
    std::string failures;
    auto check = [&failures](bool ok, const std::string& what) {
      if (!ok) failures += what + "; ";
    };
    for (int i = 0; i < 3; ++i) {
      useCase("header");
      const WmicRun r = run();
      check(r.answer == 1 && r.lines == readLines(0), "header call " + std::to_string(i));
    }
    useCase("linger");
    const WmicRun lingering = run();
    check(lingering.answer == 1 && lingering.output == "LINGER", "lingering call");
    check(children().running >= 1, "the lingering child is not ours or does not run");
    std::ofstream(file("wmic-release")) << "go";
    check(appears("wmic-done"), "the lingering child did not answer its release");

    const bool collected = within10s([] {
      const Children now = children();
      return now.running == 0 && now.zombies == 0;
    });
    const Children left = children();
    check(collected, std::to_string(left.zombies) + " zombies and " +
                         std::to_string(left.running) + " children left");
    check(within10s([] { return threadCount() == 1; }),
          std::to_string(threadCount()) + " threads left");
    return failures;
  }

  // A process forked while the collecting thread serves a child (as a host
  // forks whatever the library is doing), which then execs and is its own
  // reaper in turn, collects its own children; the first process's child is
  // still collected by the first process.
  static std::string forkWhileCollecting() {
    useCase("linger");
    run();
    // The forked process's lingering child answers the same release.
    std::string failures = asSubreaper("collects-every-child");
    if (!within10s([] { return children().running == 0 && children().zombies == 0; })) {
      failures += "the first process's child was not collected";
    }
    return failures;
  }

  static std::string scenario(const std::string& name) {
    if (name == "collects-every-child") return collectsEveryChild();
    if (name == "fork-while-collecting") return forkWhileCollecting();
    return "no scenario " + name;
  }

  static std::string asSubreaper(const char* name) {
    return runScenario("OwnReaperScenario.*", name, []() -> std::string {
      return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 ? "" : "PR_SET_CHILD_SUBREAPER failed";
    });
  }

  // PID 1 is the first process forked after the unshare.
  static std::string asPidOne(const char* name) {
    return testing_support::inForkedProcess([name](int) -> std::string {
      if (unshare(CLONE_NEWPID) != 0) return std::string("unshare: ") + std::strerror(errno);
      return runScenario("OwnReaperScenario.*", name, []() -> std::string {
        return getpid() == 1 ? "" : "not PID 1";
      });
    });
  }
};

// The scenario's own process: runs only there, with the set-up and clean-up
// of the test that started it.
class OwnReaperScenario : public OwnReaper {
 protected:
  void SetUp() override {}
  void TearDown() override {}
};

TEST_F(OwnReaperScenario, Runs) {
  const char* name = scenarioName();
  if (name == nullptr) GTEST_SKIP() << "runs only as a scenario's own process";
  reportScenario(scenario(name));
}

TEST_F(OwnReaper, SubreaperCollectsEveryChildOnceItHasEnded) {
  EXPECT_EQ(asSubreaper("collects-every-child"), "");
}

TEST_F(OwnReaper, PidOneOfAPidNamespaceCollectsEveryChildOnceItHasEnded) {
  NUXO_REQUIRE_ROOT();
  EXPECT_EQ(asPidOne("collects-every-child"), "");
}

TEST_F(OwnReaper, ProcessForkedWhileCollectingCollectsItsOwnChildrenOnceItExecs) {
  EXPECT_EQ(asSubreaper("fork-while-collecting"), "");
}

}  // namespace
}  // namespace nuxo
