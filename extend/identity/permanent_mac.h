// A network adapter's permanent address, asked of its network driver.
#ifndef NUXO_IDENTITY_PERMANENT_MAC_H_
#define NUXO_IDENTITY_PERMANENT_MAC_H_

#include <cstdint>

namespace nuxo {

// Opens the device interface of the adapter whose Plug and Play identifier is
// deviceId and asks its driver for the 802.3 permanent address. On success
// writes the address bytes as upper-case hexadecimal pairs, no separators,
// NUL-terminated, into destination (which may be the very buffer holding
// deviceId) and answers nonzero; otherwise answers 0 and leaves destination
// untouched. `capacity` is destination's size in wide characters; 17 always
// suffice.
int32_t readPermanentMac(const wchar_t* deviceId, wchar_t* destination, uint32_t capacity);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_PERMANENT_MAC_H_
