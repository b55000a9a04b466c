#include "platform/linux/netif.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/linux/seams.h"

namespace nuxo {
namespace standin {

namespace {

seams::NetLinkSource& netLinkSource() {
  static seams::NetLinkSource source;
  return source;
}

std::vector<NetLink> kernelLinks(bool* ok) {
  std::vector<NetLink> links;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) {
    *ok = false;
    return links;
  }
  *ok = true;
  for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // AF_PACKET entries are the links themselves, one each, down ones too.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
    NetLink link;
    link.index = static_cast<unsigned>(ll->sll_ifindex);
    link.name = entry->ifa_name;
    link.flags = entry->ifa_flags;
    link.hwType = ll->sll_hatype;
    if ((link.flags & IFF_LOOPBACK) == 0 && link.hwType != ARPHRD_LOOPBACK &&
        ll->sll_halen <= sizeof(link.address)) {
      link.addressLength = ll->sll_halen;
      std::memcpy(link.address, ll->sll_addr, link.addressLength);
    }
    links.push_back(std::move(link));
  }
  freeifaddrs(list);
  std::stable_sort(links.begin(), links.end(),
                   [](const NetLink& a, const NetLink& b) { return a.index < b.index; });
  return links;
}

}  // namespace

std::vector<NetLink> listNetLinks(bool* ok) {
  if (netLinkSource()) return netLinkSource()(ok);
  return kernelLinks(ok);
}

namespace seams {
void setNetLinkSource(NetLinkSource source) { netLinkSource() = std::move(source); }
}  // namespace seams

}  // namespace standin
}  // namespace nuxo

namespace nuxo {
namespace standin {

namespace {

std::string readSysfsLine(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return std::string();
  char line[256];
  std::string text;
  if (std::fgets(line, sizeof(line), file) != nullptr) text = line;
  std::fclose(file);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// "0x1af4" -> 0x1af4; anything unreadable -> 0.
unsigned readSysfsHex(const std::string& path) {
  return static_cast<unsigned>(std::strtoul(readSysfsLine(path).c_str(), nullptr, 16));
}

std::string subsystemOf(const std::string& device) {
  char target[PATH_MAX];
  ssize_t n = readlink((device + "/subsystem").c_str(), target, sizeof(target) - 1);
  if (n <= 0) return std::string();
  target[n] = '\0';
  const char* slash = std::strrchr(target, '/');
  return slash != nullptr ? slash + 1 : target;
}

std::wstring widen(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide.push_back(c < 0x80 ? c : L'_');
  return wide;
}

}  // namespace

std::wstring pnpDeviceId(const NetLink& link) {
  char resolved[PATH_MAX];
  const std::string deviceLink = "/sys/class/net/" + link.name + "/device";
  if (realpath(deviceLink.c_str(), resolved) == nullptr) {
    char root[32];
    std::snprintf(root, sizeof(root), "ROOT\\NET\\%04u", link.index);
    return widen(root);
  }
  // The bus device may stand above the link's own device (a virtio device
  // sits on a PCI function): Windows names the bus device.
  std::string device = resolved;
  for (std::string at = device; at.size() > std::strlen("/sys/devices"); ) {
    const std::string bus = subsystemOf(at);
    const std::string name = at.substr(at.rfind('/') + 1);
    char id[256];
    if (bus == "pci") {
      std::snprintf(id, sizeof(id), "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X\\%s",
                    readSysfsHex(at + "/vendor"), readSysfsHex(at + "/device"),
                    readSysfsHex(at + "/subsystem_device"), readSysfsHex(at + "/subsystem_vendor"),
                    readSysfsHex(at + "/revision"), name.c_str());
      return widen(id);
    }
    if (bus == "usb" && !readSysfsLine(at + "/idVendor").empty()) {
      std::snprintf(id, sizeof(id), "USB\\VID_%04X&PID_%04X\\%s", readSysfsHex(at + "/idVendor"),
                    readSysfsHex(at + "/idProduct"), name.c_str());
      return widen(id);
    }
    at = at.substr(0, at.rfind('/'));
  }
  std::string bus = subsystemOf(device);
  for (char& c : bus) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (bus.empty()) bus = "BUS";
  return widen(bus + "\\" + device.substr(device.rfind('/') + 1));
}

}  // namespace standin
}  // namespace nuxo
