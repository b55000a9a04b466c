#include "platform/linux/standard_output.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace nuxo {
namespace platform {

namespace {

constexpr int kStdout = 1;

// Constant-initialised and trivially destructible: a line may be written
// while the library's statics are torn down.
std::mutex writerLock;

// Keeps SIGPIPE from the calling thread for its lifetime, unless the
// process ignores it anyway (as Node does), which costs one query. A write
// to a pipe without a reader raises SIGPIPE at the writing thread; while it
// is blocked the signal stays pending, and it is taken back here unless one
// was pending already, so that a host that has not ignored SIGPIPE does
// not die of a diagnostic line.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    struct sigaction action;
    if (sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) return;
    held_ = true;
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
    // Only a thread that blocked SIGPIPE already can have one pending.
    if (sigismember(&saved_, SIGPIPE) == 1) {
      sigset_t pending;
      pendingBefore_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
  }
  ~SigpipeHeld() {
    if (!held_) return;
    if (raised_ && !pendingBefore_) {
      const timespec now = {0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    if (sigismember(&saved_, SIGPIPE) != 1) pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  void raised() { raised_ = true; }

 private:
  bool held_ = false;
  sigset_t pipe_;
  sigset_t saved_;
  bool pendingBefore_ = false;
  bool raised_ = false;
};

// Waits until fd can take more bytes. False when it never will.
bool waitWritable(int fd) {
  for (;;) {
    pollfd state = {fd, POLLOUT, 0};
    const int n = poll(&state, 1, -1);
    if (n > 0) return (state.revents & POLLNVAL) == 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

// Writes every byte of the pieces, or as many as fd takes before it fails.
void writeAll(int fd, iovec* pieces, int count, SigpipeHeld* held) {
  while (count > 0) {
    if (pieces->iov_len == 0) {
      ++pieces;
      --count;
      continue;
    }
    const ssize_t n = writev(fd, pieces, count);
    if (n > 0) {
      size_t left = static_cast<size_t>(n);
      while (left > 0 && left >= pieces->iov_len) {
        left -= pieces->iov_len;
        ++pieces;
        --count;
      }
      if (left > 0) {
        pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
        pieces->iov_len -= left;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitWritable(fd)) continue;
    if (n < 0 && errno == EPIPE) held->raised();
    return;
  }
}

// What C's stdio still holds for descriptor 1, taken over under stdio's own
// lock for as long as this object lives: the bytes are written by the line's
// own write, ahead of the line and under its rules (they wait on a full
// pipe, go on after an interruption, raise no signal), and then dropped
// from stdio's buffer, also when that write was lost. stdio's own flush
// would throw them away on a full non-blocking pipe and raise SIGPIPE at a
// reader that has gone. While nothing is pending, stdio's lock is given
// back at once, so the host's own printing never waits for a line.
class StdioPending {
 public:
  StdioPending() {
    if (fileno(stdout) != kStdout) return;
    flockfile(stdout);
    locked_ = true;
    if (__fpending(stdout) == 0) {
      release();
      return;
    }
#if defined(__GLIBC__)
    // A byte-oriented stream holds its pending bytes from _IO_write_base.
    if (fwide(stdout, 0) <= 0) {
      bytes_ = stdout->_IO_write_base;
      size_ = __fpending(stdout);
      return;
    }
#endif
    // Wide-oriented (or an unknown stdio): only stdio itself can turn what
    // it holds into bytes. Its flush runs under the caller's SIGPIPE hold.
    flushOnly_ = true;
  }
  ~StdioPending() {
    if (size_ > 0) __fpurge(stdout);
    release();
  }
  StdioPending(const StdioPending&) = delete;
  StdioPending& operator=(const StdioPending&) = delete;

  // Called under the SIGPIPE hold; the piece to write ahead of the line.
  iovec take() {
    if (flushOnly_) {
      std::fflush(stdout);
      std::clearerr(stdout);
    }
    return iovec{bytes_, size_};
  }

 private:
  void release() {
    if (locked_) funlockfile(stdout);
    locked_ = false;
  }

  bool locked_ = false;
  bool flushOnly_ = false;
  char* bytes_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

void writeStdoutLine(std::string_view text) {
  std::lock_guard<std::mutex> hold(writerLock);
  StdioPending stdio;
  SigpipeHeld held;
  char newline = '\n';
  iovec pieces[3] = {stdio.take(), {const_cast<char*>(text.data()), text.size()}, {&newline, 1}};
  writeAll(kStdout, pieces, 3, &held);
}

}  // namespace platform
}  // namespace nuxo
