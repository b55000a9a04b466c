// The diagnostic lines on a standard output that is not a quiet terminal: a
// pipe that is full, made non-blocking, drained slowly, interrupted, broken
// or closed. Each test puts a pipe of its own in place of descriptor 1 and
// looks at what reached the other end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "identity/diagnostics.h"

namespace nuxo {
namespace {

using std::chrono::milliseconds;

// Puts fd in place of standard output until destroyed. Nothing of the test
// framework may print in between, since its output would land in the pipe.
class StdoutReplaced {
 public:
  explicit StdoutReplaced(int fd) : saved_(dup(1)) {
    std::fflush(stdout);
    dup2(fd, 1);
  }
  ~StdoutReplaced() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  StdoutReplaced(const StdoutReplaced&) = delete;
  StdoutReplaced& operator=(const StdoutReplaced&) = delete;

 private:
  int saved_;
};

// A pipe whose read end a thread drains to its end, after a pause.
class SlowReader {
 public:
  explicit SlowReader(milliseconds pause) {
    if (pipe2(ends_, O_CLOEXEC) != 0) ends_[0] = ends_[1] = -1;
    thread_ = std::thread([this, pause] {
      std::this_thread::sleep_for(pause);
      char chunk[65536];
      for (;;) {
        const ssize_t n = read(ends_[0], chunk, sizeof(chunk));
        if (n > 0) {
          received_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          break;
        }
      }
    });
  }
  ~SlowReader() {
    if (thread_.joinable()) take();
  }

  int writeEnd() const { return ends_[1]; }

  // Fills the pipe until it takes no more and answers what went in. The
  // write end is non-blocking from then on, as a host leaves it.
  std::string fill() {
    fcntl(ends_[1], F_SETFL, fcntl(ends_[1], F_GETFL) | O_NONBLOCK);
    std::string filled;
    const std::string chunk(4096, 'y');
    for (;;) {
      const ssize_t n = write(ends_[1], chunk.data(), chunk.size());
      if (n <= 0) break;
      filled.append(chunk, 0, static_cast<size_t>(n));
    }
    return filled;
  }

  // Closes the write end and answers everything that came through.
  std::string take() {
    close(ends_[1]);
    thread_.join();
    close(ends_[0]);
    return received_;
  }

 private:
  int ends_[2];
  std::thread thread_;
  std::string received_;
};

bool blocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0; }

TEST(StandardOutput, FullNonBlockingPipeMakesEachLineWaitAndLosesNone) {
  SlowReader reader(milliseconds(300));
  const std::string filled = reader.fill();
  ASSERT_GT(filled.size(), 0u);
  const std::string big(1 << 20, 'b');  // far more than the pipe holds
  {
    StdoutReplaced out(reader.writeEnd());
    writeLine("first");
    writeLine("");
    writeWideLine(L"\u00e9");
    writeLine(big);
    writeLine("last");
  }
  EXPECT_FALSE(blocking(reader.writeEnd())) << "the host's descriptor flags are its own";
  const std::string received = reader.take();
  EXPECT_EQ(received.size(), filled.size() + 6 + 1 + 3 + big.size() + 1 + 5);
  EXPECT_TRUE(received == filled + "first\n\n\xC3\xA9\n" + big + "\nlast\n");
}

void ignoreSignal(int) {}

// Interrupts the writing thread with SIGUSR1 every few milliseconds while
// it waits for the reader, with a handler that does not restart calls.
TEST(StandardOutput, InterruptedWriteGoesOnWhereItStopped) {
  struct sigaction handler = {};
  handler.sa_handler = ignoreSignal;
  struct sigaction old;
  ASSERT_EQ(sigaction(SIGUSR1, &handler, &old), 0);
  for (const bool nonBlocking : {false, true}) {
    SlowReader reader(milliseconds(300));
    const std::string filled = reader.fill();
    if (!nonBlocking) fcntl(reader.writeEnd(), F_SETFL, fcntl(reader.writeEnd(), F_GETFL) & ~O_NONBLOCK);
    const std::string line(200000, 'i');
    std::atomic<bool> done{false};
    const pthread_t writer = pthread_self();
    std::thread interrupter([&] {
      while (!done.load()) {
        pthread_kill(writer, SIGUSR1);
        std::this_thread::sleep_for(milliseconds(7));
      }
    });
    {
      StdoutReplaced out(reader.writeEnd());
      writeLine(line);
      writeLine("after");
    }
    done.store(true);
    interrupter.join();
    EXPECT_TRUE(reader.take() == filled + line + "\nafter\n") << "non-blocking " << nonBlocking;
  }
  sigaction(SIGUSR1, &old, nullptr);
}

bool sigpipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// SIGPIPE keeps its default action here: a line that raised it would end
// the test program.
TEST(StandardOutput, BrokenOrClosedOutputLosesThatLineOnly) {
  struct Case {
    const char* name;
    bool closeDescriptor;  // else a pipe whose reader is gone
  } cases[] = {{"broken pipe", false}, {"closed descriptor", true}};
  for (const Case& c : cases) {
    int broken[2];
    ASSERT_EQ(pipe2(broken, O_CLOEXEC), 0);
    close(broken[0]);
    SlowReader later(milliseconds(0));
    bool pendingAfterLoss = true;
    {
      StdoutReplaced out(broken[1]);
      if (c.closeDescriptor) close(1);
      writeLine("lost");
      writeWideLine(L"lost too");
      pendingAfterLoss = sigpipePending();
      // Output works again: the next line goes out as if nothing had failed.
      dup2(later.writeEnd(), 1);
      writeLine("after");
    }
    close(broken[1]);
    EXPECT_FALSE(pendingAfterLoss) << c.name;
    EXPECT_EQ(later.take(), "after\n") << c.name;
  }
}

TEST(StandardOutput, SigpipePendingBeforeTheLineStaysPending) {
  sigset_t pipeOnly;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  pthread_kill(pthread_self(), SIGPIPE);
  int broken[2];
  ASSERT_EQ(pipe2(broken, O_CLOEXEC), 0);
  close(broken[0]);
  {
    StdoutReplaced out(broken[1]);
    writeLine("lost");
  }
  close(broken[1]);
  EXPECT_TRUE(sigpipePending()) << "someone else's signal was taken";
  const timespec now = {0, 0};
  sigtimedwait(&pipeOnly, nullptr, &now);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// What stdio still holds goes out ahead of the line under the line's own
// rules. SIGPIPE keeps its default action here: a flush that raised it
// would end the test program.
TEST(StandardOutput, TextThatStdioStillHoldsGoesFirstUnderTheLinesRules) {
  struct Case {
    const char* name;
    bool readerGone;  // else a full non-blocking pipe, drained later
  } cases[] = {{"full non-blocking pipe", false}, {"reader gone", true}};
  for (const Case& c : cases) {
    SlowReader reader(milliseconds(300));
    const std::string filled = c.readerGone ? std::string() : reader.fill();
    int broken[2];
    ASSERT_EQ(pipe2(broken, O_CLOEXEC), 0);
    close(broken[0]);
    SlowReader later(milliseconds(0));
    {
      StdoutReplaced out(c.readerGone ? broken[1] : reader.writeEnd());
      std::printf("from stdio, ");  // a pipe: stdio keeps it in its buffer
      writeLine("then the line");
      // Nothing of it is left in stdio to come out with the next line.
      dup2(later.writeEnd(), 1);
      writeLine("after");
    }
    close(broken[1]);
    if (!c.readerGone) {
      EXPECT_TRUE(reader.take() == filled + "from stdio, then the line\n") << c.name;
    }
    EXPECT_EQ(later.take(), "after\n") << c.name;
  }
}

// A line that waits for room holds the writer's lock for as long as the
// reader does not read. The library has no fork handlers, so the host's own
// fork (and the exec that follows it) never waits for that lock.
TEST(StandardOutput, HostForksWhileALineWaitsForRoom) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  const std::string chunk(4096, 'y');
  while (write(ends[1], chunk.data(), chunk.size()) > 0) {
  }
  std::atomic<bool> written{false};
  int status = -1;
  {
    StdoutReplaced out(ends[1]);
    std::thread writer([&] {
      writeLine("waits");
      written.store(true);
    });
    std::this_thread::sleep_for(milliseconds(100));  // in the write by now, or soon after
    const pid_t child = fork();
    if (child == 0) {
      execl("/bin/true", "true", static_cast<char*>(nullptr));
      _exit(127);
    }
    ASSERT_GT(child, 0);
    waitpid(child, &status, 0);
    EXPECT_FALSE(written.load()) << "the reader has not read yet";
    fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    char drain[65536];
    while (!written.load()) {
      if (read(ends[0], drain, sizeof(drain)) <= 0) std::this_thread::sleep_for(milliseconds(1));
    }
    writer.join();
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ends[0]);
  close(ends[1]);
}

TEST(StandardOutput, LinesOfConcurrentCallersStayWhole) {
  SlowReader reader(milliseconds(200));
  reader.fill();
  const int kWriters = 4;
  const size_t kLength = 150000;
  {
    StdoutReplaced out(reader.writeEnd());
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([w] {
        for (int i = 0; i < 3; ++i) writeLine(std::string(kLength, static_cast<char>('a' + w)));
      });
    }
    for (std::thread& writer : writers) writer.join();
  }
  std::string received = reader.take();
  received.erase(0, received.find_first_not_of('y'));
  ASSERT_EQ(received.size(), kWriters * 3 * (kLength + 1));
  for (size_t at = 0; at < received.size(); at += kLength + 1) {
    const std::string line = received.substr(at, kLength + 1);
    EXPECT_EQ(line, std::string(kLength, line[0]) + "\n") << "line at " << at;
  }
}

}  // namespace
}  // namespace nuxo
