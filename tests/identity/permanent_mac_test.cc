// readPermanentMac and its device path, on the platform as it is: Windows
// (Wine, where no network driver can be opened) or Linux.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "identity/permanent_mac.h"
#include "identity/wmi_query.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

// Wine's ntdll exports its version; Windows' own does not.
bool underWine() {
#if defined(_WIN32)
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

const std::wstring kSuffix = L"#{ad498944-762f-11d0-8dcb-00c04fc3358c}";

std::wstring pathOf(const wchar_t* deviceId) {
  wchar_t path[kDevicePathCapacity];
  deviceInterfacePath(deviceId, path);
  return path;
}

TEST(PermanentMacPath, IsTheDeviceNamespaceThenTheIdWithNumberSignsThenTheLanClass) {
  EXPECT_EQ(pathOf(L"PCI\\A\\B"), L"\\\\.\\PCI#A#B" + kSuffix);
  EXPECT_EQ(pathOf(L"PCI\\VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02\\3&267A616A&0&18"),
            L"\\\\.\\PCI#VEN_8086&DEV_100E&SUBSYS_001E8086&REV_02#3&267A616A&0&18" + kSuffix);
  // Backslashes in a row each become a number sign; an empty id leaves the
  // prefix and the suffix.
  EXPECT_EQ(pathOf(L"\\\\x\\"), L"\\\\.\\##x#" + kSuffix);
  EXPECT_EQ(pathOf(L""), L"\\\\.\\" + kSuffix);
  EXPECT_EQ(pathOf(nullptr), L"\\\\.\\" + kSuffix);
}

TEST(PermanentMacPath, LongIdIsCutAtTheBufferAndTheSuffixDropped) {
  // 127 characters, the most a property buffer holds, still fit whole.
  const std::wstring longest(127, L'\\');
  EXPECT_EQ(pathOf(longest.c_str()), L"\\\\.\\" + std::wstring(127, L'#') + kSuffix);
  const std::wstring tooLong(300, L'\\');
  const std::wstring path = pathOf(tooLong.c_str());
  EXPECT_EQ(path, L"\\\\.\\" + std::wstring(255, L'#'));
}

TEST(PermanentMac, DeviceThatCannotBeOpenedLeavesTheIdInPlace) {
  // The caller's own buffer is identifier and destination at once.
  wchar_t buffer[128];
  const wchar_t id[] = L"PCI\\VEN_FFFF&DEV_FFFF&SUBSYS_00000000&REV_00\\NO&SUCH&0&00";
  std::wcscpy(buffer, id);
  buffer[127] = L'\0';
  EXPECT_EQ(readPermanentMac(buffer, buffer, 128), 0);
  EXPECT_EQ(std::wstring(buffer), id);
}

TEST(PermanentMac, NullArgumentsAnswerZero) {
  wchar_t buffer[128] = L"kept";
  EXPECT_EQ(readPermanentMac(nullptr, buffer, 128), 0);
  EXPECT_EQ(readPermanentMac(L"PCI\\A\\B", nullptr, 128), 0);
  EXPECT_EQ(std::wstring(buffer), L"kept");
}

TEST(PermanentMac, QueryRowCountsOnlyAdaptersWhoseDriverAnswers) {
  DevicePropertyBuffer entries[8];
  ::testing::internal::CaptureStdout();
  const int32_t objects = queryWmiProperty(WmiQueryKind::NetworkAdapterPermanentMac, nullptr, 0);
  const int32_t counted = queryWmiProperty(WmiQueryKind::NetworkAdapterPermanentMac, entries, 8);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "s6\ns6\n");
  ASSERT_GE(objects, 0);
  ASSERT_GE(counted, 0);
  // Adapters whose driver gives no address are listed but not counted.
  EXPECT_LE(counted, objects);
  // Under Wine no network driver can be opened, so none counts (on Linux the
  // count is pinned against ethtool by the Linux tests).
  if (underWine()) {
    EXPECT_EQ(counted, 0) << "of " << objects << " adapters";
  }
  for (int32_t i = 0; i < counted; ++i) {
    const std::wstring text = entries[i].text;
    EXPECT_TRUE(text.size() == 12 || text.size() == 16) << i;
    EXPECT_EQ(text.find_first_not_of(L"0123456789ABCDEF"), std::wstring::npos) << i;
  }
}

}  // namespace
}  // namespace nuxo
