// The module's diagnostic lines on standard output.
#ifndef NUXO_IDENTITY_DIAGNOSTICS_H_
#define NUXO_IDENTITY_DIAGNOSTICS_H_

#include <string>

namespace nuxo {

// Writes text and a newline to the standard narrow output stream and
// flushes. The line goes out in one write, since a host may leave standard
// output unbuffered.
void writeLine(const std::string& text);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_DIAGNOSTICS_H_
