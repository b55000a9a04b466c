// normalizeDiskSerial: hexadecimal decoding, pair exchange, space removal.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "identity/disk_serial.h"

namespace nuxo {
namespace {

// Beyond the text's terminator the buffer holds this, which must survive.
constexpr wchar_t kCanary = static_cast<wchar_t>(0xBEEF);

struct Normalized {
  int32_t answer;
  std::wstring text;
  bool canariesKept;
};

Normalized normalize(const std::wstring& serial, uint32_t capacity = 128) {
  wchar_t buffer[128];
  std::wmemset(buffer, kCanary, 128);
  std::wmemcpy(buffer, serial.c_str(), serial.size() + 1);
  Normalized result;
  result.answer = normalizeDiskSerial(buffer, capacity);
  result.text = buffer;
  result.canariesKept = true;
  for (size_t i = serial.size() + 1; i < 128; ++i) {
    result.canariesKept = result.canariesKept && buffer[i] == kCanary;
  }
  return result;
}

// 38 hexadecimal digits: never decoded alone.
const std::wstring k38 = L"0123456789ABCDEF0123456789ABCDEF012345";
const std::wstring k38Exchanged = L"1032547698BADCFE1032547698BADCFE103254";
// 40 digits that decode to BADCFEHGJILKNMPOQRST.
const std::wstring kLetters = L"42414443464548474A494C4B4E4D504F51525354";

TEST(DiskSerial, DecodesExchangesAndRemovesSpaces) {
  struct Case {
    const char* what;
    std::wstring serial;
    uint32_t capacity;
    std::wstring text;
  } cases[] = {
      {"four spaces and sixteen letters", L"2020202042414443464548474A494C4B4E4D504F", 128,
       L"ABCDEFGHIJKLMNOP"},
      {"lower case", L"2020202042414443464548474a494c4b4e4d504f", 128, L"ABCDEFGHIJKLMNOP"},
      {"mixed case, also within a pair", L"2020202042414443464548474a494C4b4E4d504F", 128,
       L"ABCDEFGHIJKLMNOP"},
      {"first pair 00", L"00" + k38, 128, L""},
      {"eleventh pair 00", L"42414443464548474A49" L"00" L"414141414141414141", 128,
       L"ABCDEFGHIJ"},
      {"decoded bytes up to FF", std::wstring(20, L'F') + std::wstring(20, L'f'), 128,
       std::wstring(20, static_cast<wchar_t>(0xFF))},
      {"non-digit in the last pair", k38 + L"4Z", 128, k38Exchanged + L"Z4"},
      {"38 digits", k38, 128, k38Exchanged},
      {"39 digits drop the last", k38 + L"4", 128, k38Exchanged},
      {"41 digits drop the last", k38 + L"456", 128, k38Exchanged + L"54"},
      {"full-width digits are no digits", std::wstring(40, static_cast<wchar_t>(0xFF10)), 128,
       std::wstring(40, static_cast<wchar_t>(0xFF10))},
      {"odd length", L"ABC", 128, L"BA"},
      {"one character", L"A", 128, L""},
      {"space before the exchange", L"A BC", 128, L"ACB"},
      {"no space", L"ABCD", 128, L"BADC"},
      {"tabs stay", L"A\tB C", 128, L"\tAB"},
      {"empty", L"", 128, L""},
      {"spaces only", L"   ", 128, L""},
      {"capacity 5 cuts the decoded text", kLetters, 5, L"ABCD"},
      {"capacity 1 leaves it empty", kLetters, 1, L""},
      {"capacity 0 copies nothing", kLetters, 0, L"2414443464548474A494C4B4E4D405F415253545"},
      {"capacity past the signed range empties it", kLetters, 0x80000000u, L""},
      {"whole decoded text", kLetters, 128, L"ABCDEFGHIJKLMNOPRQTS"},
  };
  for (const Case& c : cases) {
    const Normalized n = normalize(c.serial, c.capacity);
    EXPECT_EQ(n.answer, 1) << c.what;
    EXPECT_EQ(n.text, c.text) << c.what;
    EXPECT_TRUE(n.canariesKept) << c.what;
  }
}

TEST(DiskSerial, LongestTextStaysInItsBuffer) {
  const Normalized n = normalize(std::wstring(127, L'x'));
  EXPECT_EQ(n.text, std::wstring(126, L'x'));
}

TEST(DiskSerial, NullTextAnswersSuccess) { EXPECT_EQ(normalizeDiskSerial(nullptr, 128), 1); }

}  // namespace
}  // namespace nuxo
