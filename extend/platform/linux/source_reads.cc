#include "platform/linux/source_reads.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/linux/descriptors.h"
#include "platform/linux/source_reads_seams.h"
#include "platform/linux/static_state.h"

namespace nuxo {
namespace standin {

namespace {

struct FaultState {
  std::mutex lock;
  std::vector<seams::ReadFault> faults;
};

FaultState& faultState() {
  static NeverDestroyed<FaultState> state;  // read until exit
  return *state;
}

const AtUnload releaseFaults([] {
  std::lock_guard<std::mutex> guard(faultState().lock);
  std::vector<seams::ReadFault>().swap(faultState().faults);
});

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The errno a test's fault gives a read of path, or 0.
int faultFor(const std::string& path) {
  std::lock_guard<std::mutex> guard(faultState().lock);
  if (faultState().faults.empty()) return 0;
  const std::string wanted = withoutTrailingSlash(path);
  for (const seams::ReadFault& fault : faultState().faults) {
    if (withoutTrailingSlash(fault.path) == wanted) return fault.error;
  }
  return 0;
}

int listDirectory(const std::string& path, std::vector<std::string>* names) {
  const int fd = openDescriptor(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;  // readdir's end and its failure differ only in errno
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (entry->d_name[0] != '.') names->emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names->begin(), names->end());
  return error;
}

}  // namespace

bool isAbsentSource(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ENODEV:
    case ENXIO:
    case EINVAL:
    case EOPNOTSUPP:
      return true;
    default:
      return false;
  }
}

bool SourceReads::took(int result) {
  if (result == 0) return true;
  if (!isAbsentSource(result)) error_ = result;
  return false;
}

bool SourceReads::file(const std::string& path, size_t limit, std::string* bytes) {
  if (error_ != 0) return false;
  if (const int fault = faultFor(path)) return took(fault);
  return took(readSmallFile(path, limit, bytes));
}

bool SourceReads::directory(const std::string& path, std::vector<std::string>* names) {
  if (error_ != 0) return false;
  if (const int fault = faultFor(path)) return took(fault);
  names->clear();
  return took(listDirectory(path, names));
}

bool SourceReads::resolved(const std::string& path, std::string* target) {
  if (error_ != 0) return false;
  if (const int fault = faultFor(path)) return took(fault);
  char buffer[PATH_MAX];
  if (realpath(path.c_str(), buffer) == nullptr) return took(errno);
  *target = buffer;
  return true;
}

bool SourceReads::link(const std::string& path, std::string* target) {
  if (error_ != 0) return false;
  if (const int fault = faultFor(path)) return took(fault);
  char buffer[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof(buffer));
  if (n < 0) return took(errno);  // EINVAL, a name that is no link, is absent too
  target->assign(buffer, static_cast<size_t>(n));
  return true;
}

namespace seams {
void setReadFaults(std::vector<ReadFault> faults) {
  std::lock_guard<std::mutex> guard(faultState().lock);
  faultState().faults = std::move(faults);
}
}  // namespace seams

}  // namespace standin
}  // namespace nuxo
