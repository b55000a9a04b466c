// The exact values that the WMI query, the permanent-address request and
// the wmic reader hand to Windows. The stand-in answers many values that Windows would refuse or
// treat otherwise (other query flags, any proxy security, any time-out, any
// access or share mode), so its record of the arguments it received is the
// only place on Linux where a wrong value shows. Expected values are written
// out as numbers and texts rather than the headers' names, so that a wrong
// constant in a header is caught as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "identity/permanent_mac.h"
#include "identity/stdout_capture.h"
#include "identity/wmi_query.h"
#include "identity/wmic_tool.h"
#include "platform/linux/devio_seams.h"
#include "platform/linux/process_seams.h"
#include "platform/linux/wmi_seams.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using standin::seams::DeviceCallArguments;
using standin::seams::ScriptedDriver;
using standin::seams::WmiCallArguments;
using standin::seams::WmiFaults;
using standin::seams::WmiPropertyValue;
using testing_support::StdoutCapture;

const wchar_t kAdapterId[] = L"PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02\\3&267A616A&0&18";
const wchar_t kAdapterPath[] =
    L"\\\\.\\PCI#VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02#3&267A616A&0&18"
    L"#{ad498944-762f-11d0-8dcb-00c04fc3358c}";

std::string guidText(const GUID& guid) {
  char text[40];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                guid.Data4[6], guid.Data4[7]);
  return text;
}

class PlatformCallArguments : public ::testing::Test {
 protected:
  void SetUp() override { forgetEverything(); }
  void TearDown() override { forgetEverything(); }

  static void forgetEverything() {
    standin::seams::clearWmiFaults();
    standin::seams::setScriptedDriver(std::nullopt);
    standin::seams::clearWmiCallArguments();
    standin::seams::clearDeviceCallArguments();
  }

  // Every query answers one object holding `property` as `text`.
  static void answerOneObject(const wchar_t* property, const wchar_t* text) {
    WmiFaults faults;
    faults.scripted = true;
    faults.objects = {{{property, WmiPropertyValue::ofText(text)}}};
    standin::seams::setWmiFaults(faults);
  }

  static void scriptDriver(std::vector<unsigned char> answer) {
    ScriptedDriver driver;
    driver.deviceId = kAdapterId;
    driver.answer = std::move(answer);
    standin::seams::setScriptedDriver(driver);
  }

  static int32_t query(WmiQueryKind kind, DevicePropertyBuffer* entries, int32_t capacity) {
    StdoutCapture quiet;
    return queryWmiProperty(kind, entries, capacity);
  }
};

// The values of the calls before the query, and of each fetch: the same for
// every row.
void expectSetUpAndFetchValues(const WmiCallArguments& calls) {
  ASSERT_TRUE(calls.initialize.has_value());
  EXPECT_TRUE(calls.initialize->reservedNull);
  EXPECT_EQ(calls.initialize->coInit, 2u);

  ASSERT_TRUE(calls.createInstance.has_value());
  EXPECT_EQ(guidText(calls.createInstance->clsid), "{4590F811-1D3A-11D0-891F-00AA004B2E24}");
  EXPECT_TRUE(calls.createInstance->outerNull);
  EXPECT_EQ(calls.createInstance->context, 1u);
  EXPECT_EQ(guidText(calls.createInstance->iid), "{DC12A687-737F-11CF-884D-00AA004B2E24}");

  ASSERT_TRUE(calls.connect.has_value());
  // Exactly this spelling: the stand-in itself compares without regard to case.
  EXPECT_EQ(calls.connect->networkResource, L"ROOT\\CimV2");
  EXPECT_TRUE(calls.connect->userNull);
  EXPECT_TRUE(calls.connect->passwordNull);
  EXPECT_TRUE(calls.connect->localeNull);
  EXPECT_EQ(calls.connect->securityFlags, 0);
  EXPECT_TRUE(calls.connect->authorityNull);
  EXPECT_TRUE(calls.connect->contextNull);

  ASSERT_TRUE(calls.proxyBlanket.has_value());
  EXPECT_EQ(calls.proxyBlanket->authnService, 10u);
  EXPECT_EQ(calls.proxyBlanket->authzService, 0u);
  EXPECT_TRUE(calls.proxyBlanket->serverPrincipalNull);
  EXPECT_EQ(calls.proxyBlanket->authnLevel, 3u);
  EXPECT_EQ(calls.proxyBlanket->impersonationLevel, 3u);
  EXPECT_TRUE(calls.proxyBlanket->authIdentityNull);
  EXPECT_EQ(calls.proxyBlanket->capabilities, 0u);

  ASSERT_TRUE(calls.query.has_value());
  EXPECT_EQ(calls.query->language, L"WQL");
  EXPECT_EQ(static_cast<uint32_t>(calls.query->flags), 0x30u);
  EXPECT_TRUE(calls.query->contextNull);

  ASSERT_TRUE(calls.fetch.has_value());
  EXPECT_EQ(static_cast<uint32_t>(calls.fetch->timeout), 0xFFFFFFFFu);
  EXPECT_EQ(calls.fetch->count, 1u);
}

void expectPropertyRead(const WmiCallArguments& calls, const wchar_t* name) {
  ASSERT_TRUE(calls.read.has_value());
  EXPECT_EQ(calls.read->name, name);
  EXPECT_EQ(calls.read->flags, 0);
  EXPECT_TRUE(calls.read->typeNull);
  EXPECT_TRUE(calls.read->flavorNull);
}

TEST_F(PlatformCallArguments, SystemUuidQueryPassesTheExactValuesAtEveryStep) {
  answerOneObject(L"UUID", L"4C4C4544-0042-3510-8052-B4C04F4E4B32");
  DevicePropertyBuffer entries[2];
  ASSERT_EQ(query(WmiQueryKind::SystemUuid, entries, 2), 1);

  const WmiCallArguments calls = standin::seams::lastWmiCallArguments();
  expectSetUpAndFetchValues(calls);
  ASSERT_TRUE(calls.query.has_value());
  EXPECT_EQ(calls.query->query, L"SELECT * FROM Win32_ComputerSystemProduct WHERE (UUID IS NOT NULL)");
  expectPropertyRead(calls, L"UUID");
}

// Each row sends its own query text and reads its own property, with the
// rest of the values unchanged.
TEST_F(PlatformCallArguments, EachRowSendsItsOwnQueryAndPropertyName) {
  struct Row {
    WmiQueryKind kind;
    const wchar_t* query;
    const wchar_t* property;
  } rows[] = {
      {WmiQueryKind::DiskSerial,
       L"SELECT * FROM Win32_DiskDrive WHERE (SerialNumber IS NOT NULL) AND (MediaType LIKE 'Fixed "
       L"hard disk%')",
       L"SerialNumber"},
      {WmiQueryKind::BaseBoardProduct, L"SELECT * FROM Win32_BaseBoard WHERE (Product IS NOT NULL)",
       L"Product"},
      {WmiQueryKind::NetworkAdapterMac,
       L"SELECT * FROM Win32_NetworkAdapter WHERE (MACAddress IS NOT NULL) AND (NOT (PNPDeviceID "
       L"LIKE 'ROOT%'))",
       L"MACAddress"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.kind));
    standin::seams::clearWmiCallArguments();
    answerOneObject(row.property, L"ABC");
    DevicePropertyBuffer entries[1];
    ASSERT_EQ(query(row.kind, entries, 1), 1);

    const WmiCallArguments calls = standin::seams::lastWmiCallArguments();
    expectSetUpAndFetchValues(calls);
    ASSERT_TRUE(calls.query.has_value());
    EXPECT_EQ(calls.query->query, row.query);
    expectPropertyRead(calls, row.property);
  }
}

void expectPermanentAddressRequest(const DeviceCallArguments& calls) {
  ASSERT_TRUE(calls.open.has_value());
  EXPECT_EQ(calls.open->path, kAdapterPath);
  EXPECT_EQ(calls.open->desiredAccess, 0u);
  EXPECT_EQ(calls.open->shareMode, 3u);
  EXPECT_TRUE(calls.open->securityAttributesNull);
  EXPECT_EQ(calls.open->creationDisposition, 3u);
  EXPECT_EQ(calls.open->flagsAndAttributes, 0u);
  EXPECT_TRUE(calls.open->templateNull);

  ASSERT_TRUE(calls.request.has_value());
  EXPECT_EQ(calls.request->handle, calls.open->handle);
  EXPECT_EQ(calls.request->controlCode, 0x170002u);
  ASSERT_TRUE(calls.request->inputOid.has_value());
  EXPECT_EQ(*calls.request->inputOid, 0x01010101u);
  EXPECT_EQ(calls.request->inputSize, 4u);
  EXPECT_FALSE(calls.request->outputNull);
  EXPECT_EQ(calls.request->outputSize, 8u);
  EXPECT_FALSE(calls.request->bytesReturnedNull);
  EXPECT_TRUE(calls.request->overlappedNull);
}

TEST_F(PlatformCallArguments, PermanentAddressRequestPassesTheExactValues) {
  scriptDriver({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E});
  wchar_t entry[128];
  std::wcscpy(entry, kAdapterId);
  ASSERT_NE(readPermanentMac(entry, entry, 128), 0);
  EXPECT_EQ(std::wstring(entry), L"001A2B3C4D5E");
  expectPermanentAddressRequest(standin::seams::lastDeviceCallArguments());
}

// The permanent-address row hands the adapter's identifier, as WMI gave it,
// on to the driver request.
TEST_F(PlatformCallArguments, PermanentAddressRowAsksTheDriverOfTheAdapterWmiNamed) {
  answerOneObject(L"PNPDeviceID", kAdapterId);
  scriptDriver({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70});
  DevicePropertyBuffer entries[1];
  ASSERT_EQ(query(WmiQueryKind::NetworkAdapterPermanentMac, entries, 1), 1);
  EXPECT_EQ(std::wstring(entries[0].text), L"001A2B3C4D5E6F70");

  const WmiCallArguments calls = standin::seams::lastWmiCallArguments();
  expectSetUpAndFetchValues(calls);
  ASSERT_TRUE(calls.query.has_value());
  EXPECT_EQ(calls.query->query,
            L"SELECT * FROM Win32_NetworkAdapter WHERE (MACAddress IS NOT NULL) AND (NOT "
            L"(PNPDeviceID LIKE 'ROOT%'))");
  expectPropertyRead(calls, L"PNPDeviceID");
  expectPermanentAddressRequest(standin::seams::lastDeviceCallArguments());
}

// The wmic reader's calls in their order. Right after the pipe is made,
// before the child starts, its read end loses its inherit flag: the child
// gets the write end alone.
class WmicReaderCalls : public testing_support::WmicTool {};

TEST_F(WmicReaderCalls, ReadEndLosesItsInheritFlagBeforeTheChildStarts) {
  useCase("header");
  standin::seams::startProcessCallRecord();
  const testing_support::WmicRun r = run();
  const std::vector<standin::seams::ProcessCall> calls = standin::seams::stopProcessCallRecord();
  EXPECT_EQ(r.answer, 1);

  // The number of peeks while the reader waits for output depends on the
  // child's speed: they count as one.
  std::vector<std::string> names;
  for (const standin::seams::ProcessCall& call : calls) {
    if (call.name == "PeekNamedPipe" && !names.empty() && names.back() == call.name) continue;
    names.push_back(call.name);
  }
  const std::vector<std::string> expected = {
      "CreatePipe",  "SetHandleInformation", "GetStartupInfoW", "CreateProcessW",
      "CloseHandle", "WaitForSingleObject",  "PeekNamedPipe",   "ReadFile",
      "CloseHandle", "CloseHandle",          "CloseHandle"};
  ASSERT_EQ(names, expected);
  EXPECT_EQ(calls[1].handle, calls[0].handle) << "not the read end";
  EXPECT_EQ(calls[1].mask, 1u);
  EXPECT_EQ(calls[1].flags, 0u);
}

}  // namespace
}  // namespace nuxo
