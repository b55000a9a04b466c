#include "platform/linux/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/linux/guid_seams.h"
#include "platform/linux/static_state.h"

namespace nuxo {
namespace standin {

namespace {

// Never destroyed: a GUID may still be asked for while statics are torn down.
seams::RandomSource& randomSource() {
  static NeverDestroyed<seams::RandomSource> source;
  return *source;
}

bool kernelRandom(void* bytes, size_t size) {
  auto* at = static_cast<unsigned char*>(bytes);
  while (size > 0) {
    const ssize_t n = getrandom(at, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

namespace seams {
void setRandomSource(RandomSource source) { randomSource() = std::move(source); }
}  // namespace seams

}  // namespace standin
}  // namespace nuxo

HRESULT WINAPI CoCreateGuid(GUID* pguid) {
  if (pguid == nullptr) return E_POINTER;
  unsigned char bytes[16];
  const auto& source = nuxo::standin::randomSource();
  if (!(source ? source(bytes, sizeof(bytes)) : nuxo::standin::kernelRandom(bytes, sizeof(bytes)))) {
    return static_cast<HRESULT>(0x80070000u | ERROR_GEN_FAILURE);
  }
  GUID guid;
  std::memcpy(&guid.Data1, bytes, 4);
  std::memcpy(&guid.Data2, bytes + 4, 2);
  std::memcpy(&guid.Data3, bytes + 6, 2);
  std::memcpy(guid.Data4, bytes + 8, 8);
  // RFC 4122: version 4 in the top four bits of the third field, and the
  // variant 10 in the top two bits of the first clock-sequence byte.
  guid.Data3 = static_cast<uint16_t>((guid.Data3 & 0x0FFF) | 0x4000);
  guid.Data4[0] = static_cast<uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
  *pguid = guid;
  return S_OK;
}
