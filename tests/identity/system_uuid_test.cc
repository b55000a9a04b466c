// getSystemUuid against the platform's WMI as it is: Windows (Wine's own WMI)
// or the Linux stand-in reading this machine.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "identity/stdout_capture.h"
#include "identity/system_uuid.h"
#include "identity/wmi_query.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using testing_support::StdoutCapture;

TEST(SystemUuid, AnswersTheQuerysFirstTextAfterItsLines) {
  DevicePropertyBuffer entries[10];
  std::wstring direct;
  {
    StdoutCapture quiet;
    ASSERT_EQ(queryWmiProperty(WmiQueryKind::SystemUuid, entries, 10), 1);
    direct = entries[0].text;
  }
  StdoutCapture out;
  const std::wstring uuid = getSystemUuid();
  EXPECT_EQ(out.take(), "s6\n1\n");
  EXPECT_EQ(uuid.size(), 36u);
  EXPECT_EQ(uuid, direct.substr(0, 64));
}

TEST(SystemUuid, MultithreadedApartmentThreadGetsTheFallback) {
  std::thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    StdoutCapture out;
    EXPECT_EQ(getSystemUuid(), L"11111");
    EXPECT_EQ(out.take(), "s1\n-2\n");
    CoUninitialize();
  }).join();
}

}  // namespace
}  // namespace nuxo
