// libFuzzer target for normalizeDiskSerial: checks every result against a
// plain model of the rules, and that nothing past the text's terminator is
// written (canary units fill the rest of the buffer).
//
// Input: byte 0 picks the capacity (128, a small one, 0, or one past the
// signed range, refined by byte 1) and whether the text is drawn from an
// alphabet that makes 40-digit serials likely; the bytes from 2 on are the
// text, one unit per byte in alphabet mode, else one per two bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "identity/disk_serial.h"

namespace {

constexpr wchar_t kCanary = static_cast<wchar_t>(0xBEEF);
constexpr size_t kBuffer = 128;

int hexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// The rules, written for clarity rather than in place.
std::wstring model(std::wstring text, uint32_t capacity) {
  bool allHex = text.size() == 40;
  for (wchar_t c : text) allHex = allHex && hexValue(c) >= 0;
  if (allHex && capacity > 0) {
    std::wstring decoded;
    for (size_t i = 0; i < 20; ++i) {
      const wchar_t c = static_cast<wchar_t>(hexValue(text[2 * i]) * 16 + hexValue(text[2 * i + 1]));
      if (c == 0) break;
      decoded.push_back(c);
    }
    if (capacity > 0x7FFFFFFFu) decoded.clear();
    else if (decoded.size() > capacity - 1) decoded.resize(capacity - 1);
    text = decoded;
  }
  std::wstring exchanged;
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    exchanged.push_back(text[i + 1]);
    exchanged.push_back(text[i]);
  }
  std::wstring result;
  for (wchar_t c : exchanged) {
    if (c != L' ') result.push_back(c);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const wchar_t kAlphabet[] = L"0123456789abcdefABCDEF0 Zg\t\x00FF\xFF10";
  const uint8_t mode = data[0];
  uint32_t capacity = 128;
  switch (mode & 3) {
    case 1: capacity = 1 + data[1] % 24; break;
    case 2: capacity = 0; break;
    case 3: capacity = 0x80000000u + data[1]; break;
    default: break;
  }
  std::wstring text;
  if ((mode & 4) != 0) {
    for (size_t i = 2; i < size && text.size() < kBuffer - 1; ++i) {
      text.push_back(kAlphabet[data[i] % (sizeof(kAlphabet) / sizeof(wchar_t) - 1)]);
    }
  } else {
    for (size_t i = 2; i + 1 < size && text.size() < kBuffer - 1; i += 2) {
      const wchar_t c = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
      if (c == L'\0') break;
      text.push_back(c);
    }
  }

  wchar_t buffer[kBuffer];
  for (wchar_t& unit : buffer) unit = kCanary;
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = text[i];
  buffer[text.size()] = L'\0';

  if (nuxo::normalizeDiskSerial(buffer, capacity) != 1) std::abort();
  for (size_t i = text.size() + 1; i < kBuffer; ++i) {
    if (buffer[i] != kCanary) std::abort();
  }
  size_t length = 0;
  while (length <= text.size() && buffer[length] != L'\0') ++length;
  if (length > text.size()) std::abort();  // no terminator where one must be
  if (std::wstring(buffer, length) != model(text, capacity)) std::abort();
  return 0;
}
