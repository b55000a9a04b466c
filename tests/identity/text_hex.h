// Text written as hexadecimal units, so that a failed comparison of
// converted text shows every byte or UTF-16 unit.
#ifndef NUXO_TESTS_IDENTITY_TEXT_HEX_H_
#define NUXO_TESTS_IDENTITY_TEXT_HEX_H_

#include <string>

namespace nuxo {
namespace testing_support {

inline std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
  }
  return out;
}

inline std::string hex(const std::wstring& units) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (wchar_t w : units) {
    const unsigned u = static_cast<unsigned>(w);
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(u >> shift) & 15];
    out += ' ';
  }
  return out;
}

}  // namespace testing_support
}  // namespace nuxo

#endif  // NUXO_TESTS_IDENTITY_TEXT_HEX_H_
