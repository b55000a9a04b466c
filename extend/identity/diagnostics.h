// The module's diagnostic lines on standard output. Every line of the
// module goes through here, so that each one leaves whole, in order with
// the others, and none is lost to a state that an earlier failed write left
// behind (platform::writeStdoutLine).
#ifndef NUXO_IDENTITY_DIAGNOSTICS_H_
#define NUXO_IDENTITY_DIAGNOSTICS_H_

#include <string>
#include <string_view>

namespace nuxo {

// Writes text and a newline to standard output and flushes. The text is
// only read: a line of any size is written from the caller's own bytes.
void writeLine(std::string_view text);

// A line of the wide standard output: the UTF-16 text as UTF-8 (a lone
// surrogate as U+FFFD, as the conversion gives it), up to a NUL, and a
// newline, on the same standard output and in order with the narrow lines.
void writeWideLine(const std::wstring& text);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_DIAGNOSTICS_H_
