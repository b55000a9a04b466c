#include "identity/diagnostics.h"

#include <iostream>

namespace nuxo {

void writeLine(const std::string& text) { std::cout << (text + '\n') << std::flush; }

}  // namespace nuxo
