// Narrow and wide text, converted through the Windows code-page calls.
#ifndef NUXO_IDENTITY_TEXT_CONVERSION_H_
#define NUXO_IDENTITY_TEXT_CONVERSION_H_

#include <string>

namespace nuxo {

// Each conversion reads its source up to the first NUL unit (whatever follows
// an embedded NUL is not converted), leaves the source unchanged and answers a
// new text that holds no NUL. Content the target lacks is replaced as the
// platform replaces it by default ("?" in most ANSI code pages, U+FFFD for
// ill-formed UTF-8 or a lone surrogate). None reports a failure or writes to
// any stream; when the platform refuses the conversion, or no buffer can be
// had, the answer is the empty text.

// Wide text (UTF-16) to narrow text in the process's ANSI code page.
std::string wideToAcp(const std::wstring& wide);

// Narrow text in the process's ANSI code page to wide text.
std::wstring acpToWide(const std::string& narrow);

// Wide text (UTF-16) to UTF-8.
std::string wideToUtf8(const std::wstring& wide);

// UTF-8 to wide text (UTF-16).
std::wstring utf8ToWide(const std::string& narrow);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_TEXT_CONVERSION_H_
