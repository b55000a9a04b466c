// readPermanentMac against the stand-in: a scripted driver for the answers
// no real link gives on demand, software links in a network namespace the
// test makes, and the machine's own bus-backed links checked against ethtool.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "identity/linux/test_support.h"
#include "identity/permanent_mac.h"
#include "identity/stdout_capture.h"
#include "identity/wmi_query.h"
#include "platform/linux/devio_seams.h"
#include "platform/linux/netif.h"
#include "platform/linux/source_reads.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using standin::seams::ScriptedDriver;
using testing_support::openFdCount;

const wchar_t kScriptedId[] = L"PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02\\3&267A616A&0&18";

std::wstring interfacePath(const std::wstring& deviceId) {
  wchar_t path[kDevicePathCapacity];
  deviceInterfacePath(deviceId.c_str(), path);
  return path;
}

class ScriptedDriverTest : public ::testing::Test {
 protected:
  void TearDown() override { standin::seams::setScriptedDriver(std::nullopt); }

  static void script(std::vector<unsigned char> answer, bool fails = false) {
    ScriptedDriver driver;
    driver.deviceId = kScriptedId;
    driver.answer = std::move(answer);
    driver.requestFails = fails;
    standin::seams::setScriptedDriver(driver);
  }

  // The identifier in a 128-character buffer that is also the destination,
  // as the WMI query hands it over; the rest of the buffer is filled with
  // '~' so that stray writes show.
  struct Entry {
    wchar_t text[128];
    Entry() {
      std::wmemset(text, L'~', 128);
      std::wcscpy(text, kScriptedId);
    }
  };
};

TEST_F(ScriptedDriverTest, WritesEachReturnedByteAsTwoUpperCaseDigits) {
  struct Case {
    std::vector<unsigned char> answer;
    const wchar_t* text;
  } cases[] = {
      {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, L"001A2B3C4D5E"},
      {{0xFF, 0x01, 0xA0, 0x0B, 0xC0, 0xDE, 0x7F, 0x80}, L"FF01A00BC0DE7F80"},
      {{}, L""},
  };
  for (const Case& c : cases) {
    script(c.answer);
    Entry entry;
    const int before = openFdCount();
    EXPECT_NE(readPermanentMac(entry.text, entry.text, 128), 0);
    EXPECT_EQ(std::wstring(entry.text), c.text);
    EXPECT_EQ(openFdCount(), before);
    EXPECT_EQ(standin::seams::scriptedDriverRequests(), 1);
  }
}

TEST_F(ScriptedDriverTest, FailedRequestLeavesTheIdAndClosesTheDevice) {
  script({1, 2, 3, 4, 5, 6}, /*fails=*/true);
  Entry entry;
  const int before = openFdCount();
  EXPECT_EQ(readPermanentMac(entry.text, entry.text, 128), 0);
  EXPECT_EQ(std::wstring(entry.text), kScriptedId);
  EXPECT_EQ(standin::seams::scriptedDriverRequests(), 1);
  EXPECT_EQ(openFdCount(), before);
}

TEST_F(ScriptedDriverTest, DeviceThatDoesNotOpenGetsNoRequest) {
  script({1, 2, 3, 4, 5, 6});
  wchar_t other[128] = L"PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02\\3&267A616A&0&19";
  const int before = openFdCount();
  EXPECT_EQ(readPermanentMac(other, other, 128), 0);
  EXPECT_EQ(std::wstring(other), L"PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02\\3&267A616A&0&19");
  EXPECT_EQ(standin::seams::scriptedDriverRequests(), 0);
  EXPECT_EQ(openFdCount(), before);
}

TEST_F(ScriptedDriverTest, DestinationTooSmallForTheWholeTextGetsNothing) {
  script({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  wchar_t destination[13];
  std::wmemset(destination, L'~', 13);
  EXPECT_EQ(readPermanentMac(kScriptedId, destination, 12), 0);
  EXPECT_EQ(std::wstring(destination, 13), std::wstring(13, L'~'));
  EXPECT_NE(readPermanentMac(kScriptedId, destination, 13), 0);
  EXPECT_EQ(std::wstring(destination), L"001A2B3C4D5E");
}

TEST_F(ScriptedDriverTest, StandinRefusesOtherRequests) {
  script({1, 2, 3, 4, 5, 6});
  const std::wstring path = interfacePath(kScriptedId);
  // Device paths are compared without regard to case.
  std::wstring lower = path;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  HANDLE device = CreateFileW(lower.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  ULONG oid = OID_802_3_PERMANENT_ADDRESS;
  ULONG otherOid = 0x01010102;  // the current address
  BYTE out[8];
  DWORD count = 99;
  EXPECT_FALSE(DeviceIoControl(device, 0x170006, &oid, 4, out, 8, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
  EXPECT_FALSE(DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &otherOid, 4, out, 8,
                               &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_FALSE(DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 2, out, 8, &count,
                               nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, out, 4, &count,
                               nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, out, 8, &count,
                              nullptr));
  EXPECT_EQ(count, 6u);
  EXPECT_TRUE(CloseHandle(device));
  EXPECT_FALSE(CloseHandle(device));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(DeviceIoControl(device, IOCTL_NDIS_QUERY_GLOBAL_STATS, &oid, 4, out, 8, &count,
                               nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

bool isSoftware(const std::wstring& deviceId) { return deviceId.rfind(L"ROOT\\", 0) == 0; }

std::string command(const std::string& line) {
  std::string text;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), pclose);
  if (!pipe) return text;
  char chunk[256];
  while (std::fgets(chunk, sizeof(chunk), pipe.get()) != nullptr) text += chunk;
  return text;
}

// A network namespace of the test's own, removed at the end.
class NetNamespace {
 public:
  explicit NetNamespace(const std::string& name) : name_(name) {
    ok_ = std::system(("ip netns add " + name_ + " 2>/dev/null").c_str()) == 0;
  }
  ~NetNamespace() {
    if (ok_) std::system(("ip netns del " + name_).c_str());
  }
  bool ok() const { return ok_; }
  bool run(const std::string& line) const {
    return std::system(("ip netns exec " + name_ + " " + line + " >/dev/null 2>&1").c_str()) == 0;
  }
  // Runs body on a thread that has entered the namespace.
  template <typename Body>
  void inside(Body body) const {
    std::thread thread([&] {
      const int fd = open(("/var/run/netns/" + name_).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(setns(fd, CLONE_NEWNET), 0);
      close(fd);
      body();
    });
    thread.join();
  }

 private:
  std::string name_;
  bool ok_ = false;
};

TEST(PermanentMacLinks, SoftwareLinksDoNotOpen) {
  NUXO_REQUIRE_ROOT();
  NetNamespace ns("nuxo-pm-" + std::to_string(getpid()));
  ASSERT_TRUE(ns.ok());
  // veth and tap links exist on every kernel these tests run on; a dummy
  // link joins them where its module is there.
  ASSERT_TRUE(ns.run("ip link add nxpv0 type veth peer name nxpv1"));
  ASSERT_TRUE(ns.run("ip tuntap add dev nxpt0 mode tap"));
  ns.run("ip link add nxpd0 type dummy");
  ns.inside([] {
    bool listed = false;
    const std::vector<standin::NetLink> links = standin::listNetLinks(&listed);
    ASSERT_TRUE(listed);
    int software = 0;
    for (const standin::NetLink& link : links) {
      standin::SourceReads reads;
      const std::wstring id = standin::pnpDeviceId(link, &reads);
      EXPECT_EQ(reads.error(), 0) << link.name;
      EXPECT_TRUE(isSoftware(id)) << link.name;
      wchar_t entry[128];
      std::wcsncpy(entry, id.c_str(), 127);
      entry[127] = L'\0';
      const int before = openFdCount();
      EXPECT_EQ(readPermanentMac(entry, entry, 128), 0) << link.name;
      EXPECT_EQ(std::wstring(entry), id);
      EXPECT_EQ(openFdCount(), before);
      SetLastError(0);
      EXPECT_EQ(CreateFileW(interfacePath(id).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr),
                INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
      ++software;
    }
    EXPECT_GE(software, 4);  // lo, the veth pair, the tap
    // The query's own condition drops them as Windows drops its software
    // adapters; what is left counts nothing either.
    DevicePropertyBuffer entries[8];
    testing_support::StdoutCapture capture;
    EXPECT_EQ(queryWmiProperty(WmiQueryKind::NetworkAdapterPermanentMac, nullptr, 0), 0);
    EXPECT_EQ(queryWmiProperty(WmiQueryKind::NetworkAdapterPermanentMac, entries, 8), 0);
    EXPECT_EQ(capture.take(), "s6\ns6\n");
  });
}

TEST(PermanentMacLinks, BusBackedLinksAnswerWhatEthtoolShows) {
  bool listed = false;
  int checked = 0;
  std::vector<std::wstring> reported;  // the addresses the query row must give, in order
  for (const standin::NetLink& link : standin::listNetLinks(&listed)) {
    standin::SourceReads reads;
    const std::wstring id = standin::pnpDeviceId(link, &reads);
    ASSERT_EQ(reads.error(), 0) << link.name;
    if (isSoftware(id)) continue;
    // "Permanent address: 02:fc:00:00:00:01", or "not set" for all zeros.
    const std::string shown = command("ethtool -P " + link.name + " 2>/dev/null");
    const size_t colon = shown.find(": ");
    if (colon == std::string::npos) continue;
    std::wstring expected;
    for (char c : shown.substr(colon + 2)) {
      if (std::isxdigit(static_cast<unsigned char>(c))) {
        expected.push_back(static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c))));
      }
    }
    wchar_t entry[128];
    std::wcsncpy(entry, id.c_str(), 127);
    entry[127] = L'\0';
    const bool notSet = expected.find_first_not_of(L'0') == std::wstring::npos ||
                        shown.find("not set") != std::string::npos;
    if (notSet) {
      EXPECT_EQ(readPermanentMac(entry, entry, 128), 0) << link.name;
    } else {
      EXPECT_NE(readPermanentMac(entry, entry, 128), 0) << link.name;
      EXPECT_EQ(std::wstring(entry), expected) << link.name;
      if (link.addressLength == 6) reported.push_back(expected);
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no bus-backed network link on this machine";
  // Row 0 counts exactly the bus-backed adapters (with a six-byte address, so
  // that the query's MACAddress condition holds) whose driver reports one.
  DevicePropertyBuffer entries[16];
  testing_support::StdoutCapture capture;
  const int32_t counted = queryWmiProperty(WmiQueryKind::NetworkAdapterPermanentMac, entries, 16);
  capture.take();
  ASSERT_EQ(counted, static_cast<int32_t>(reported.size()));
  for (int32_t i = 0; i < counted; ++i) EXPECT_EQ(std::wstring(entries[i].text), reported[i]) << i;
}

}  // namespace
}  // namespace nuxo
