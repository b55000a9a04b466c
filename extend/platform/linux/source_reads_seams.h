// Test-only seam of the stand-in's reads of system sources: a read of a
// given source that fails with an errno the test chooses, for the failures
// no real set-up gives on demand on one chosen file (an I/O error, memory
// exhaustion). Nothing in the module sets it; it is hidden in the script
// module, and no environment variable or file reaches it.
#ifndef NUXO_PLATFORM_LINUX_SOURCE_READS_SEAMS_H_
#define NUXO_PLATFORM_LINUX_SOURCE_READS_SEAMS_H_

#include <string>
#include <vector>

namespace nuxo {
namespace standin {
namespace seams {

struct ReadFault {
  std::string path;  // as the stand-in names the source; a trailing '/' is ignored
  int error = 0;     // the errno its read answers
};

// From now on a read of any of these sources (a file, a directory listing,
// a link) fails with its error, before anything is opened; an empty list
// restores the real reads.
void setReadFaults(std::vector<ReadFault> faults);

}  // namespace seams
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_SOURCE_READS_SEAMS_H_
