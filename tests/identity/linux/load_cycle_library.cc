// A library of the identity sources alone, which the load-cycle test loads
// and unloads again and again: it reads what the module's two methods read
// and writes their lines.
#include <cstddef>
#include <cstring>
#include <string>

#include "identity/adapter_mac.h"
#include "identity/diagnostics.h"
#include "identity/system_uuid.h"
#include "identity/text_conversion.h"

namespace {

void copyOut(const std::string& text, char* out, size_t size) {
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}

}  // namespace

// The first adapter's MAC text ("" when none) and the system UUID in the
// ANSI code page, each cut to its buffer's size less one and NUL-terminated.
extern "C" __attribute__((visibility("default"))) void readIdentities(char* mac, size_t macSize,
                                                                      char* uuid, size_t uuidSize) {
  std::string macText;
  if (nuxo::readAdapterMac(macText)) nuxo::writeLine(macText);
  copyOut(macText, mac, macSize);
  const std::wstring uuidText = nuxo::getSystemUuid();
  nuxo::writeWideLine(uuidText);
  copyOut(nuxo::wideToAcp(uuidText), uuid, uuidSize);
}
