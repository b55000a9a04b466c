// The process's standard output, as the module's diagnostic lines need it.
#ifndef NUXO_PLATFORM_LINUX_STANDARD_OUTPUT_H_
#define NUXO_PLATFORM_LINUX_STANDARD_OUTPUT_H_

#include <string_view>

namespace nuxo {
namespace platform {

// Writes text and a newline to descriptor 1, whole and in order with what
// the process has written there before, whatever the descriptor is:
//   - a full pipe or socket, also one that the host made non-blocking, makes
//     the call wait until it takes more, as a blocking write would;
//   - an interrupted write goes on where it stopped;
//   - a reader that has gone, a closed descriptor or any other error loses
//     the rest of this line only: no signal reaches the process (a SIGPIPE
//     that the write raises is taken back), nothing is left in a failed
//     state, and the next line is written afresh.
// Bytes that C's stdio still buffers for descriptor 1 go out first, in the
// same write and under the same rules as the line (they wait, go on, raise
// no signal, and are lost only where the line is), and are then dropped
// from stdio's buffer. Lines of concurrent callers do not interleave.
void writeStdoutLine(std::string_view text);

}  // namespace platform
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_STANDARD_OUTPUT_H_
