// Watches a process that the tests did not start themselves, by its id: a
// child of the wmic reader, which the reader never waits for.
#ifndef NUXO_TESTS_IDENTITY_PROCESS_END_H_
#define NUXO_TESTS_IDENTITY_PROCESS_END_H_

#include <cstdint>

namespace nuxo {
namespace testing_support {

// True once process `pid` has ended (or no process has that id), within
// `ms` milliseconds; false when it still runs then.
bool processEnds(uint32_t pid, uint32_t ms);

// Ends process `pid` if it still runs, and waits for its end.
void endProcess(uint32_t pid);

}  // namespace testing_support
}  // namespace nuxo

#endif  // NUXO_TESTS_IDENTITY_PROCESS_END_H_
