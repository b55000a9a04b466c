#include "identity/guid_text.h"

#include <cstdio>

#include "platform/win32.h"

namespace nuxo {

namespace {

// The formatting's buffer and bound.
constexpr size_t kGuidTextCapacity = 64;

}  // namespace

std::string formatGuidText(uint32_t data1, uint16_t data2, uint16_t data3,
                           const uint8_t (&data4)[8]) {
  char text[kGuidTextCapacity] = {};
  std::snprintf(text, sizeof(text), "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(data1), static_cast<unsigned>(data2),
                static_cast<unsigned>(data3), static_cast<unsigned>(data4[0]),
                static_cast<unsigned>(data4[1]), static_cast<unsigned>(data4[2]),
                static_cast<unsigned>(data4[3]), static_cast<unsigned>(data4[4]),
                static_cast<unsigned>(data4[5]), static_cast<unsigned>(data4[6]),
                static_cast<unsigned>(data4[7]));
  return std::string(text);
}

std::optional<std::string> newGuidText() {
  GUID guid;
  // Only S_OK means a new value: any other answer, S_FALSE too, is a failure.
  if (CoCreateGuid(&guid) != S_OK) {
    std::fprintf(stderr, "create guid error\n");
    return std::nullopt;
  }
  return formatGuidText(guid.Data1, guid.Data2, guid.Data3, guid.Data4);
}

std::string placeholderIdentity(std::string) { return "121212"; }

}  // namespace nuxo
