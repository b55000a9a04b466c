// A test-only addon that runs the wmic reader inside the host, which the
// script module itself never does:
//
//   readWmicUuid()  { answer, output }: the reader's answer, and the text it
//                   wrote into a zero-filled buffer
//
// The reader's lines go to the host's standard output.
#include <node.h>

#include <algorithm>
#include <iterator>

#include "identity/wmic_uuid.h"

namespace {

void readWmicUuid(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Room for the longest text and its terminator.
  static thread_local char output[10001];
  std::fill(std::begin(output), std::end(output), '\0');
  const int32_t answer = nuxo::readWmicUuid(output);
  v8::Local<v8::Object> result = v8::Object::New(isolate);
  result
      ->Set(context, v8::String::NewFromUtf8Literal(isolate, "answer"),
            v8::Integer::New(isolate, answer))
      .Check();
  result
      ->Set(context, v8::String::NewFromUtf8Literal(isolate, "output"),
            v8::String::NewFromUtf8(isolate, output).ToLocalChecked())
      .Check();
  info.GetReturnValue().Set(result);
}

}  // namespace

NODE_MODULE_INIT() { NODE_SET_METHOD(exports, "readWmicUuid", readWmicUuid); }
