// Test-only seam of the stand-in's CoCreateGuid, for a random source that
// fails, which no real machine does on demand. Nothing in the module sets it.
#ifndef NUXO_PLATFORM_LINUX_GUID_SEAMS_H_
#define NUXO_PLATFORM_LINUX_GUID_SEAMS_H_

#include <cstddef>
#include <functional>

namespace nuxo {
namespace standin {
namespace seams {

// Replaces the kernel's random source: fills size bytes and answers true, or
// answers false as a failed source. An empty function restores the kernel's.
using RandomSource = std::function<bool(void* bytes, size_t size)>;
void setRandomSource(RandomSource source);

}  // namespace seams
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_GUID_SEAMS_H_
