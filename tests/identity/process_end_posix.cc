// A pidfd turns readable when its process has ended, whether or not its
// parent has collected it yet.
#include "identity/process_end.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace nuxo {
namespace testing_support {

bool processEnds(uint32_t pid, uint32_t ms) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return errno == ESRCH;
  pollfd ended = {fd, POLLIN, 0};
  int n;
  do {
    n = poll(&ended, 1, static_cast<int>(ms));
  } while (n < 0 && errno == EINTR);
  close(fd);
  return n > 0;
}

void endProcess(uint32_t pid) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0));
  if (fd < 0) return;
  syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
  pollfd ended = {fd, POLLIN, 0};
  poll(&ended, 1, 10000);
  close(fd);
}

}  // namespace testing_support
}  // namespace nuxo
