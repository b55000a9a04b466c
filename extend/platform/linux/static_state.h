// State of the stand-in that lives as long as the library that holds it.
//
// A host may unload the library and load it afresh many times in one
// process (a worker that loads it ends, the next loads it again), so what
// one load takes must not outlive it. Calls may also still come while the
// process's statics are torn down (an exit on another thread), so the state
// itself is never destroyed: it sits in the library's own static storage,
// which goes with the library, and what it holds elsewhere (heap blocks,
// descriptors) its owner gives back from an AtUnload.
#ifndef NUXO_PLATFORM_LINUX_STATIC_STATE_H_
#define NUXO_PLATFORM_LINUX_STATIC_STATE_H_

#include <new>
#include <utility>

namespace nuxo {
namespace standin {

// A T built in place whose destructor never runs. Meant for a static: the
// object stays usable until the library's storage is gone.
template <typename T>
class NeverDestroyed {
 public:
  template <typename... Args>
  explicit NeverDestroyed(Args&&... args) {
    new (storage_) T(std::forward<Args>(args)...);
  }
  NeverDestroyed(const NeverDestroyed&) = delete;
  NeverDestroyed& operator=(const NeverDestroyed&) = delete;

  T& operator*() { return *std::launder(reinterpret_cast<T*>(storage_)); }
  T* operator->() { return &**this; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
};

// A namespace-scope object of this type runs `release` when the library is
// unloaded, or at exit when it never is. At exit other threads may still
// call in: release must leave its state usable (emptied, not destroyed) and
// take the state's lock.
class AtUnload {
 public:
  explicit constexpr AtUnload(void (*release)()) : release_(release) {}
  AtUnload(const AtUnload&) = delete;
  AtUnload& operator=(const AtUnload&) = delete;
  ~AtUnload() { release_(); }

 private:
  void (*release_)();
};

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_STATIC_STATE_H_
