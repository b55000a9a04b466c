// A test-only addon that looks at the script module from inside the host.
//
//   internalFieldCount(o)  the object's internal field count
//   watch(o)               starts watching the native object in o's internal
//                          field 0; answers its address as a string
//   frees(address)         how often that watched address has been freed
//
// Watching works only when this library is also preloaded (LD_PRELOAD): it
// then stands in front of the C library's free and counts the frees of
// watched addresses. A watched address stops being watched at its first
// free, so its reuse by a later allocation is not counted; a second free of
// the same object would be caught by the allocator itself.
#include <node.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" void __libc_free(void* pointer);

namespace {

constexpr int kSlots = 4096;
std::atomic<uintptr_t> watchedAddress[kSlots];
std::atomic<bool> active[kSlots];
std::atomic<int> freeCount[kSlots];
std::atomic<int> used{0};

}  // namespace

extern "C" __attribute__((visibility("default"))) void free(void* pointer) {
  if (pointer != nullptr) {
    const int n = used.load(std::memory_order_acquire);
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    for (int i = 0; i < n; ++i) {
      if (watchedAddress[i].load(std::memory_order_relaxed) == address &&
          active[i].exchange(false)) {
        freeCount[i].fetch_add(1);
        break;
      }
    }
  }
  __libc_free(pointer);
}

namespace {

using v8::FunctionCallbackInfo;
using v8::Local;
using v8::Value;

void internalFieldCount(const FunctionCallbackInfo<Value>& info) {
  info.GetReturnValue().Set(info[0].As<v8::Object>()->InternalFieldCount());
}

void watch(const FunctionCallbackInfo<Value>& info) {
  const auto address = reinterpret_cast<uintptr_t>(
      info[0].As<v8::Object>()->GetAlignedPointerFromInternalField(0));
  const int slot = used.load();
  if (slot < kSlots) {
    watchedAddress[slot].store(address);
    freeCount[slot].store(0);
    active[slot].store(true);
    used.store(slot + 1, std::memory_order_release);
  }
  info.GetReturnValue().Set(
      v8::String::NewFromUtf8(info.GetIsolate(), std::to_string(address).c_str()).ToLocalChecked());
}

void frees(const FunctionCallbackInfo<Value>& info) {
  v8::String::Utf8Value text(info.GetIsolate(), info[0]);
  const uintptr_t address = std::strtoull(*text, nullptr, 10);
  int count = -1;
  for (int i = used.load() - 1; i >= 0; --i) {
    if (watchedAddress[i].load() == address) {
      count = freeCount[i].load();
      break;
    }
  }
  info.GetReturnValue().Set(count);
}

}  // namespace

NODE_MODULE_INIT() {
  NODE_SET_METHOD(exports, "internalFieldCount", internalFieldCount);
  NODE_SET_METHOD(exports, "watch", watch);
  NODE_SET_METHOD(exports, "frees", frees);
}
