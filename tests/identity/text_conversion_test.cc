// The four conversions, and the platform calls they rely on, on Windows
// (Wine) and on the Linux stand-in. The ANSI rows hold for Windows-1252,
// the ANSI code page of Wine's default set-up and of the stand-in.
#include <gtest/gtest.h>

#include <string>

#include "identity/text_conversion.h"
#include "identity/text_hex.h"
#include "platform/win32.h"

namespace nuxo {
namespace {

using testing_support::hex;

const std::wstring kUuidWide = L"3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4";
const std::string kUuidNarrow = "3D1219C7-C4C5-404A-AA1F-6D2A48ADFDA4";

struct ToNarrow {
  const char* what;
  std::wstring source;
  std::string expected;
};

struct ToWide {
  const char* what;
  std::string source;
  std::wstring expected;
};

void checkToNarrow(std::string (*convert)(const std::wstring&), const ToNarrow& c) {
  const std::wstring before = c.source;
  EXPECT_EQ(hex(convert(c.source)), hex(c.expected)) << c.what;
  EXPECT_EQ(c.source, before) << c.what;
}

void checkToWide(std::wstring (*convert)(const std::string&), const ToWide& c) {
  const std::string before = c.source;
  EXPECT_EQ(hex(convert(c.source)), hex(c.expected)) << c.what;
  EXPECT_EQ(c.source, before) << c.what;
}

TEST(TextConversion, WideToUtf8) {
  const ToNarrow cases[] = {
      {"empty", L"", ""},
      {"embedded NUL", std::wstring(L"ab\0xy", 5), "ab"},
      {"UUID text", kUuidWide, kUuidNarrow},
      {"U+1F600", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"two and three bytes", L"\x00E9\x20AC", "\xC3\xA9\xE2\x82\xAC"},
      {"lone high surrogate", L"a\xD83D" L"x", "a\xEF\xBF\xBDx"},
      {"lone low surrogate at the end", L"a\xDE00", "a\xEF\xBF\xBD"},
  };
  for (const ToNarrow& c : cases) checkToNarrow(wideToUtf8, c);
}

TEST(TextConversion, Utf8ToWide) {
  const ToWide cases[] = {
      {"empty", "", L""},
      {"embedded NUL", std::string("ab\0xy", 5), L"ab"},
      {"UUID text", kUuidNarrow, kUuidWide},
      {"U+1F600", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
      {"lone continuation byte", "a\x80" "b", L"a\xFFFD" L"b"},
      {"sequence cut short", "a\xE2\x82" "b", L"a\xFFFD" L"b"},
      {"sequence cut by the end", "a\xF0\x9F\x98", L"a\xFFFD"},
      {"bytes that start nothing", "a\xC0\xAF\xFF" "b", L"a\xFFFD\xFFFD\xFFFD" L"b"},
  };
  for (const ToWide& c : cases) checkToWide(utf8ToWide, c);
}

class AnsiCodePage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP() << ", not 1252";
  }
};

TEST_F(AnsiCodePage, WideToAcp) {
  const ToNarrow cases[] = {
      {"empty", L"", ""},
      {"embedded NUL", std::wstring(L"ab\0xy", 5), "ab"},
      {"UUID text", kUuidWide, kUuidNarrow},
      {"Windows-1252 letters", L"\x20AC\x00E9\x0160\x0178", "\x80\xE9\x8A\x9F"},
      {"undefined bytes' controls", L"\x0081\x008D\x008F\x0090\x009D", "\x81\x8D\x8F\x90\x9D"},
      {"a character the code page lacks", L"a\x4E2D" L"b", "a?b"},
      {"a control it lacks", L"\x0080", "?"},
      {"U+1F600: one '?' per unit", L"\xD83D\xDE00", "??"},
  };
  for (const ToNarrow& c : cases) checkToNarrow(wideToAcp, c);
}

TEST_F(AnsiCodePage, AcpToWide) {
  const ToWide cases[] = {
      {"empty", "", L""},
      {"embedded NUL", std::string("ab\0xy", 5), L"ab"},
      {"UUID text", kUuidNarrow, kUuidWide},
      {"0x80 to 0x9F", "\x80\x81\x8D\x8F\x90\x9D\x9F", L"\x20AC\x0081\x008D\x008F\x0090\x009D\x0178"},
      {"Latin-1 half", "\xA0\xE9\xFF", L"\x00A0\x00E9\x00FF"},
  };
  for (const ToWide& c : cases) checkToWide(acpToWide, c);
}

TEST_F(AnsiCodePage, EveryByteRoundTrips) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::wstring wide = acpToWide(byte);
    ASSERT_EQ(wide.size(), 1u) << b;
    EXPECT_EQ(wideToAcp(wide), byte) << b;
  }
}

// The platform calls as the conversions use them: the two-call sizing rule
// and the answers to bad arguments.
TEST(CodePageCalls, SizeQueryCountsTheTerminatorOnlyForLengthMinusOne) {
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", -1, nullptr, 0, nullptr, nullptr), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"", -1, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "", -1, nullptr, 0), 1);

  char narrow[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"abc", 3, narrow, 8, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(narrow, 4), "abc#");
  WCHAR wide[4] = {L'#', L'#', L'#', L'#'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "ab", -1, wide, 4), 3);
  EXPECT_EQ(std::wstring(wide, 4), std::wstring(L"ab\0#", 4));
}

TEST(CodePageCalls, TooSmallDestinationAnswersZero) {
  char narrow[3];
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"abc", -1, narrow, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  WCHAR wide[2];
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(CodePageCalls, BadArgumentsAnswerZero) {
  char narrow[8];
  WCHAR wide[8];
  const DWORD kParameter = ERROR_INVALID_PARAMETER;
  const struct {
    const char* what;
    int (*call)(char*, WCHAR*);
    DWORD error;
  } cases[] = {
      {"w2m null source", [](char* n, WCHAR*) { return WideCharToMultiByte(CP_ACP, 0, nullptr, -1, n, 8, nullptr, nullptr); }, kParameter},
      {"w2m source length 0", [](char* n, WCHAR*) { return WideCharToMultiByte(CP_ACP, 0, L"a", 0, n, 8, nullptr, nullptr); }, kParameter},
      {"w2m null destination with a size", [](char*, WCHAR*) { return WideCharToMultiByte(CP_ACP, 0, L"a", -1, nullptr, 8, nullptr, nullptr); }, kParameter},
      {"w2m negative destination size", [](char* n, WCHAR*) { return WideCharToMultiByte(CP_ACP, 0, L"a", -1, n, -1, nullptr, nullptr); }, kParameter},
      {"w2m unknown code page", [](char* n, WCHAR*) { return WideCharToMultiByte(12345, 0, L"a", -1, n, 8, nullptr, nullptr); }, kParameter},
      {"w2m unknown flags", [](char* n, WCHAR*) { return WideCharToMultiByte(CP_ACP, 0x12345678, L"a", -1, n, 8, nullptr, nullptr); }, static_cast<DWORD>(ERROR_INVALID_FLAGS)},
      {"m2w null source", [](char*, WCHAR* w) { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, w, 8); }, kParameter},
      {"m2w source length 0", [](char*, WCHAR* w) { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, w, 8); }, kParameter},
      {"m2w null destination with a size", [](char*, WCHAR*) { return MultiByteToWideChar(CP_UTF8, 0, "a", -1, nullptr, 8); }, kParameter},
      {"m2w unknown code page", [](char*, WCHAR* w) { return MultiByteToWideChar(12345, 0, "a", -1, w, 8); }, kParameter},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(c.call(narrow, wide), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace nuxo
