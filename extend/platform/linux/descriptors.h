// The stand-in's own descriptors: never one of the host's standard streams.
//
// Descriptors 0, 1 and 2 belong to the host. A host that has closed one of
// them (fs.closeSync(1)) leaves that number free, and the kernel hands out
// the lowest free number: a socket of ours opened there would receive the
// host's diagnostic lines, and a child the host starts with inherited
// streams would take it as its own. So every descriptor the stand-in opens
// goes through here and lives at 3 or above; a closed standard stream stays
// closed. Every one is close-on-exec.
#ifndef NUXO_PLATFORM_LINUX_DESCRIPTORS_H_
#define NUXO_PLATFORM_LINUX_DESCRIPTORS_H_

#include <cerrno>
#include <string>

namespace nuxo {
namespace standin {

// fd as it came from the call that opened it, moved to the lowest free
// number from 3 on when it landed below 3 (the low one is closed). Passes a
// failure (-1) through with its errno; a move that fails closes fd and
// answers -1 with the move's errno.
int aboveStandardStreams(int fd);

// The same for both descriptors of a pipe or a socket pair. False, with
// errno set and neither descriptor left open, when either cannot be moved.
bool aboveStandardStreams(int fds[2]);

// open(path, flags | O_CLOEXEC), above the standard streams.
int openDescriptor(const char* path, int flags);

// The file's bytes, at most `limit` of them: 0 with *bytes filled, or the
// errno of the open or the read that failed.
int readSmallFile(const std::string& path, size_t limit, std::string* bytes);

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_DESCRIPTORS_H_
