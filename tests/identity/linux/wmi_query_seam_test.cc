// queryWmiProperty and getSystemUuid over WMI answers that no real machine
// gives on demand: failures at each step, chosen result objects, and the
// calls made, in order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "identity/disk_serial.h"
#include "identity/stdout_capture.h"
#include "identity/system_uuid.h"
#include "identity/wmi_query.h"
#include "platform/linux/devio_seams.h"
#include "platform/linux/wmi_seams.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using standin::seams::WmiFaults;
using standin::seams::WmiObject;
using standin::seams::WmiPropertyValue;
using testing_support::StdoutCapture;
using Kind = WmiPropertyValue::Kind;

WmiObject withText(const wchar_t* property, std::wstring text) {
  return {{property, WmiPropertyValue::ofText(std::move(text))}};
}

WmiFaults scripted(std::vector<WmiObject> objects) {
  WmiFaults faults;
  faults.scripted = true;
  faults.objects = std::move(objects);
  return faults;
}

WmiFaults threeUuids() {
  return scripted({withText(L"UUID", L"first"), withText(L"UUID", L"second"),
                   withText(L"UUID", L"third")});
}

// Standard output sent to a file, readable at any moment.
class RedirectedStdout {
 public:
  RedirectedStdout() : file_(std::tmpfile()) {
    flush();
    saved_ = dup(1);
    dup2(fileno(file_), 1);
  }
  ~RedirectedStdout() {
    flush();
    dup2(saved_, 1);
    close(saved_);
    std::fclose(file_);
  }
  std::string soFar() {
    flush();
    std::string text;
    char buffer[256];
    ssize_t n;
    for (off_t at = 0; (n = pread(fileno(file_), buffer, sizeof(buffer), at)) > 0; at += n) {
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

 private:
  static void flush() {
    std::cout.flush();
    std::fflush(stdout);
  }
  std::FILE* file_;
  int saved_ = -1;
};

class WmiSeams : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::seams::clearWmiFaults();
    standin::seams::setWmiEventObserver([this](const std::string& event) {
      events_.push_back(event);
      if (output_ != nullptr) outputAt_.push_back(output_->soFar());
    });
  }

  void TearDown() override {
    standin::seams::setWmiEventObserver(nullptr);
    standin::seams::clearWmiFaults();
    EXPECT_EQ(standin::seams::liveComObjects(), 0) << "an interface was not released";
    EXPECT_EQ(standin::seams::comInitDepth(), 0) << "COM left initialised";
  }

  // Runs the query with output going to a file; answers the query's result.
  int32_t run(WmiQueryKind kind, DevicePropertyBuffer* entries, int32_t capacity) {
    events_.clear();
    outputAt_.clear();
    RedirectedStdout output;
    output_ = &output;
    const int32_t result = queryWmiProperty(kind, entries, capacity);
    output_ = nullptr;
    output_text_ = output.soFar();
    return result;
  }

  int count(const std::string& event) const {
    int n = 0;
    for (const std::string& e : events_) n += e == event;
    return n;
  }

  // What standard output held when the last `event` was made.
  std::string outputAt(const std::string& event) const {
    for (size_t i = events_.size(); i-- > 0;) {
      if (events_[i] == event) return outputAt_[i];
    }
    return "(no " + event + ")";
  }

  std::vector<std::string> events_;
  std::vector<std::string> outputAt_;
  std::string output_text_;
  RedirectedStdout* output_ = nullptr;
};

const std::vector<std::string> kSetUp = {"CoInitializeEx", "CoCreateInstance", "ConnectServer",
                                         "CoSetProxyBlanket", "ExecQuery"};

std::vector<std::string> setUpThen(std::vector<std::string> rest) {
  std::vector<std::string> all = kSetUp;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

TEST_F(WmiSeams, EachFailureReleasesInOrderAndWritesItsLine) {
  struct Case {
    const char* what;
    WmiFaults faults;
    int32_t result;
    std::string output;
    std::vector<std::string> events;
    std::string outputAtUninit;  // lines written before COM was uninitialised
  };
  auto fault = [](HRESULT WmiFaults::*field, HRESULT code) {
    WmiFaults f = threeUuids();
    f.*field = code;
    return f;
  };
  WmiFaults fetchFails = threeUuids();
  fetchFails.fetchFailsAfter = 2;

  const Case cases[] = {
      {"locator", fault(&WmiFaults::createLocator, REGDB_E_CLASSNOTREG), -2, "s3\n",
       {"CoInitializeEx", "CoCreateInstance", "CoUninitialize"}, "s3\n"},
      {"connection, invalid namespace", fault(&WmiFaults::connect, WBEM_E_INVALID_NAMESPACE), -2,
       "s4-2147217394\n",
       {"CoInitializeEx", "CoCreateInstance", "ConnectServer", "Release locator", "CoUninitialize"},
       ""},
      {"connection, access denied", fault(&WmiFaults::connect, E_ACCESSDENIED), -2,
       "s4-2147024891\n",
       {"CoInitializeEx", "CoCreateInstance", "ConnectServer", "Release locator", "CoUninitialize"},
       ""},
      {"proxy security", fault(&WmiFaults::proxyBlanket, E_ACCESSDENIED), -2, "s5\n",
       {"CoInitializeEx", "CoCreateInstance", "ConnectServer", "CoSetProxyBlanket",
        "Release services", "Release locator", "CoUninitialize"},
       ""},
      {"query", fault(&WmiFaults::query, WBEM_E_INVALID_QUERY), -3, "",
       setUpThen({"Release services", "Release locator", "CoUninitialize"}), ""},
      {"third fetch", fetchFails, -3, "",
       setUpThen({"Next", "Get UUID", "Release object", "Next", "Get UUID", "Release object", "Next",
                  "Release enumerator", "Release services", "Release locator", "CoUninitialize"}),
       ""},
      {"none: the enumeration ends", threeUuids(), 3, "s6\n",
       setUpThen({"Next", "Get UUID", "Release object", "Next", "Get UUID", "Release object", "Next",
                  "Get UUID", "Release object", "Next", "Release enumerator", "Release services",
                  "Release locator", "CoUninitialize"}),
       ""},
  };
  for (const Case& c : cases) {
    standin::seams::setWmiFaults(c.faults);
    DevicePropertyBuffer entries[10] = {};
    EXPECT_EQ(run(WmiQueryKind::SystemUuid, entries, 10), c.result) << c.what;
    EXPECT_EQ(output_text_, c.output) << c.what;
    EXPECT_EQ(events_, c.events) << c.what;
    EXPECT_EQ(outputAt("CoUninitialize"), c.outputAtUninit) << c.what;
    EXPECT_EQ(standin::seams::liveComObjects(), 0) << c.what;
    if (c.faults.fetchFailsAfter == 2) {
      // Entries written before the failed fetch stay written.
      EXPECT_EQ(std::wstring(entries[0].text), L"first");
      EXPECT_EQ(std::wstring(entries[1].text), L"second");
    }
  }
}

TEST_F(WmiSeams, MultithreadedThreadIsNotUninitialised) {
  std::thread([this] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    DevicePropertyBuffer entries[1];
    EXPECT_EQ(run(WmiQueryKind::SystemUuid, entries, 1), -2);
    EXPECT_EQ(output_text_, "s1\n");
    EXPECT_EQ(events_, std::vector<std::string>{"CoInitializeEx"});
    EXPECT_EQ(standin::seams::comInitDepth(), 1);
    CoUninitialize();
  }).join();
}

TEST_F(WmiSeams, KindOutOfRangeMakesNoCall) {
  standin::seams::setWmiFaults(threeUuids());
  for (int32_t k : {-1, 7}) {
    DevicePropertyBuffer entries[1];
    EXPECT_EQ(run(static_cast<WmiQueryKind>(k), entries, 1), -1);
    EXPECT_TRUE(events_.empty()) << k;
    EXPECT_EQ(output_text_, "");
  }
}

TEST_F(WmiSeams, FullArrayStopsBeforeTheNextFetch) {
  standin::seams::setWmiFaults(threeUuids());
  DevicePropertyBuffer entries[3] = {};
  EXPECT_EQ(run(WmiQueryKind::SystemUuid, entries, 2), 2);
  EXPECT_EQ(count("Next"), 2);
  EXPECT_EQ(std::wstring(entries[1].text), L"second");
  EXPECT_EQ(entries[2].text[0], L'\0') << "wrote beyond the capacity";
  EXPECT_EQ(output_text_, "s6\n");

  for (int32_t capacity : {0, -5}) {
    EXPECT_EQ(run(WmiQueryKind::SystemUuid, entries, capacity), 0) << capacity;
    EXPECT_EQ(count("ExecQuery"), 1) << capacity;
    EXPECT_EQ(count("Next"), 0) << capacity;
    EXPECT_EQ(output_text_, "s6\n");
  }
}

TEST_F(WmiSeams, WithoutArrayEveryObjectCountsAndNothingIsRead) {
  standin::seams::setWmiFaults(threeUuids());
  EXPECT_EQ(run(WmiQueryKind::SystemUuid, nullptr, 1), 3);
  EXPECT_EQ(count("Get UUID"), 0);
  EXPECT_EQ(output_text_, "s6\n");
}

TEST_F(WmiSeams, FailedCleanUpIsNotCountedAndItsEntryIsReused) {
  // No adapter here has the first three device identifiers, so no permanent
  // address can be read for them; the scripted driver answers for the last.
  const wchar_t* const noDevice[] = {L"PCI\\VEN_0000&DEV_0000\\1", L"PCI\\VEN_0000&DEV_0000\\2",
                                     L"PCI\\VEN_0000&DEV_0000\\3"};
  const wchar_t kDriver[] = L"PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02\\3&267A616A&0&18";
  struct Case {
    const char* what;
    std::vector<std::wstring> ids;
    int32_t result;
    int fetches;
    std::wstring entry0;  // the text entry 0 holds afterwards
    std::wstring entry1;
  };
  const Case cases[] = {
      {"every clean-up fails", {noDevice[0], noDevice[1], noDevice[2]}, 0, 4, noDevice[2], L""},
      {"the first fails, the second succeeds", {noDevice[0], kDriver}, 1, 3, L"001A2B3C4D5E", L""},
  };
  for (const Case& c : cases) {
    std::vector<WmiObject> objects;
    for (const std::wstring& id : c.ids) objects.push_back(withText(L"PNPDeviceID", id));
    standin::seams::setWmiFaults(scripted(objects));
    standin::seams::ScriptedDriver driver;
    driver.deviceId = kDriver;
    driver.answer = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    standin::seams::setScriptedDriver(driver);
    DevicePropertyBuffer entries[2] = {};
    EXPECT_EQ(run(WmiQueryKind::NetworkAdapterPermanentMac, entries, 2), c.result) << c.what;
    EXPECT_EQ(count("Next"), c.fetches) << c.what << ": every object is fetched until the end";
    EXPECT_EQ(std::wstring(entries[0].text), c.entry0) << c.what;
    EXPECT_EQ(std::wstring(entries[1].text), c.entry1) << c.what;
    // Counting alone reads no identifier: every object counts.
    EXPECT_EQ(run(WmiQueryKind::NetworkAdapterPermanentMac, nullptr, 0),
              static_cast<int32_t>(c.ids.size()))
        << c.what;
    standin::seams::setScriptedDriver(std::nullopt);
  }
}

TEST_F(WmiSeams, ValueWithoutTextIsNeverReadAndNotCounted) {
  standin::seams::setWmiFaults(scripted({
      {{L"UUID", WmiPropertyValue::of(Kind::Null)}},
      {{L"UUID", WmiPropertyValue::of(Kind::Empty)}},
      {{L"UUID", WmiPropertyValue::of(Kind::ReadFails)}},
      {{L"Name", WmiPropertyValue::ofText(L"no UUID at all")}},
      withText(L"UUID", L"A B"),
  }));
  DevicePropertyBuffer entries[2];
  entries[0].text[0] = L'#';
  entries[0].text[1] = L'\0';
  EXPECT_EQ(run(WmiQueryKind::SystemUuid, entries, 2), 1);
  EXPECT_EQ(std::wstring(entries[0].text), L"AB");
}

TEST_F(WmiSeams, QueryWithoutEnumeratorOrObjectsCountsNothing) {
  WmiFaults none = threeUuids();
  none.queryGivesNoEnumerator = true;
  for (const WmiFaults& faults : {none, scripted({})}) {
    standin::seams::setWmiFaults(faults);
    DevicePropertyBuffer entries[1];
    entries[0].text[0] = L'#';
    EXPECT_EQ(run(WmiQueryKind::SystemUuid, entries, 1), 0);
    EXPECT_EQ(entries[0].text[0], L'#');
    EXPECT_EQ(output_text_, "s6\n");
  }
}

TEST_F(WmiSeams, EachRowCleansItsText) {
  const std::wstring x127(127, L'x');
  const std::wstring x130(130, L'x');
  struct Case {
    WmiQueryKind kind;
    const wchar_t* property;
    std::wstring text;
    std::wstring expected;
  };
  const Case cases[] = {
      {WmiQueryKind::BaseBoardSerial, L"SerialNumber", L"  AB C  ", L"ABC"},
      {WmiQueryKind::ProcessorId, L"ProcessorId", L"  AB C  ", L"ABC"},
      {WmiQueryKind::SystemUuid, L"UUID", L"  AB C  ", L"ABC"},
      {WmiQueryKind::BaseBoardProduct, L"Product", L"  AB C  ", L"ABC"},
      {WmiQueryKind::SystemUuid, L"UUID", L"     ", L""},
      {WmiQueryKind::SystemUuid, L"UUID", L"A\tB:C D", L"A\tB:CD"},
      {WmiQueryKind::NetworkAdapterMac, L"MACAddress", L"00:1A:2B:3C:4D:5E", L"001A2B3C4D5E"},
      {WmiQueryKind::NetworkAdapterMac, L"MACAddress", L"00 1A:2B", L"00 1A2B"},
      {WmiQueryKind::SystemUuid, L"UUID", x127, x127},
      {WmiQueryKind::SystemUuid, L"UUID", x127 + L"y", x127},
      {WmiQueryKind::SystemUuid, L"UUID", x130, x127},
      // Cut to 127 units first, then cleaned.
      {WmiQueryKind::SystemUuid, L"UUID", L" " + x130, std::wstring(126, L'x')},
      {WmiQueryKind::SystemUuid, L"UUID", std::wstring(L"AB\0CD", 5), L"AB"},
  };
  for (const Case& c : cases) {
    standin::seams::setWmiFaults(scripted({withText(c.property, c.text)}));
    DevicePropertyBuffer entries[1];
    EXPECT_EQ(run(c.kind, entries, 1), 1) << static_cast<int>(c.kind);
    EXPECT_EQ(std::wstring(entries[0].text), c.expected) << static_cast<int>(c.kind);
  }
}

TEST_F(WmiSeams, DiskSerialGoesThroughItsNormalisation) {
  const std::wstring serial = L" 3132333435363738393031323334353637383930 ";
  wchar_t expected[kDevicePropertyChars] = {};
  serial.copy(expected, serial.size());
  normalizeDiskSerial(expected, kDevicePropertyChars);

  standin::seams::setWmiFaults(scripted({withText(L"SerialNumber", serial)}));
  DevicePropertyBuffer entries[1];
  EXPECT_EQ(run(WmiQueryKind::DiskSerial, entries, 1), 1);
  EXPECT_EQ(std::wstring(entries[0].text), std::wstring(expected));
}

TEST_F(WmiSeams, SystemUuidAnswers) {
  const std::wstring uuid = L"3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4";
  std::vector<WmiObject> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(withText(L"UUID", L"U" + std::to_wstring(i)));
  WmiFaults queryFails = threeUuids();
  queryFails.query = WBEM_E_INVALID_QUERY;
  WmiFaults connectFails = threeUuids();
  connectFails.connect = WBEM_E_INVALID_NAMESPACE;
  WmiFaults fetchFails = threeUuids();
  fetchFails.fetchFailsAfter = 1;

  struct Case {
    const char* what;
    WmiFaults faults;
    std::string output;
    std::wstring answer;
  };
  const Case cases[] = {
      {"one UUID", scripted({withText(L"UUID", uuid)}), "s6\n1\n", uuid},
      {"spaces removed", scripted({withText(L"UUID", L" 3D1219C7 - C4C5 ")}), "s6\n1\n", L"3D1219C7-C4C5"},
      {"cut to 64", scripted({withText(L"UUID", std::wstring(100, L'u'))}), "s6\n1\n",
       std::wstring(64, L'u')},
      {"twelve objects", scripted(twelve), "s6\n10\n", L"U0"},
      {"no object", scripted({}), "s6\n0\n", L""},
      {"query fails", queryFails, "-3\n", L"11111"},
      {"fetch fails", fetchFails, "-3\n", L"11111"},
      {"connection fails", connectFails, "s4-2147217394\n-2\n", L"11111"},
  };
  for (const Case& c : cases) {
    standin::seams::setWmiFaults(c.faults);
    StdoutCapture out;
    EXPECT_EQ(getSystemUuid(), c.answer) << c.what;
    EXPECT_EQ(out.take(), c.output) << c.what;
  }
}

}  // namespace
}  // namespace nuxo
