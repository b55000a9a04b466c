// The standard wide output stream. On Linux the narrow and the wide stream
// cannot share stdout (its orientation is fixed by the first write), so wide
// text is written as UTF-8 through the narrow stream, in order with it.
#ifndef NUXO_PLATFORM_LINUX_WIDE_OUT_H_
#define NUXO_PLATFORM_LINUX_WIDE_OUT_H_

#include <ostream>

namespace nuxo {
namespace platform {
std::wostream& wideOut();
}  // namespace platform
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_WIDE_OUT_H_
