#include "identity/text_conversion.h"

#include <cstdlib>

#include "platform/win32.h"

namespace nuxo {

namespace {

// The two-call rule: the first call, with no destination, answers the units
// the result needs with its terminator (the source length -1 makes it count
// one); the second converts into a buffer of exactly that size. The buffer
// starts zeroed and the result is cut at its first NUL within it, so a
// conversion that writes less, or nothing, still reads only inside the buffer.

std::string toNarrow(UINT codePage, const std::wstring& wide) {
  const int size = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  auto* buffer = static_cast<char*>(std::calloc(static_cast<size_t>(size), sizeof(char)));
  if (buffer == nullptr) return std::string();
  WideCharToMultiByte(codePage, 0, wide.c_str(), -1, buffer, size, nullptr, nullptr);
  size_t length = 0;
  while (length < static_cast<size_t>(size) && buffer[length] != '\0') ++length;
  std::string narrow(buffer, length);
  std::free(buffer);
  return narrow;
}

std::wstring toWide(UINT codePage, const std::string& narrow) {
  const int size = MultiByteToWideChar(codePage, 0, narrow.c_str(), -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  auto* buffer = static_cast<wchar_t*>(std::calloc(static_cast<size_t>(size), sizeof(wchar_t)));
  if (buffer == nullptr) return std::wstring();
  MultiByteToWideChar(codePage, 0, narrow.c_str(), -1, buffer, size);
  size_t length = 0;
  while (length < static_cast<size_t>(size) && buffer[length] != L'\0') ++length;
  std::wstring wide(buffer, length);
  std::free(buffer);
  return wide;
}

}  // namespace

std::string wideToAcp(const std::wstring& wide) { return toNarrow(CP_ACP, wide); }

std::wstring acpToWide(const std::string& narrow) { return toWide(CP_ACP, narrow); }

std::string wideToUtf8(const std::wstring& wide) { return toNarrow(CP_UTF8, wide); }

std::wstring utf8ToWide(const std::string& narrow) { return toWide(CP_UTF8, narrow); }

}  // namespace nuxo
