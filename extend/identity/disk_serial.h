// Clean-up of a fixed disk's serial-number text.
#ifndef NUXO_IDENTITY_DISK_SERIAL_H_
#define NUXO_IDENTITY_DISK_SERIAL_H_

#include <cstdint>

namespace nuxo {

// Normalises the NUL-terminated serial text in place: a text of exactly 40
// hexadecimal digits is decoded into the 20 characters it encodes, then the
// characters are exchanged pairwise, then every space is removed. Never
// writes past the text's terminator as it was on entry. `capacity` is the
// buffer's size in wide characters. Always answers 1.
int32_t normalizeDiskSerial(wchar_t* serial, uint32_t capacity);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_DISK_SERIAL_H_
