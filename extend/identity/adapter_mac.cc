#include "identity/adapter_mac.h"

#include <cstdio>
#include <cstdlib>

#include "platform/win32.h"

namespace nuxo {

namespace {

// Large enough for a small list in one query; a larger one is sized by the
// first query's overflow answer.
constexpr ULONG kFirstGuess = 440;

ULONG queryAdapters(IP_ADAPTER_ADDRESSES* buffer, ULONG* size) {
  return GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, buffer, size);
}

}  // namespace

bool readAdapterMac(std::string& macText) {
  ULONG size = kFirstGuess;
  auto* list = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
  if (list == nullptr) return false;

  if (queryAdapters(list, &size) == ERROR_BUFFER_OVERFLOW) {
    std::free(list);
    list = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
    if (list == nullptr) return false;
  }
  // The second query runs whatever the first answered: only its answer counts.
  if (queryAdapters(list, &size) != ERROR_SUCCESS) {
    std::free(list);
    return false;
  }

  const IP_ADAPTER_ADDRESSES* adapter = list;
  while (adapter != nullptr && adapter->PhysicalAddressLength != 6) adapter = adapter->Next;
  if (adapter == nullptr) {
    std::free(list);
    return false;
  }

  const BYTE* a = adapter->PhysicalAddress;
  char text[18];
  std::snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", static_cast<unsigned>(a[0]),
                static_cast<unsigned>(a[1]), static_cast<unsigned>(a[2]),
                static_cast<unsigned>(a[3]), static_cast<unsigned>(a[4]),
                static_cast<unsigned>(a[5]));
  std::free(list);
  macText.assign(text, 17);
  return true;
}

}  // namespace nuxo
