// Test-only seams of the Linux stand-in: for the faults that no real set-up
// can produce on demand. Nothing in the module sets them; they are hidden in
// the script module, and no environment variable or file reaches them.
#ifndef NUXO_PLATFORM_LINUX_SEAMS_H_
#define NUXO_PLATFORM_LINUX_SEAMS_H_

#include <functional>
#include <vector>

#include "platform/linux/netif.h"

namespace nuxo {
namespace standin {
namespace seams {

// Replaces the kernel's link list; an empty function restores it. The
// function may set *ok to false to act as a failed enumeration.
using NetLinkSource = std::function<std::vector<NetLink>(bool* ok)>;
void setNetLinkSource(NetLinkSource source);

}  // namespace seams
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_SEAMS_H_
