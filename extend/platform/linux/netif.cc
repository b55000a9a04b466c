#include "platform/linux/netif.h"

#include <limits.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/linux/descriptors.h"
#include "platform/linux/seams.h"
#include "platform/linux/source_reads.h"
#include "platform/linux/static_state.h"

namespace nuxo {
namespace standin {

namespace {

seams::NetLinkSource& netLinkSource() {
  static NeverDestroyed<seams::NetLinkSource> source;
  return *source;
}

// One RTM_NEWLINK message as a link. Loopback, and any link whose hardware
// address is not 1 to 8 bytes, has no address, as Windows shows them.
NetLink linkFromMessage(const nlmsghdr* header) {
  const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
  NetLink link;
  link.index = static_cast<unsigned>(info->ifi_index);
  link.flags = info->ifi_flags;
  link.hwType = info->ifi_type;
  int length = static_cast<int>(IFLA_PAYLOAD(header));
  for (const rtattr* a = IFLA_RTA(info); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
    const auto* data = static_cast<const char*>(RTA_DATA(a));
    const size_t size = RTA_PAYLOAD(a);
    if (a->rta_type == IFLA_IFNAME) {
      link.name.assign(data, strnlen(data, size));
    } else if (a->rta_type == IFLA_ADDRESS && size <= sizeof(link.address)) {
      std::memcpy(link.address, data, size);
      link.addressLength = static_cast<unsigned>(size);
    }
  }
  if ((link.flags & IFF_LOOPBACK) != 0 || link.hwType == ARPHRD_LOOPBACK) link.addressLength = 0;
  return link;
}

// Room for the datagrams of a dump as most machines give them. A larger one
// (a link with hundreds of alternative names) goes into a heap block of its
// own, which lives for that dump only.
struct DumpBuffer {
  alignas(nlmsghdr) char bytes[32768];
};

// The socket's next datagram, read whole: its size is peeked first, then it
// is read into dump's bytes when it fits, else into large, grown to fit.
// Answers where it lies and sets *size; null when the socket fails or gives
// an empty datagram.
const char* readDatagram(int fd, DumpBuffer* dump, std::vector<char>* large, size_t* size) {
  for (;;) {
    const ssize_t whole = recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC);
    if (whole < 0 && errno == EINTR) continue;
    if (whole <= 0) return nullptr;
    char* into = dump->bytes;
    if (static_cast<size_t>(whole) > sizeof(dump->bytes)) {
      if (large->size() < static_cast<size_t>(whole)) large->resize(static_cast<size_t>(whole));
      into = large->data();
    }
    const ssize_t n = recv(fd, into, static_cast<size_t>(whole), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n != whole) return nullptr;
    *size = static_cast<size_t>(n);
    return into;
  }
}

// Every link of the calling thread's namespace, through one RTM_GETLINK dump
// read into the caller's buffer, or a heap block where a datagram is larger.
//
// The request names an attribute filter (statistics left out, which also
// keeps the messages short): only then does the kernel make each datagram
// of the dump large enough for the largest link. Without one a datagram is
// about a page, and a link whose message does not fit is left out of the
// dump, and every link after it, with the dump still reported complete.
bool dumpLinks(DumpBuffer* dump, std::vector<NetLink>* links) {
  const int fd = aboveStandardStreams(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
  if (fd < 0) return false;
  struct {
    nlmsghdr header;
    ifinfomsg info;
    rtattr maskHeader;
    __u32 mask;
  } request{};
  request.header.nlmsg_len = sizeof(request);
  request.header.nlmsg_type = RTM_GETLINK;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = 1;
  request.info.ifi_family = AF_UNSPEC;
  request.maskHeader.rta_len = RTA_LENGTH(sizeof(request.mask));
  request.maskHeader.rta_type = IFLA_EXT_MASK;
  request.mask = RTEXT_FILTER_SKIP_STATS;
  bool ok = send(fd, &request, sizeof(request), 0) == static_cast<ssize_t>(sizeof(request));
  std::vector<char> large;
  for (bool done = !ok; !done;) {
    size_t left = 0;
    const char* datagram = readDatagram(fd, dump, &large, &left);
    if (datagram == nullptr) {
      ok = false;
      break;
    }
    for (auto* h = reinterpret_cast<const nlmsghdr*>(datagram); NLMSG_OK(h, left);
         h = NLMSG_NEXT(h, left)) {
      if (h->nlmsg_type == NLMSG_DONE) {
        // The kernel ends a dump that failed part way with its error here.
        int error = 0;
        if (h->nlmsg_len >= NLMSG_LENGTH(sizeof(error))) std::memcpy(&error, NLMSG_DATA(h), sizeof(error));
        if (error < 0) ok = false;
        done = true;
        break;
      }
      if (h->nlmsg_type == NLMSG_ERROR || (h->nlmsg_flags & NLM_F_DUMP_INTR) != 0) {
        ok = false;
        done = true;
        break;
      }
      if (h->nlmsg_type == RTM_NEWLINK) links->push_back(linkFromMessage(h));
    }
  }
  close(fd);
  std::sort(links->begin(), links->end(),
            [](const NetLink& a, const NetLink& b) { return a.index < b.index; });
  return ok;
}

// The last dump, kept until the kernel announces a change of any link on a
// socket subscribed to link notifications, or the thread is found in another
// network namespace. The kernel queues the notice before the change it
// reports is complete, so a list answered from here is never older than a
// change that happened before the call. A full notice queue (ENOBUFS) also
// drops the list. Without the subscription every call dumps afresh.
//
// One cache serves the library's whole load: release, when the library is
// unloaded, closes the subscription and drops the list, and from then on
// calls dump afresh and subscribe no more (at exit other threads may still
// call). Every dump runs under the lock, so the cache's one buffer serves
// all threads.
class LinkCache {
 public:
  bool get(std::vector<NetLink>* links) {
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat ns;
    const bool knowNamespace = !released_ && stat("/proc/thread-self/ns/net", &ns) == 0;
    if (!knowNamespace || ns.st_ino != namespaceInode_ || ns.st_dev != namespaceDevice_) {
      reset();
      if (knowNamespace) subscribe(ns);
    }
    if (monitor_ >= 0 && drainNotices() && valid_) {
      *links = links_;
      return true;
    }
    std::vector<NetLink> fresh;
    if (!dumpLinks(&dump_, &fresh)) return false;
    if (monitor_ >= 0) {
      links_ = fresh;
      valid_ = true;
    }
    *links = std::move(fresh);
    return true;
  }

  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    reset();
    std::vector<NetLink>().swap(links_);
    released_ = true;
  }

 private:
  void reset() {
    if (monitor_ >= 0) close(monitor_);
    monitor_ = -1;
    valid_ = false;
    namespaceInode_ = 0;
    namespaceDevice_ = 0;
  }

  void subscribe(const struct stat& ns) {
    const int fd =
        aboveStandardStreams(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (fd < 0) return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = RTMGRP_LINK;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      close(fd);
      return;
    }
    monitor_ = fd;
    namespaceInode_ = ns.st_ino;
    namespaceDevice_ = ns.st_dev;
  }

  // Takes every queued notice off the socket; any notice, or a lost one,
  // drops the list. A notice's content is never looked at: each is taken
  // off without being copied, so its size does not matter. A full queue
  // (ENOBUFS) has lost notices, any of which might have been the change.
  // Answers false when the subscription itself has failed.
  bool drainNotices() {
    for (;;) {
      const ssize_t n = recv(monitor_, nullptr, 0, MSG_DONTWAIT | MSG_TRUNC);
      if (n >= 0 || errno == ENOBUFS) {
        valid_ = false;
        continue;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      reset();
      return false;
    }
  }

  std::mutex mutex_;
  bool released_ = false;
  int monitor_ = -1;
  bool valid_ = false;
  ino_t namespaceInode_ = 0;
  dev_t namespaceDevice_ = 0;
  std::vector<NetLink> links_;
  DumpBuffer dump_;
};

LinkCache& linkCache() {
  static NeverDestroyed<LinkCache> cache;
  return *cache;
}

const AtUnload releaseLinkCache([] { linkCache().release(); });

}  // namespace

std::vector<NetLink> listNetLinks(bool* ok) {
  if (netLinkSource()) return netLinkSource()(ok);
  std::vector<NetLink> links;
  *ok = linkCache().get(&links);
  return links;
}

namespace seams {
void setNetLinkSource(NetLinkSource source) { netLinkSource() = std::move(source); }
}  // namespace seams

}  // namespace standin
}  // namespace nuxo

namespace nuxo {
namespace standin {

namespace {

// The attribute's first line without its trailing spaces; empty when absent
// or unreadable.
std::string readSysfsLine(const std::string& path, SourceReads* reads) {
  std::string text;
  if (!reads->file(path, 256, &text)) return std::string();
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// "0x1af4" -> 0x1af4; anything absent or unreadable -> 0.
unsigned readSysfsHex(const std::string& path, SourceReads* reads) {
  return static_cast<unsigned>(std::strtoul(readSysfsLine(path, reads).c_str(), nullptr, 16));
}

std::string subsystemOf(const std::string& device, SourceReads* reads) {
  std::string target;
  if (!reads->link(device + "/subsystem", &target)) return std::string();
  const size_t slash = target.rfind('/');
  return slash != std::string::npos ? target.substr(slash + 1) : target;
}

std::wstring widen(const std::string& text) {
  std::wstring wide;
  for (unsigned char c : text) wide.push_back(c < 0x80 ? c : L'_');
  return wide;
}

}  // namespace

std::wstring pnpDeviceId(const NetLink& link, SourceReads* reads) {
  std::string device;
  if (!reads->resolved("/sys/class/net/" + link.name + "/device", &device)) {
    char root[32];
    std::snprintf(root, sizeof(root), "ROOT\\NET\\%04u", link.index);
    return widen(root);
  }
  // The bus device may stand above the link's own device (a virtio device
  // sits on a PCI function): Windows names the bus device.
  for (std::string at = device; at.size() > std::strlen("/sys/devices"); ) {
    const std::string bus = subsystemOf(at, reads);
    const std::string name = at.substr(at.rfind('/') + 1);
    char id[256];
    if (bus == "pci") {
      std::snprintf(id, sizeof(id), "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%04X%04X&REV_%02X\\%s",
                    readSysfsHex(at + "/vendor", reads), readSysfsHex(at + "/device", reads),
                    readSysfsHex(at + "/subsystem_device", reads),
                    readSysfsHex(at + "/subsystem_vendor", reads), readSysfsHex(at + "/revision", reads),
                    name.c_str());
      return widen(id);
    }
    if (bus == "usb" && !readSysfsLine(at + "/idVendor", reads).empty()) {
      std::snprintf(id, sizeof(id), "USB\\VID_%04X&PID_%04X\\%s", readSysfsHex(at + "/idVendor", reads),
                    readSysfsHex(at + "/idProduct", reads), name.c_str());
      return widen(id);
    }
    at = at.substr(0, at.rfind('/'));
  }
  std::string bus = subsystemOf(device, reads);
  for (char& c : bus) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (bus.empty()) bus = "BUS";
  return widen(bus + "\\" + device.substr(device.rfind('/') + 1));
}

}  // namespace standin
}  // namespace nuxo
