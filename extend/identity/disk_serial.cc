#include "identity/disk_serial.h"

namespace nuxo {

namespace {

constexpr uint32_t kHexSerialLength = 40;
constexpr uint32_t kDecodedLength = kHexSerialLength / 2;

// The value of one hexadecimal digit, or -1. The whole code unit is compared,
// so digits of other scripts and full-width forms are not digits here.
int hexValue(wchar_t unit) {
  if (unit >= L'0' && unit <= L'9') return unit - L'0';
  if (unit >= L'A' && unit <= L'F') return unit - L'A' + 10;
  if (unit >= L'a' && unit <= L'f') return unit - L'a' + 10;
  return -1;
}

// Decodes the 40 digits at serial into decoded (20 characters and a NUL).
// False, with decoded unspecified, at the first character that is no digit.
bool decodeHex(const wchar_t* serial, wchar_t (&decoded)[kDecodedLength + 1]) {
  for (uint32_t i = 0; i < kDecodedLength; ++i) {
    const int high = hexValue(serial[2 * i]);
    if (high < 0) return false;
    const int low = hexValue(serial[2 * i + 1]);
    if (low < 0) return false;
    decoded[i] = static_cast<wchar_t>(high * 16 + low);
  }
  decoded[kDecodedLength] = L'\0';
  return true;
}

}  // namespace

int32_t normalizeDiskSerial(wchar_t* serial, uint32_t capacity) {
  if (serial == nullptr) return 1;

  uint32_t length = 0;
  while (serial[length] != L'\0') ++length;

  // Some drives report their serial as the hexadecimal form of its bytes.
  wchar_t decoded[kDecodedLength + 1];
  if (length == kHexSerialLength && decodeHex(serial, decoded)) {
    // The copy is bounded like a sized string copy whose size is a signed
    // int: a capacity of 0 writes nothing, and one beyond the signed range
    // leaves an empty text. A decoded character of value 0 ends the text.
    if (capacity > 0x7FFFFFFFu) {
      serial[0] = L'\0';
      length = 0;
    } else if (capacity > 0) {
      uint32_t n = 0;
      while (n < capacity - 1 && decoded[n] != L'\0') {
        serial[n] = decoded[n];
        ++n;
      }
      serial[n] = L'\0';
      length = n;
    }
  }

  // The drive's firmware stores each pair of characters the other way round.
  // With an odd length the final exchange takes the terminator, which drops
  // the final character; nothing is written beyond the old terminator.
  for (uint32_t i = 0; i < length; i += 2) {
    const wchar_t first = serial[i];
    serial[i] = serial[i + 1];
    serial[i + 1] = first;
  }

  // Only now are the spaces removed: the exchange above still sees them.
  wchar_t* out = serial;
  for (const wchar_t* in = serial; *in != L'\0'; ++in) {
    if (*in != L' ') *out++ = *in;
  }
  *out = L'\0';
  return 1;
}

}  // namespace nuxo
