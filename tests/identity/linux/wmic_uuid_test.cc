// The wmic reader on Linux: the program search, and what no other platform
// lets the tests see (descriptors, children, a full descriptor table).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "identity/linux/test_support.h"
#include "identity/wmic_tool.h"
#include "identity/wmic_uuid.h"

namespace nuxo {
namespace {

namespace fs = std::filesystem;
using testing_support::failedReadLines;
using testing_support::hasChildren;
using testing_support::openFdCount;
using testing_support::readLines;
using testing_support::threadCount;
using testing_support::WmicRun;

// The folder where the tests put their wmic stands first on PATH for the
// whole test program, as the system's own folders stand on a real one.
class ToolFolderFirstOnPath : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    const std::string rest = path != nullptr ? std::string(":") + path : std::string();
    setenv("PATH", (std::string(NUXO_WMIC_DIR) + rest).c_str(), 1);
  }
};
const auto* const kPathSet = ::testing::AddGlobalTestEnvironment(new ToolFolderFirstOnPath);

// Sets PATH for one test and restores it.
class PathFor {
 public:
  explicit PathFor(const std::string& value) : old_(std::getenv("PATH")) {
    setenv("PATH", value.c_str(), 1);
  }
  ~PathFor() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// A temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/nuxo-wmic-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void writeScript(const fs::path& where, const std::string& body, fs::perms mode) {
  std::ofstream(where) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(where, mode);
}

class WmicUuidLinux : public testing_support::WmicTool {};

TEST_F(WmicUuidLinux, LongOutputFillsTheWholeRead) {
  // A Linux pipe holds the child's 12000 bytes at once, so the one read
  // takes exactly 10000 of them.
  useCase("long");
  const WmicRun r = run();
  ASSERT_EQ(r.answer, 1);
  EXPECT_EQ(r.output, std::string(9996, 'A'));
}

// In a process that is not its own reaper: no child comes back to it, so
// no thread starts to collect one either.
TEST_F(WmicUuidLinux, LeavesNoDescriptorNoChildAndNoThreadBehind) {
  for (const char* name : {"header", "no-header", "silent-exit", "flood", "silent-run"}) {
    useCase(name);
    const int before = openFdCount();
    const int threads = threadCount();
    run();
    EXPECT_EQ(openFdCount(), before) << name;
    EXPECT_FALSE(hasChildren()) << name;
    EXPECT_EQ(threadCount(), threads) << name;
  }
  uninstall();
  const int before = openFdCount();
  run();
  EXPECT_EQ(openFdCount(), before) << "no program";
}

TEST_F(WmicUuidLinux, NeverRunsAProgramFromTheCurrentDirectoryOrRelativePathEntries) {
  TempDir planted;
  const fs::path marker = planted.path() / "ran";
  writeScript(planted.path() / "wmic", "echo UUID; touch " + marker.string(),
              fs::perms::owner_all);
  TempDir empty;
  const fs::path oldDirectory = fs::current_path();
  fs::current_path(planted.path());
  {
    // Empty entries and "." name the current directory, "rel" a folder
    // below it.
    fs::create_directory(planted.path() / "rel");
    writeScript(planted.path() / "rel" / "wmic", "touch " + marker.string(), fs::perms::owner_all);
    PathFor path("::.:rel:" + empty.path().string() + ":");
    const WmicRun r = run();
    EXPECT_EQ(r.answer, 0);
    EXPECT_EQ(r.lines, "CreateProcess error\n");
  }
  {
    // The same search finds the tool in an absolute entry behind them.
    PathFor path(":.:rel:" + dir().string());
    useCase("header");
    const WmicRun r = run();
    EXPECT_EQ(r.answer, 1);
    EXPECT_EQ(r.output, "4C4C4544-0042-3510-8044-B4C04F4E4E32");
  }
  fs::current_path(oldDirectory);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(WmicUuidLinux, SkipsAWmicThatIsNoExecutableFile) {
  TempDir first;
  writeScript(first.path() / "wmic", "exit 0", fs::perms::owner_read | fs::perms::owner_write);
  TempDir second;
  fs::create_directory(second.path() / "wmic");  // a folder of that name
  PathFor path(first.path().string() + ":" + second.path().string() + ":" + dir().string());
  useCase("header");
  const WmicRun r = run();
  EXPECT_EQ(r.answer, 1);
  EXPECT_EQ(r.lines, readLines(0));
}

TEST_F(WmicUuidLinux, PipeThatCannotBeMadeAnswersZeroWithoutALine) {
  useCase("header");
  // A descriptor table that is full: the lowest free descriptor is the limit.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit full = old;
  full.rlim_cur = static_cast<rlim_t>(lowestFree);
  ::testing::internal::CaptureStdout();  // opens its file before the limit
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &full), 0);
  static char buffer[10000];
  std::memset(buffer, '#', sizeof(buffer));
  const int32_t answer = readWmicUuid(buffer);
  setrlimit(RLIMIT_NOFILE, &old);
  const std::string lines = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(lines, "");
  EXPECT_EQ(buffer[0], '#');
}

}  // namespace
}  // namespace nuxo
