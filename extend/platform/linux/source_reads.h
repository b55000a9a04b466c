// The stand-in's reads of the system's own sources (sysfs attributes and
// directories, the machine ids), and how a failed one counts.
//
// A source that does not exist (ENOENT, ENOTDIR), that this process may
// not read (EACCES, EPERM: a root-only firmware attribute), or whose device
// has no such value to give (ENODEV, ENXIO, EINVAL, EOPNOTSUPP: a device
// gone, or one that does not support the page asked for) is absent: it
// gives no value, and the answer goes on without it, as Windows answers a
// machine that has no such value. Any other failure (EMFILE, ENFILE,
// ENOMEM, EIO, ...) is of a source that is there and cannot be read now:
// the answer that needs it fails, so that a machine out of descriptors or
// memory is never answered as a machine that names nothing.
#ifndef NUXO_PLATFORM_LINUX_SOURCE_READS_H_
#define NUXO_PLATFORM_LINUX_SOURCE_READS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace nuxo {
namespace standin {

// Whether a read that failed with `error` (an errno) found its source absent.
bool isAbsentSource(int error);

// The reads that make one answer (a WMI class's objects, an adapter's device
// identifier). Each read answers true with the source's content, or false
// for an absent source and for a source that cannot be read; the first such
// failure is kept, and once there is one no further read is made: the
// answer fails whatever they would give.
class SourceReads {
 public:
  // The file's bytes, at most `limit` of them.
  bool file(const std::string& path, size_t limit, std::string* bytes);

  // The directory's names that do not begin with '.', in byte order.
  bool directory(const std::string& path, std::vector<std::string>* names);

  // The path with every symbolic link resolved.
  bool resolved(const std::string& path, std::string* target);

  // The target of a symbolic link; a name that is no link is an absent link.
  bool link(const std::string& path, std::string* target);

  // 0 while every read found its source or found it absent; else the errno
  // of the first that failed.
  int error() const { return error_; }

 private:
  bool took(int result);

  int error_ = 0;
};

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_SOURCE_READS_H_
