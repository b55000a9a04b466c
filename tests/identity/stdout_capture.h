// Captures what the process writes to its standard output (both the C++
// streams and C's stdio) from construction until take().
#ifndef NUXO_TESTS_IDENTITY_STDOUT_CAPTURE_H_
#define NUXO_TESTS_IDENTITY_STDOUT_CAPTURE_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace nuxo {
namespace testing_support {

class StdoutCapture {
 public:
  StdoutCapture() {
    flush();
    ::testing::internal::CaptureStdout();
  }
  ~StdoutCapture() {
    if (!taken_) take();
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // Ends the capture and answers what was written, with Windows line ends
  // read as plain newlines.
  std::string take() {
    flush();
    taken_ = true;
    std::string text = ::testing::internal::GetCapturedStdout();
    std::string plain;
    for (char c : text) {
      if (c != '\r') plain.push_back(c);
    }
    return plain;
  }

 private:
  static void flush() {
    std::cout.flush();
    std::fflush(stdout);
  }

  bool taken_ = false;
};

}  // namespace testing_support
}  // namespace nuxo

#endif  // NUXO_TESTS_IDENTITY_STDOUT_CAPTURE_H_
