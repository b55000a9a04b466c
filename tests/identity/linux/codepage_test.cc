// The stand-in's code-page calls where the Linux build alone can be pinned:
// ill-formed UTF-8 by the Unicode Standard's maximal-subpart rule, and the
// arguments Windows documents as invalid for UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "identity/text_conversion.h"
#include "identity/text_hex.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using testing_support::hex;

TEST(StandInCodePage, IllFormedUtf8OneReplacementPerMaximalSubpart) {
  struct Case {
    const char* what;
    std::string bytes;
    std::wstring expected;
  } cases[] = {
      {"E0 needs A0..BF next", "a\xE0\x80\xAF" "b", L"a\xFFFD\xFFFD\xFFFD" L"b"},
      {"ED would be a surrogate", "a\xED\xA0\x80" "b", L"a\xFFFD\xFFFD\xFFFD" L"b"},
      {"F4 90 is above U+10FFFF", "a\xF4\x90\x80\x80" "b", L"a\xFFFD\xFFFD\xFFFD\xFFFD" L"b"},
      {"F0 needs 90..BF next", "\xF0\x8F\xBF\xBF", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"valid prefix then a bad byte", "\xF0\x9F\x98" "A", L"\xFFFD" L"A"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD\xFFFD"},
      {"largest code point", "\xF4\x8F\xBF\xBF", L"\xDBFF\xDFFF"},
      {"BOM kept", "\xEF\xBB\xBF", L"\xFEFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(utf8ToWide(c.bytes)), hex(c.expected)) << c.what;
}

TEST(StandInCodePage, WideUnitsOutsideSixteenBitsAreReplaced) {
  // A Linux wchar_t can hold more than a UTF-16 unit; such a value is no
  // character of the text.
  const std::wstring wide = {L'a', static_cast<wchar_t>(0x1F600), L'b'};
  EXPECT_EQ(wideToUtf8(wide), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(wideToAcp(wide), "a?b");
}

TEST(StandInCodePage, DefaultCharacterArguments) {
  BOOL used = 7;
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\x4E2D", -1, out, 8, "#", &used), 3);
  EXPECT_EQ(std::string(out), "a#");
  EXPECT_EQ(used, TRUE);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ab", -1, out, 8, nullptr, &used), 3);
  EXPECT_EQ(used, FALSE);
  // Windows refuses them for UTF-8.
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ab", -1, out, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"ab", -1, out, 8, "#", nullptr), 0);
}

TEST(StandInCodePage, TooSmallDestinationIsNotWritten) {
  char out[3] = {'#', '#', '#'};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", -1, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(std::string(out, 3), "###");
  EXPECT_EQ(GetACP(), 1252u);
}

}  // namespace
}  // namespace nuxo
