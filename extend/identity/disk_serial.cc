#include "identity/disk_serial.h"

namespace nuxo {

// Placeholder until the normalisation lands.
int32_t normalizeDiskSerial(wchar_t*, uint32_t) { return 1; }

}  // namespace nuxo
