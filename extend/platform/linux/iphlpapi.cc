#include "platform/linux/iphlpapi.h"

#include <net/if.h>
#include <net/if_arp.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/netif.h"

namespace {

using nuxo::standin::NetLink;

constexpr size_t kAlign = 8;

size_t aligned(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

// The interface name as UTF-16 units; Linux names are ASCII-safe bytes.
std::wstring wideName(const std::string& name) {
  std::wstring wide;
  for (unsigned char c : name) wide.push_back(c < 0x80 ? c : 0xFFFD);
  return wide;
}

// Bytes one link takes in the caller's buffer: the entry, then its strings.
size_t entrySize(const NetLink& link) {
  return aligned(sizeof(IP_ADAPTER_ADDRESSES)) + aligned(link.name.size() + 1) +
         aligned(sizeof(WCHAR)) +                                   // DnsSuffix ""
         2 * aligned((link.name.size() + 1) * sizeof(WCHAR));       // Description, FriendlyName
}

DWORD ifType(const NetLink& link) {
  if (link.flags & IFF_LOOPBACK) return IF_TYPE_SOFTWARE_LOOPBACK;
  switch (link.hwType) {
    case ARPHRD_ETHER: return IF_TYPE_ETHERNET_CSMACD;
    case ARPHRD_LOOPBACK: return IF_TYPE_SOFTWARE_LOOPBACK;
    case ARPHRD_IPGRE:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_NONE: return IF_TYPE_TUNNEL;
    default: return IF_TYPE_OTHER;
  }
}

// Writes one entry and its strings at cursor; returns the new cursor.
char* fillEntry(char* cursor, const NetLink& link) {
  auto* entry = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(cursor);
  std::memset(entry, 0, sizeof(*entry));
  cursor += aligned(sizeof(IP_ADAPTER_ADDRESSES));

  entry->Length = sizeof(IP_ADAPTER_ADDRESSES);
  entry->IfIndex = link.index;
  entry->AdapterName = cursor;
  std::memcpy(cursor, link.name.c_str(), link.name.size() + 1);
  cursor += aligned(link.name.size() + 1);

  auto putWide = [&cursor](const std::wstring& text) {
    auto* out = reinterpret_cast<WCHAR*>(cursor);
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    cursor += aligned((text.size() + 1) * sizeof(WCHAR));
    return out;
  };
  entry->DnsSuffix = putWide(L"");
  entry->Description = putWide(wideName(link.name));
  entry->FriendlyName = putWide(wideName(link.name));

  std::memcpy(entry->PhysicalAddress, link.address, link.addressLength);
  entry->PhysicalAddressLength = link.addressLength;
  entry->IfType = ifType(link);
  entry->OperStatus = (link.flags & IFF_UP) ? IfOperStatusUp : IfOperStatusDown;
  return cursor;
}

}  // namespace

ULONG WINAPI GetAdaptersAddresses(ULONG Family, ULONG /*Flags*/, PVOID Reserved,
                                  PIP_ADAPTER_ADDRESSES AdapterAddresses,
                                  PULONG SizePointer) {
  if (SizePointer == nullptr || Reserved != nullptr ||
      (Family != AF_UNSPEC && Family != AF_INET && Family != AF_INET6)) {
    return ERROR_INVALID_PARAMETER;
  }
  bool ok = false;
  const std::vector<NetLink> links = nuxo::standin::listNetLinks(&ok);
  if (!ok) return ERROR_GEN_FAILURE;
  if (links.empty()) return ERROR_NO_DATA;

  size_t needed = 0;
  for (const NetLink& link : links) needed += entrySize(link);
  if (AdapterAddresses == nullptr || *SizePointer < needed) {
    *SizePointer = static_cast<ULONG>(needed);
    return ERROR_BUFFER_OVERFLOW;
  }

  char* cursor = reinterpret_cast<char*>(AdapterAddresses);
  IP_ADAPTER_ADDRESSES* previous = nullptr;
  for (const NetLink& link : links) {
    auto* entry = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(cursor);
    cursor = fillEntry(cursor, link);
    if (previous != nullptr) previous->Next = entry;
    previous = entry;
  }
  return ERROR_SUCCESS;
}
