#include "identity/system_uuid.h"

#include <cstdio>

#include "identity/diagnostics.h"
#include "identity/wmi_query.h"

namespace nuxo {

namespace {
constexpr int32_t kResultEntries = 10;
constexpr size_t kUuidChars = 64;
}  // namespace

std::wstring getSystemUuid() {
  DevicePropertyBuffer results[kResultEntries];
  const int32_t code = queryWmiProperty(WmiQueryKind::SystemUuid, results, kResultEntries);
  char line[16];
  std::snprintf(line, sizeof(line), "%d", static_cast<int>(code));
  writeLine(line);
  if (code < 0) return L"11111";
  // With no result entry 0 was never written, and is not read.
  if (code == 0) return std::wstring();
  const wchar_t* text = results[0].text;
  size_t length = 0;
  while (length < kUuidChars && text[length] != L'\0') ++length;
  return std::wstring(text, length);
}

}  // namespace nuxo
