// readWmicUuid with a real child process: the test program stands where the
// platform looks for wmic and prints what each case asks of it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "identity/wmic_tool.h"
#include "identity/wmic_uuid.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using testing_support::failedReadLines;
using testing_support::readLines;
using testing_support::WmicRun;

class WmicUuid : public testing_support::WmicTool {};

TEST_F(WmicUuid, TakesWhatFollowsTheHeaderWithoutLineBreaksAndSpaces) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    int32_t answer;
    int position;  // of the header word in the 222 line
    std::string output;
  } cases[] = {
      {"header", 1, 0, "4C4C4544-0042-3510-8044-B4C04F4E4E32"},
      {"preamble", 1, 11, "ABCD"},
      {"only-header", 1, 0, ""},
      {"twice", 1, 0, "ABUUID"},
      {"tab", 1, 0, "\tAB\tC\x01\x80\xFF"},
      {"zero-after", 1, 0, "AB"},
      {"stderr", 1, 0, "AB"},
      {"slow", 1, 0, "SLOW"},
      {"no-header", 0, -1, ""},
      {"lower", 0, -1, ""},
      {"zero-before", 0, -1, ""},
  };
  for (const Case& c : cases) {
    useCase(c.name);
    const WmicRun r = run();
    EXPECT_EQ(r.answer, c.answer) << c.name;
    EXPECT_EQ(r.lines, readLines(c.position)) << c.name;
    EXPECT_EQ(r.output, c.output) << c.name;
    // Nothing but the text itself is written: no terminator, and nothing on
    // failure.
    if (c.output.empty()) {
      EXPECT_TRUE(r.untouched) << c.name;
    }
  }
}

TEST_F(WmicUuid, ReadsAtMostTenThousandBytes) {
  useCase("long");
  const WmicRun r = run();
  ASSERT_EQ(r.answer, 1);
  EXPECT_EQ(r.lines, readLines(0));
  // One read: what it took may be less than the child wrote, never more.
  EXPECT_FALSE(r.output.empty());
  EXPECT_LE(r.output.size(), 9996u);
  EXPECT_EQ(r.output, std::string(r.output.size(), 'A'));
}

TEST_F(WmicUuid, ChildThatEndsWithoutOutputIsAFailedRead) {
  useCase("silent-exit");
  const WmicRun r = run();
  EXPECT_EQ(r.answer, 0);
  EXPECT_EQ(r.lines, failedReadLines());
  EXPECT_TRUE(r.untouched);
}

TEST_F(WmicUuid, ChildThatRunsOnSilentlyIsAFailedReadAndRunsOn) {
  useCase("silent-run");
  const WmicRun r = run();
  EXPECT_EQ(r.answer, 0);
  EXPECT_EQ(r.lines, failedReadLines());
  EXPECT_TRUE(r.untouched);
  // The reader did not end it: it still answers to the release.
  EXPECT_FALSE(std::filesystem::exists(file("wmic-done")));
  std::ofstream(file("wmic-release")) << "go";
  EXPECT_TRUE(appears("wmic-done"));
}

// The child holds no copy of the pipe's read end: once the reader has
// closed its own, a child that writes on fails its write and ends, instead
// of waiting for ever for a reader that is itself.
TEST_F(WmicUuid, ChildThatWritesMoreThanThePipeHoldsEndsOnceTheReaderHasReturned) {
  useCase("flood");
  const WmicRun r = run();
  EXPECT_EQ(r.answer, 1);
  EXPECT_EQ(r.lines, readLines(0));
  EXPECT_EQ(r.output, "FLOOD-VALUE");
  const uint32_t pid = childPid();
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(testing_support::processEnds(pid, 10000)) << "the child still writes";
}

TEST_F(WmicUuid, NoProgramWritesOnlyTheStartError) {
  uninstall();
  std::wstring elsewhere;
  if (platform::wmiToolPath(L"wmic", &elsewhere) && std::filesystem::exists(elsewhere)) {
    GTEST_SKIP() << "another wmic is reachable on this machine";
  }
  const WmicRun r = run();
  EXPECT_EQ(r.answer, 0);
  EXPECT_EQ(r.lines, "CreateProcess error\n");
  EXPECT_TRUE(r.untouched);
}

TEST(WmicUuidArguments, NullBufferAnswersZeroAndStartsNothing) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(readWmicUuid(nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace nuxo
