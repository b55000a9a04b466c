#include "platform/linux/reaper.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/linux/descriptors.h"
#include "platform/linux/static_state.h"

namespace nuxo {
namespace standin {

namespace {

// The children to collect and the thread that collects them.
class Reaper {
 public:
  void adopt(int pidfd);
  // Stops and joins the thread and gives back the descriptors; no thread
  // starts again.
  void stop();

 private:
  static void* run(void* self);
  void serve();
  void wake();

  std::mutex lock_;
  std::vector<int> children_;  // pidfds, owned
  int wake_ = -1;              // eventfd that makes the thread look again
  pthread_t thread_{};
  bool serving_ = false;   // the thread watches children_
  bool unjoined_ = false;  // a thread was started and not yet joined
  bool stopped_ = false;   // the library is going: no thread starts again
};

// Never destroyed: calls may still come at exit.
Reaper& reaper() {
  static NeverDestroyed<Reaper> state;
  return *state;
}

// No code of the library may run on the thread once the library is gone.
const AtUnload stopReaper([] { reaper().stop(); });

void Reaper::wake() {
  const uint64_t one = 1;
  ssize_t ignored = write(wake_, &one, sizeof(one));
  (void)ignored;
}

void Reaper::adopt(int pidfd) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!stopped_ && wake_ < 0) wake_ = aboveStandardStreams(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (stopped_ || wake_ < 0) {
    close(pidfd);
    return;
  }
  children_.push_back(pidfd);
  if (serving_) {
    wake();
    return;
  }
  // A thread that found nothing left has given up the lock for good and is
  // leaving: joining it takes no time.
  if (unjoined_) pthread_join(thread_, nullptr);
  unjoined_ = false;
  // The host's signals are for the host's own threads.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const bool started = pthread_create(&thread_, nullptr, &Reaper::run, this) == 0;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (!started) {
    children_.pop_back();
    close(pidfd);
    return;
  }
  serving_ = true;
  unjoined_ = true;
}

void* Reaper::run(void* self) {
  static_cast<Reaper*>(self)->serve();
  return nullptr;
}

void Reaper::serve() {
  std::vector<pollfd> watched;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopped_ || children_.empty()) {
        serving_ = false;
        return;
      }
      watched.assign(1, pollfd{wake_, POLLIN, 0});
      for (int pidfd : children_) watched.push_back(pollfd{pidfd, POLLIN, 0});
    }
    if (poll(watched.data(), watched.size(), -1) < 0) continue;  // EINTR
    if (watched[0].revents != 0) {
      uint64_t count;
      ssize_t ignored = read(wake_, &count, sizeof(count));
      (void)ignored;
    }
    for (size_t i = 1; i < watched.size(); ++i) {
      if (watched[i].revents == 0) continue;
      // Readable once the child has ended. ECHILD when something else of
      // the process has collected it already, which is fine too.
      siginfo_t ended = {};
      waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(watched[i].fd), &ended,
             WEXITED | WNOHANG);
      std::lock_guard<std::mutex> hold(lock_);
      for (auto at = children_.begin(); at != children_.end(); ++at) {
        if (*at == watched[i].fd) {
          children_.erase(at);
          break;
        }
      }
      close(watched[i].fd);
    }
  }
}

void Reaper::stop() {
  bool join = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopped_ = true;
    if (serving_) wake();
    join = unjoined_;
    unjoined_ = false;
  }
  if (join) pthread_join(thread_, nullptr);
  std::lock_guard<std::mutex> hold(lock_);
  for (int pidfd : children_) close(pidfd);
  std::vector<int>().swap(children_);
  if (wake_ >= 0) close(wake_);
  wake_ = -1;
}

}  // namespace

void collectIfOwnChild(int pidfd) {
  // Answers ECHILD for a child that is not ours, and collects ours at once
  // if it has ended already.
  siginfo_t state = {};
  if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd), &state,
             WEXITED | WNOHANG) != 0 ||
      state.si_pid != 0) {
    return;
  }
  const int copy = fcntl(pidfd, F_DUPFD_CLOEXEC, 3);
  if (copy >= 0) reaper().adopt(copy);
}

}  // namespace standin
}  // namespace nuxo
