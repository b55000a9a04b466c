#include "identity/permanent_mac.h"

namespace nuxo {

// Placeholder until the driver request lands.
int32_t readPermanentMac(const wchar_t*, wchar_t*, uint32_t) { return 0; }

}  // namespace nuxo
