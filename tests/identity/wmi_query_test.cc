// queryWmiProperty against the platform's WMI as it is: Windows (Wine's own
// WMI) or the Linux stand-in reading this machine.
#include <gtest/gtest.h>

#include <climits>
#include <cwctype>
#include <string>
#include <thread>

#include "identity/stdout_capture.h"
#include "identity/wmi_query.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using testing_support::StdoutCapture;

constexpr int32_t kCapacity = 10;

// Runs `body` on a new thread, so that its COM state starts from nothing.
template <typename Body>
void onFreshThread(Body body) {
  std::thread thread(body);
  thread.join();
}

bool isUuidText(const std::wstring& text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != L'-' : !std::iswxdigit(static_cast<wint_t>(text[i]))) return false;
  }
  return true;
}

std::string ascii(const std::wstring& text) {
  std::string narrow;
  for (wchar_t c : text) narrow.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '?');
  return narrow;
}

size_t terminatedLength(const DevicePropertyBuffer& entry) {
  size_t n = 0;
  while (n < static_cast<size_t>(kDevicePropertyChars) && entry.text[n] != L'\0') ++n;
  return n;
}

TEST(WmiQuery, EveryRowRunsAndCleansItsEntries) {
  for (int32_t k = 0; k < kWmiQueryKinds; ++k) {
    const auto kind = static_cast<WmiQueryKind>(k);
    DevicePropertyBuffer entries[kCapacity];
    StdoutCapture out;
    const int32_t counted = queryWmiProperty(kind, entries, kCapacity);
    EXPECT_GE(counted, -3) << "kind " << k;
    if (counted >= 0) {
      EXPECT_EQ(out.take(), "s6\n") << "kind " << k;
    }

    for (int32_t i = 0; i < counted; ++i) {
      ASSERT_LT(terminatedLength(entries[i]), static_cast<size_t>(kDevicePropertyChars));
      const std::wstring text = entries[i].text;
      if (kind == WmiQueryKind::NetworkAdapterMac) {
        EXPECT_EQ(text.find(L':'), std::wstring::npos) << "kind " << k;
      } else if (kind != WmiQueryKind::NetworkAdapterPermanentMac && kind != WmiQueryKind::DiskSerial) {
        EXPECT_EQ(text.find(L' '), std::wstring::npos) << "kind " << k;
      }
    }

    // Without an array every object counts, whatever its clean-up would say.
    StdoutCapture quiet;
    const int32_t objects = queryWmiProperty(kind, nullptr, 0);
    if (counted >= 0) {
      EXPECT_GE(objects, counted) << "kind " << k;
    }
  }
}

TEST(WmiQuery, SystemUuidIsOneUuid) {
  DevicePropertyBuffer entries[kCapacity];
  StdoutCapture out;
  ASSERT_EQ(queryWmiProperty(WmiQueryKind::SystemUuid, entries, kCapacity), 1);
  EXPECT_EQ(out.take(), "s6\n");
  EXPECT_TRUE(isUuidText(entries[0].text)) << ascii(entries[0].text);
}

TEST(WmiQuery, CapacityZeroRunsTheQueryButFetchesNothing) {
  DevicePropertyBuffer entry;
  entry.text[0] = L'#';
  StdoutCapture out;
  EXPECT_EQ(queryWmiProperty(WmiQueryKind::SystemUuid, &entry, 0), 0);
  EXPECT_EQ(out.take(), "s6\n");
  EXPECT_EQ(entry.text[0], L'#');
}

TEST(WmiQuery, KindOutOfRangeTouchesNothing) {
  for (int32_t k : {-1, 7, INT_MIN, INT_MAX}) {
    onFreshThread([k] {
      DevicePropertyBuffer entry;
      entry.text[0] = L'#';
      StdoutCapture out;
      EXPECT_EQ(queryWmiProperty(static_cast<WmiQueryKind>(k), &entry, 1), -1) << k;
      EXPECT_EQ(out.take(), "") << k;
      EXPECT_EQ(entry.text[0], L'#');
      // A thread left in an apartment could not now join the multithreaded one.
      EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK) << k;
      CoUninitialize();
    });
  }
}

TEST(WmiQuery, MultithreadedApartmentThreadFailsSetUp) {
  onFreshThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    DevicePropertyBuffer entries[kCapacity];
    StdoutCapture out;
    EXPECT_EQ(queryWmiProperty(WmiQueryKind::SystemUuid, entries, kCapacity), -2);
    EXPECT_EQ(out.take(), "s1\n");
    // The thread is still in its own apartment, untouched.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
  });
}

TEST(WmiQuery, LeavesTheThreadsComAsItFoundIt) {
  // A thread already in a single-threaded apartment: the query's own
  // initialisation answers S_FALSE, which counts, and its uninitialisation
  // balances only that one.
  onFreshThread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    DevicePropertyBuffer entries[kCapacity];
    StdoutCapture out;
    EXPECT_EQ(queryWmiProperty(WmiQueryKind::SystemUuid, entries, kCapacity), 1);
    out.take();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
  });
  // A thread with no COM: nothing is left initialised afterwards.
  onFreshThread([] {
    DevicePropertyBuffer entries[kCapacity];
    StdoutCapture out;
    EXPECT_EQ(queryWmiProperty(WmiQueryKind::SystemUuid, entries, kCapacity), 1);
    out.take();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  });
}

}  // namespace
}  // namespace nuxo
