// A new GUID as text, and the fixed placeholder identity.
#ifndef NUXO_IDENTITY_GUID_TEXT_H_
#define NUXO_IDENTITY_GUID_TEXT_H_

#include <cstdint>
#include <optional>
#include <string>

namespace nuxo {

// A new GUID from Windows (CoCreateGuid, which needs no COM initialisation)
// as 36 characters, see formatGuidText. When no GUID can be made, writes
// "create guid error" and a newline to standard error and answers no text,
// which is distinct from an empty text.
std::optional<std::string> newGuidText();

// The GUID text of these fields: "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X"
// of data1, data2, data3 and data4[0] to data4[7], so 36 characters without
// braces. The third group is in lower case, every other in upper case.
std::string formatGuidText(uint32_t data1, uint16_t data2, uint16_t data3,
                           const uint8_t (&data4)[8]);

// Always "121212". The argument is taken by value and never read.
std::string placeholderIdentity(std::string unused);

}  // namespace nuxo

#endif  // NUXO_IDENTITY_GUID_TEXT_H_
