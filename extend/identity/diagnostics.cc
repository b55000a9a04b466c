#include "identity/diagnostics.h"

#include "identity/text_conversion.h"
#include "platform/win32.h"

namespace nuxo {

void writeLine(std::string_view text) { platform::writeStdoutLine(text); }

void writeWideLine(const std::wstring& text) { writeLine(wideToUtf8(text)); }

}  // namespace nuxo
