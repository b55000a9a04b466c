// readWmicUuid with a real child process: the test program stands where the
// platform looks for wmic and prints what each case asks of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "identity/wmic_tool.h"
#include "identity/wmic_uuid.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using testing_support::failedReadLines;
using testing_support::readLines;
using testing_support::WmicRun;

class WmicUuid : public testing_support::WmicTool {};

// The pipe ends that the "pipe-ends" child of one call holds beside its
// own, as it reports them; "no answer" when the call failed.
std::multiset<std::string> childPipeEnds() {
  std::vector<char> buffer(10001, '\0');
  if (readWmicUuid(buffer.data()) != 1) return {"no answer"};
  const std::string report = buffer.data();
  std::multiset<std::string> ends;
  for (size_t start = 0; start < report.size();) {
    size_t end = report.find(',', start);
    if (end == std::string::npos) end = report.size();
    ends.insert(report.substr(start, end - start));
    start = end + 1;
  }
  return ends;
}

std::string joined(const std::multiset<std::string>& ends) {
  std::string text;
  for (const std::string& end : ends) text += (text.empty() ? "" : ",") + end;
  return text;
}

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

// A child inherits every inheritable handle of its parent, so a call on one
// thread must not let its pipe reach the child of a call on another: a
// child holding a sibling's read end keeps that pipe open, and a sibling's
// child that writes more than the pipe holds then waits for ever. What a
// lone call's child holds beside its own pipe is the process's own (under
// Wine its standard streams and the copies the runtime keeps of them); a
// child of concurrent calls holds no more.
TEST_F(WmicUuid, ConcurrentCallsHandNoChildAnotherCallsPipeEnd) {
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 25;
  useCase("pipe-ends");
  ::testing::internal::CaptureStdout();
  const std::multiset<std::string> own = childPipeEnds();
  // The test program sees both ends of a pipe made inheritable on purpose.
  std::multiset<std::string> planted;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  if (CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    planted = childPipeEnds();
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
  }
  std::vector<std::vector<std::multiset<std::string>>> children(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&children, t] {
      for (int i = 0; i < kCallsEach; ++i) children[t].push_back(childPipeEnds());
    });
  }
  for (std::thread& thread : threads) thread.join();
  ::testing::internal::GetCapturedStdout();

  ASSERT_EQ(own.count("no answer") + own.count("unlisted"), 0u) << joined(own);
  for (const std::string& end : own) {
    const auto found = planted.find(end);
    if (found != planted.end()) planted.erase(found);
  }
  std::string directions;
  for (const std::string& end : planted) directions += end.back();
  std::sort(directions.begin(), directions.end());
  ASSERT_EQ(directions, "rw") << "beside " << joined(own) << ": " << joined(planted);

  size_t failed = 0;
  size_t foreign = 0;
  size_t foreignRead = 0;
  std::string example;
  for (const auto& thread : children) {
    for (const std::multiset<std::string>& ends : thread) {
      if (ends.count("no answer") != 0) {
        ++failed;
        continue;
      }
      for (const std::string& end : ends) {
        if (own.count(end) != 0) continue;
        ++foreign;
        if (end.back() == 'r') ++foreignRead;
        if (example.empty()) example = joined(ends);
      }
    }
  }
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(foreign, 0u) << foreignRead << " of them read ends, in " << kThreads * kCallsEach
                         << " children; one held " << example << " beside " << joined(own);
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
