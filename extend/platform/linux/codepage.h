// Code-page conversion.
//
//   MultiByteToWideChar, WideCharToMultiByte, GetACP
//
// Code pages: CP_ACP is Windows-1252 (Wine's default ANSI code page; 1252 may
// also be named), with 0x81, 0x8D, 0x8F, 0x90 and 0x9D standing for U+0081
// and so on as Windows has them; a character it lacks becomes "?" (or the
// caller's default character), one "?" per UTF-16 unit. CP_UTF8 replaces
// ill-formed input with U+FFFD: one for each maximal ill-formed subpart of
// narrow input, one for each lone surrogate of wide input.
//
// Rules kept as Windows keeps them:
//   - a negative source length means the source runs up to and including
//     its NUL, and the answer counts that NUL; otherwise exactly that many
//     units are converted, NUL or not, and no terminator is added;
//   - a destination size of 0 asks for the size needed, which is answered
//     and nothing is written;
//   - a destination too small for the whole result answers 0 with
//     ERROR_INSUFFICIENT_BUFFER, and nothing is written;
//   - a null source, a source length of 0, a null destination with a size, a
//     negative destination size or an unknown code page answer 0 with
//     ERROR_INVALID_PARAMETER, flags other than 0 ERROR_INVALID_FLAGS, as do
//     default-character arguments with CP_UTF8 (ERROR_INVALID_PARAMETER).
#ifndef NUXO_PLATFORM_LINUX_CODEPAGE_H_
#define NUXO_PLATFORM_LINUX_CODEPAGE_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/linux/types.h"

#define CP_ACP 0
#define CP_UTF8 65001

#define ERROR_INVALID_FLAGS 1004u

typedef const char* LPCCH;
typedef const WCHAR* LPCWCH;
typedef BOOL* LPBOOL;

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr,
                               int cbMultiByte, LPWSTR lpWideCharStr, int cchWideChar);

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr,
                               int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                               LPCCH lpDefaultChar, LPBOOL lpUsedDefaultChar);

// The ANSI code page in force: 1252.
UINT WINAPI GetACP();

namespace nuxo {
namespace standin {

// The UTF-8 of the CP_UTF8 conversions, for the stand-in's own use.
// UTF-16 units (one per wchar_t) to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const WCHAR* units, size_t count);
// Well-formed UTF-8 to UTF-16 units; false, with *units unspecified, for
// anything else.
bool utf8ToUtf16Strict(const std::string& bytes, std::wstring* units);

// A unit with ASCII a-z turned upper case; every other unit as it is.
inline wchar_t foldAsciiCase(wchar_t c) {
  return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}
// Whether the two texts are the same without regard to ASCII case, as
// Windows compares class, property and device names.
bool equalIgnoringAsciiCase(std::wstring_view a, std::wstring_view b);

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_CODEPAGE_H_
