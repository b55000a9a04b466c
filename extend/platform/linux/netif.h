// The kernel's network links, as the stand-in's IP Helper and WMI see them.
#ifndef NUXO_PLATFORM_LINUX_NETIF_H_
#define NUXO_PLATFORM_LINUX_NETIF_H_

#include <string>
#include <vector>

namespace nuxo {
namespace standin {

struct NetLink {
  unsigned index = 0;          // interface index
  std::string name;            // interface name, e.g. "eth0"
  unsigned flags = 0;          // IFF_* flags
  unsigned short hwType = 0;   // ARPHRD_* type
  unsigned char address[8] = {};
  unsigned addressLength = 0;  // bytes of address that mean something
};

// Every link of the calling thread's network namespace, up or down, in
// interface index order. Sets ok to false when the kernel will not list them.
std::vector<NetLink> listNetLinks(bool* ok);

class SourceReads;

// The Plug and Play device identifier that Windows would give the link's
// adapter, derived from the bus device behind it in sysfs:
//   PCI   "PCI\VEN_vvvv&DEV_dddd&SUBSYS_ssssSSSS&REV_rr\<slot>"
//   USB   "USB\VID_vvvv&PID_pppp\<port path>"
//   other "<BUS>\<device name>"
// A software link with no device behind it gets "ROOT\NET\<4-digit index>",
// the form under which Windows lists its software adapters. Its sysfs reads
// go through `reads`: when one fails (source_reads.h) the answer means
// nothing, and reads->error() says why.
std::wstring pnpDeviceId(const NetLink& link, SourceReads* reads);

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_NETIF_H_
