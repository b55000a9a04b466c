#include "platform/linux/descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace nuxo {
namespace standin {

int aboveStandardStreams(int fd) {
  if (fd < 0 || fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

bool aboveStandardStreams(int fds[2]) {
  fds[0] = aboveStandardStreams(fds[0]);
  fds[1] = aboveStandardStreams(fds[1]);
  if (fds[0] >= 0 && fds[1] >= 0) return true;
  const int error = errno;
  if (fds[0] >= 0) close(fds[0]);
  if (fds[1] >= 0) close(fds[1]);
  errno = error;
  return false;
}

int openDescriptor(const char* path, int flags) {
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return aboveStandardStreams(fd);
}

int readSmallFile(const std::string& path, size_t limit, std::string* bytes) {
  const int fd = openDescriptor(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  bytes->clear();
  char chunk[4096];
  int error = 0;
  while (bytes->size() < limit) {
    const size_t wanted = limit - bytes->size() < sizeof(chunk) ? limit - bytes->size() : sizeof(chunk);
    const ssize_t n = read(fd, chunk, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes->append(chunk, static_cast<size_t>(n));
    // Attributes and ids are small: a read that comes back short has
    // reached the end, which saves asking once more.
    if (static_cast<size_t>(n) < wanted) break;
  }
  close(fd);
  return error;
}

}  // namespace standin
}  // namespace nuxo
