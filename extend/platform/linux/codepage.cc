#include "platform/linux/codepage.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr UINT kWindows1252 = 1252;
constexpr unsigned kReplacement = 0xFFFD;

// Windows-1252 from 0x80 to 0x9F. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of the
// same value, as Windows converts them; every other byte is its own code point.
constexpr unsigned short k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool isAnsi(UINT codePage) { return codePage == CP_ACP || codePage == kWindows1252; }
bool isKnown(UINT codePage) { return isAnsi(codePage) || codePage == CP_UTF8; }

unsigned from1252(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? k1252High[byte - 0x80] : byte;
}

// The byte for a UTF-16 unit, or -1 when the code page lacks it.
int to1252(unsigned unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<int>(unit);
  for (int i = 0; i < 32; ++i) {
    if (k1252High[i] == unit) return 0x80 + i;
  }
  return -1;
}

void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void appendUtf16(std::vector<unsigned>& out, unsigned cp) {
  if (cp < 0x10000) {
    out.push_back(cp);
  } else {
    cp -= 0x10000;
    out.push_back(0xD800 + (cp >> 10));
    out.push_back(0xDC00 + (cp & 0x3FF));
  }
}

// UTF-8 to UTF-16 units. Each maximal subpart of an ill-formed sequence (the
// longest prefix that a well-formed sequence could start with, or else one
// byte) becomes one U+FFFD, and decoding resumes after it.
void decodeUtf8(const unsigned char* in, size_t n, std::vector<unsigned>& out) {
  size_t i = 0;
  while (i < n) {
    const unsigned lead = in[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    size_t need;
    unsigned low = 0x80, high = 0xBF;  // range of the first continuation byte
    unsigned cp;
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) low = 0xA0;   // no overlong forms
      if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t taken = 1;
    bool whole = true;
    for (size_t k = 0; k < need; ++k) {
      const size_t at = i + taken;
      const unsigned lo = k == 0 ? low : 0x80;
      const unsigned hi = k == 0 ? high : 0xBF;
      if (at >= n || in[at] < lo || in[at] > hi) {
        whole = false;
        break;
      }
      cp = (cp << 6) | (in[at] & 0x3F);
      ++taken;
    }
    if (whole) {
      appendUtf16(out, cp);
    } else {
      out.push_back(kReplacement);
    }
    i += taken;
  }
}

// UTF-16 units (one per wchar_t) to UTF-8; a surrogate without its partner,
// or a value that is no 16-bit unit at all, becomes U+FFFD.
void encodeUtf8(const WCHAR* in, size_t n, std::string& out) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned unit = static_cast<unsigned>(in[i]);
    if (unit > 0xFFFF) {
      appendUtf8(out, kReplacement);
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < n &&
               static_cast<unsigned>(in[i + 1]) >= 0xDC00 &&
               static_cast<unsigned>(in[i + 1]) <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (static_cast<unsigned>(in[i + 1]) - 0xDC00));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
}

void encode1252(const WCHAR* in, size_t n, char defaultChar, std::string& out, bool* usedDefault) {
  for (size_t i = 0; i < n; ++i) {
    const unsigned unit = static_cast<unsigned>(in[i]);
    const int byte = unit <= 0xFFFF ? to1252(unit) : -1;
    if (byte < 0) {
      out.push_back(defaultChar);
      *usedDefault = true;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Hands the converted units to the caller by the sizing rule.
template <typename Unit, typename Container>
int deliver(const Container& converted, Unit* destination, int size) {
  if (converted.size() > static_cast<size_t>(INT_MAX)) return fail(ERROR_INSUFFICIENT_BUFFER);
  const int count = static_cast<int>(converted.size());
  if (size == 0) return count;
  if (count > size) return fail(ERROR_INSUFFICIENT_BUFFER);
  for (int i = 0; i < count; ++i) destination[i] = static_cast<Unit>(converted[static_cast<size_t>(i)]);
  return count;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr,
                               int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar) {
  if (dwFlags != 0) return fail(ERROR_INVALID_FLAGS);
  if (!isKnown(CodePage) || lpMultiByteStr == nullptr || cbMultiByte == 0 || cchWideChar < 0 ||
      (lpWideCharStr == nullptr && cchWideChar != 0)) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  const size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1
                                        : static_cast<size_t>(cbMultiByte);
  const auto* in = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
  std::vector<unsigned> units;
  units.reserve(length);
  if (CodePage == CP_UTF8) {
    decodeUtf8(in, length, units);
  } else {
    for (size_t i = 0; i < length; ++i) units.push_back(from1252(in[i]));
  }
  return deliver(units, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr,
                               int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                               LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar) {
  if (dwFlags != 0) return fail(ERROR_INVALID_FLAGS);
  if (!isKnown(CodePage) || lpWideCharStr == nullptr || cchWideChar == 0 || cbMultiByte < 0 ||
      (lpMultiByteStr == nullptr && cbMultiByte != 0) ||
      (CodePage == CP_UTF8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  const size_t length = cchWideChar < 0 ? std::wcslen(lpWideCharStr) + 1
                                        : static_cast<size_t>(cchWideChar);
  std::string bytes;
  bytes.reserve(length);
  if (CodePage == CP_UTF8) {
    encodeUtf8(lpWideCharStr, length, bytes);
  } else {
    bool usedDefault = false;
    encode1252(lpWideCharStr, length, lpDefaultChar != nullptr ? *lpDefaultChar : '?', bytes,
               &usedDefault);
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  }
  return deliver(bytes, lpMultiByteStr, cbMultiByte);
}

UINT WINAPI GetACP() { return kWindows1252; }

namespace nuxo {
namespace standin {

std::string utf16ToUtf8(const WCHAR* units, size_t count) {
  std::string out;
  encodeUtf8(units, count, out);
  return out;
}

bool utf8ToUtf16Strict(const std::string& bytes, std::wstring* units) {
  std::vector<unsigned> decoded;
  decodeUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), decoded);
  units->assign(decoded.begin(), decoded.end());
  // Ill-formed input decodes to replacements that do not encode back to it.
  return utf16ToUtf8(units->data(), units->size()) == bytes;
}

bool equalIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldAsciiCase(a[i]) != foldAsciiCase(b[i])) return false;
  }
  return true;
}

}  // namespace standin
}  // namespace nuxo
