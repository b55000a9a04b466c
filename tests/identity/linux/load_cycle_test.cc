// The identity sources in a library that is loaded and unloaded again and
// again, each time on a thread of its own, as a host does with a worker
// that loads the module: no load leaves a descriptor open, and under the
// sanitizer build the leak check at exit sees any heap block that a load
// left behind, since nothing points to it once its library is gone.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <string>
#include <thread>

#include "identity/adapter_mac.h"
#include "identity/linux/test_support.h"
#include "identity/stdout_capture.h"
#include "identity/system_uuid.h"
#include "identity/text_conversion.h"

namespace nuxo {
namespace {

using ReadIdentities = void (*)(char* mac, size_t macSize, char* uuid, size_t uuidSize);

struct Identities {
  std::string mac;
  std::string uuid;
};

bool libraryMapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string suffix = std::string(" ") + NUXO_LOAD_CYCLE_LIBRARY;
  for (std::string line; std::getline(maps, line);) {
    if (line.size() >= suffix.size() && line.compare(line.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

// One load of the library on a new thread: its answers, or why there are none.
bool loadCallUnload(Identities* read, std::string* failure) {
  testing_support::StdoutCapture quiet;  // the sources' diagnostic lines
  bool ok = false;
  std::thread([&] {
    void* library = dlopen(NUXO_LOAD_CYCLE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      *failure = dlerror();
      return;
    }
    auto call = reinterpret_cast<ReadIdentities>(dlsym(library, "readIdentities"));
    if (call != nullptr) {
      char mac[64], uuid[256];
      call(mac, sizeof(mac), uuid, sizeof(uuid));
      *read = {mac, uuid};
      ok = true;
    } else {
      *failure = "no readIdentities";
    }
    dlclose(library);
  }).join();
  return ok;
}

TEST(LoadCycle, FortyLoadsInTurnAnswerAsTheSourcesDoAndLeaveNoDescriptorOpen) {
  Identities direct;
  {
    testing_support::StdoutCapture quiet;
    readAdapterMac(direct.mac);
    direct.uuid = wideToAcp(getSystemUuid());
  }

  const int before = testing_support::openFdCount();
  for (int i = 0; i < 40; ++i) {
    ASSERT_FALSE(libraryMapped()) << "load " << i << ": the library was not unloaded";
    Identities read;
    std::string failure;
    ASSERT_TRUE(loadCallUnload(&read, &failure)) << "load " << i << ": " << failure;
    EXPECT_EQ(read.mac, direct.mac) << "load " << i;
    EXPECT_EQ(read.uuid, direct.uuid) << "load " << i;
  }
  EXPECT_FALSE(libraryMapped());
  EXPECT_EQ(testing_support::openFdCount(), before);
}

}  // namespace
}  // namespace nuxo
