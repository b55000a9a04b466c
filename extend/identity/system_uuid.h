// The machine's system product UUID, as WMI gives it.
#ifndef NUXO_IDENTITY_SYSTEM_UUID_H_
#define NUXO_IDENTITY_SYSTEM_UUID_H_

#include <string>

namespace nuxo {

// Runs the WMI query for the UUID of Win32_ComputerSystemProduct
// (queryWmiProperty with WmiQueryKind::SystemUuid, spaces removed), writes
// its result code to standard output as a decimal line, and answers:
//   - "11111" when the query failed (negative code), so that a failed query
//     still gives an identity;
//   - the first object's UUID text, at most its first 64 units, when the
//     query returned one;
//   - the empty text when it returned none.
// The query's own lines ("s6", or a failure line) come before the code line.
std::wstring getSystemUuid();

}  // namespace nuxo

#endif  // NUXO_IDENTITY_SYSTEM_UUID_H_
