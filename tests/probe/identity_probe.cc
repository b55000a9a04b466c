// Prints what one identity source answers on this machine, so that the Linux
// build and the Windows build under Wine can be compared line by line.
//   identity_probe --list      the names of the sources it knows
//   identity_probe NAME        that source's answer
#include <cstdio>
#include <cstring>
#include <string>

#include "identity/adapter_mac.h"
#include "identity/system_uuid.h"
#include "identity/text_conversion.h"

namespace {

struct Source {
  const char* name;
  std::string (*read)();
};

std::string adapterMac() {
  std::string text;
  return nuxo::readAdapterMac(text) ? text : "(none)";
}

// The query's own lines come before it; both builds write them alike.
std::string systemUuid() {
  const std::string text = nuxo::wideToUtf8(nuxo::getSystemUuid());
  return text.empty() ? "(none)" : text;
}

const Source kSources[] = {
    {"adapter-mac", adapterMac},
    {"system-uuid", systemUuid},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: identity_probe --list | NAME\n");
    return 2;
  }
  for (const Source& source : kSources) {
    if (std::strcmp(argv[1], "--list") == 0) {
      std::printf("%s\n", source.name);
    } else if (std::strcmp(argv[1], source.name) == 0) {
      std::printf("%s\n", source.read().c_str());
      return 0;
    }
  }
  return std::strcmp(argv[1], "--list") == 0 ? 0 : 2;
}
