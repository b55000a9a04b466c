// The MAC address of the machine's first network adapter, as text.
#ifndef NUXO_IDENTITY_ADAPTER_MAC_H_
#define NUXO_IDENTITY_ADAPTER_MAC_H_

#include <string>

namespace nuxo {

// Finds the first adapter, in the order Windows lists them, whose physical
// address is exactly six bytes long, and replaces macText with its address as
// "XX-XX-XX-XX-XX-XX" (upper-case hexadecimal, 17 characters). Returns true
// then. On every failure (no such adapter, a list Windows will not deliver, no
// memory for the list) returns false and leaves macText as it was. Writes
// nothing to any stream and keeps nothing between calls.
bool readAdapterMac(std::string& macText);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_ADAPTER_MAC_H_
