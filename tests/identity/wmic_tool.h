// Test support for the wmic reader: puts the test program (wmic_fixture)
// where the platform looks for the system's wmic, NUXO_WMIC_DIR, for the
// length of a test, and restores what stood there. Both are set by the build:
// on Linux a folder of the build that the tests put first on PATH, under
// Wine the wbem folder of the prefix's system directory.
#ifndef NUXO_TESTS_IDENTITY_WMIC_TOOL_H_
#define NUXO_TESTS_IDENTITY_WMIC_TOOL_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "identity/process_end.h"
#include "identity/wmic_uuid.h"

namespace nuxo {
namespace testing_support {

namespace fs = std::filesystem;

// What one call of readWmicUuid did.
struct WmicRun {
  int32_t answer = -1;
  std::string lines;   // its standard output
  std::string output;  // the buffer up to the first byte it did not write
  bool untouched = false;  // not one byte of the buffer written
};

// The progress lines of a call that read: the 222 line only after a read.
inline std::string readLines(int position) {
  return "WaitForSingleObject begin\nWaitForSingleObject end\nReadFile end\n111\n222 " +
         std::to_string(position) + "\n";
}
inline const char* failedReadLines() {
  return "WaitForSingleObject begin\nWaitForSingleObject end\nReadFile end\n";
}

class WmicTool : public ::testing::Test {
 protected:
  static fs::path dir() { return fs::path(NUXO_WMIC_DIR); }
  static fs::path tool() {
    return dir() / ("wmic" + fs::path(NUXO_WMIC_FIXTURE).extension().string());
  }
  static fs::path saved() { return dir() / "wmic-saved-by-tests"; }
  static fs::path file(const char* name) { return dir() / name; }

  void SetUp() override {
    fs::create_directories(dir());
    // A saved tool from a run that did not finish is the original: keep it.
    if (fs::exists(tool()) && !fs::exists(saved())) fs::rename(tool(), saved());
    install();
    std::error_code ignored;
    fs::remove(file("wmic-release"), ignored);
    fs::remove(file("wmic-done"), ignored);
    fs::remove(file("wmic-pid"), ignored);
  }

  void TearDown() override {
    std::error_code ignored;
    // A running child that a failed test left waiting is let go first.
    const std::string name = currentCase();
    if ((name == "silent-run" || name == "linger") && !fs::exists(file("wmic-done"))) {
      std::ofstream(file("wmic-release")) << "go";
      appears("wmic-done");
    }
    // A flooding child that a failed test left waiting is ended.
    if (name == "flood" && childPid() != 0) endProcess(childPid());
    // Windows keeps a program's file while it runs, and a child that has
    // just answered its release may still be on its way out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      std::error_code removed, restored;
      fs::remove(tool(), removed);
      if (!removed && fs::exists(saved())) fs::rename(saved(), tool(), restored);
      if ((!removed && !restored) || std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const char* name : {"wmic-case", "wmic-release", "wmic-done", "wmic-pid"}) {
      fs::remove(file(name), ignored);
    }
  }

  static void install() {
    fs::copy_file(NUXO_WMIC_FIXTURE, tool(), fs::copy_options::overwrite_existing);
  }
  static void uninstall() { fs::remove(tool()); }

  static void useCase(const char* name) { std::ofstream(file("wmic-case")) << name; }
  static std::string currentCase() {
    std::string name;
    std::ifstream(file("wmic-case")) >> name;
    return name;
  }

  // Runs the reader into a buffer of 10000 bytes filled with '#', which no
  // case prints, and captures its lines.
  static WmicRun run() {
    static char buffer[10000];
    std::memset(buffer, '#', sizeof(buffer));
    WmicRun result;
    ::testing::internal::CaptureStdout();
    result.answer = readWmicUuid(buffer);
    result.lines = ::testing::internal::GetCapturedStdout();
    const void* end = std::memchr(buffer, '#', sizeof(buffer));
    const size_t written = end != nullptr ? static_cast<size_t>(static_cast<const char*>(end) - buffer)
                                          : sizeof(buffer);
    result.output.assign(buffer, written);
    result.untouched = true;
    for (char byte : buffer) result.untouched = result.untouched && byte == '#';
    return result;
  }

  // The pid that a child of the "flood" case recorded; 0 for none.
  static uint32_t childPid() {
    uint32_t pid = 0;
    std::ifstream(file("wmic-pid")) >> pid;
    return pid;
  }

  // Waits, for at most 30 s, until `name` appears beside the tool.
  static bool appears(const char* name) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(file(name))) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
};

}  // namespace testing_support
}  // namespace nuxo

#endif  // NUXO_TESTS_IDENTITY_WMIC_TOOL_H_
