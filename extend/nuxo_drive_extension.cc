#include "nuxo_drive_extension.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "digest/md5.h"
#include "identity/adapter_mac.h"
#include "identity/diagnostics.h"
#include "identity/system_uuid.h"
#include "identity/text_conversion.h"

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso);
extern "C" void* __dso_handle;

namespace nuxo {

namespace {

using v8::FunctionCallbackInfo;
using v8::Isolate;
using v8::Local;
using v8::NewStringType;
using v8::String;
using v8::Value;

constexpr char kClassName[] = "NuxoDriveExtension";
constexpr char kNewRequired[] = "Should use the new operator to create an instance.";

// The constructor function, held for the life of the process. It lives in
// raw storage that initConstructorHandle sets up, so that no destructor of
// the handle runs when the library terminates: by then the engine may be gone.
alignas(v8::Persistent<v8::Function>) unsigned char
    constructorHandleStorage[sizeof(v8::Persistent<v8::Function>)];

v8::Persistent<v8::Function>& constructorHandle() {
  return *std::launder(reinterpret_cast<v8::Persistent<v8::Function>*>(constructorHandleStorage));
}

// Runs when the library terminates. Deliberately empty: the handle is never
// disposed (see constructorHandleStorage).
void constructorHandleDestructor(void*) {}

void initConstructorHandle() {
  new (constructorHandleStorage) v8::Persistent<v8::Function>();
  __cxa_atexit(constructorHandleDestructor, nullptr, &__dso_handle);
}

// The record handed to the host at load. Its version is that of the headers
// the module is compiled against: the host refuses any other.
node::node_module moduleRecord = {
    NODE_MODULE_VERSION,     // ABI version
    0,                       // flags
    nullptr,                 // library handle
    __FILE__,                // source file name
    initModule,              // register function
    nullptr,                 // context-aware register function
    "nuxo_drive_extension",  // module name
    nullptr,                 // private data
    nullptr,                 // link
};

void registerModule() { node_module_register(&moduleRecord); }

Local<String> newString(Isolate* isolate, const char* text) {
  return String::NewFromUtf8(isolate, text, NewStringType::kNormal, -1).ToLocalChecked();
}

// The optional suffix: with exactly one argument, its string form in UTF-8 up
// to its first NUL, echoed to standard output. The engine's UTF-8 copy is
// the only one made: the echo and the digest read it where it stands, so a
// suffix of any size costs its UTF-8 size once.
class Suffix {
 public:
  // False when the argument has no string form (a Symbol, an object whose
  // conversion throws): the engine's exception is then pending and the call
  // must end at once, since dropping the suffix silently would answer an
  // identifier nobody asked for.
  bool read(const FunctionCallbackInfo<Value>& info, Isolate* isolate) {
    if (info.Length() != 1) return true;
    Local<String> text;
    if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text)) return false;
    utf8_.emplace(isolate, text);
    if (**utf8_ != nullptr) text_ = std::string_view(**utf8_);  // up to the first NUL
    writeLine(text_);
    return true;
  }

  std::string_view text() const { return text_; }

 private:
  std::optional<String::Utf8Value> utf8_;
  std::string_view text_;
};

// The identifier of hardwareText followed by the suffix, or "" without
// hardware text. The two are fed to the digest one after the other, never
// joined into a new string.
void returnIdentifier(const FunctionCallbackInfo<Value>& info, Isolate* isolate,
                      std::string_view hardwareText, const Suffix& suffix) {
  if (hardwareText.empty()) {
    info.GetReturnValue().Set(newString(isolate, ""));
    return;
  }
  Md5 digest(hardwareText.data(), hardwareText.size());
  digest.updateMemory(suffix.text().data(), suffix.text().size());
  info.GetReturnValue().Set(newString(isolate, digest.digestHex().c_str()));
}

}  // namespace

void NuxoDriveExtension::constructDriveExtension(const FunctionCallbackInfo<Value>& info) {
  Isolate* isolate = info.GetIsolate();
  if (info.NewTarget()->IsUndefined()) {
    isolate->ThrowException(v8::Exception::TypeError(newString(isolate, kNewRequired)));
    return;
  }
  auto* native = new NuxoDriveExtension();
  native->Wrap(info.This());
  info.GetReturnValue().Set(info.This());
}

void NuxoDriveExtension::getMacDeviceIdentify(const FunctionCallbackInfo<Value>& info) {
  Isolate* isolate = info.GetIsolate();
  Suffix suffix;
  if (!suffix.read(info, isolate)) return;
  std::string mac;
  if (readAdapterMac(mac)) writeLine(mac);
  returnIdentifier(info, isolate, mac, suffix);
}

void NuxoDriveExtension::getMacUUID(const FunctionCallbackInfo<Value>& info) {
  Isolate* isolate = info.GetIsolate();
  Suffix suffix;
  if (!suffix.read(info, isolate)) return;
  const std::wstring uuid = getSystemUuid();
  writeWideLine(uuid);
  // wideToAcp runs only for a text that will be hashed. A UUID whose
  // conversion comes back empty has no text to hash, as one that is empty.
  const std::string narrow = uuid.empty() ? std::string() : wideToAcp(uuid);
  returnIdentifier(info, isolate, narrow, suffix);
}

void initModule(Local<v8::Object> exports, Local<Value>, void*) {
  Isolate* isolate = exports->GetIsolate();
  Local<v8::Context> context = isolate->GetCurrentContext();

  Local<v8::FunctionTemplate> classTemplate = v8::FunctionTemplate::New(
      isolate, NuxoDriveExtension::constructDriveExtension, Local<Value>(),
      Local<v8::Signature>(), 0, v8::ConstructorBehavior::kAllow,
      v8::SideEffectType::kHasSideEffect, nullptr);
  classTemplate->SetClassName(newString(isolate, kClassName));
  classTemplate->InstanceTemplate()->SetInternalFieldCount(1);
  // The host header's routine: each method gets a receiver signature of the
  // class, so the engine refuses foreign receivers before the callback runs.
  NODE_SET_PROTOTYPE_METHOD(classTemplate, "getMacDeviceIdentify",
                            NuxoDriveExtension::getMacDeviceIdentify);
  NODE_SET_PROTOTYPE_METHOD(classTemplate, "getMacUUID", NuxoDriveExtension::getMacUUID);

  Local<v8::Function> constructor = classTemplate->GetFunction(context).ToLocalChecked();
  constructorHandle().Reset(isolate, constructor);

  v8::Maybe<bool> published = exports->Set(context, newString(isolate, kClassName), constructor);
  static_cast<void>(published);  // a failed set leaves the exports without the class
}

}  // namespace nuxo

// The library's start-up table. The two entries run in this order when the
// library loads; the second is the module's one export, so that a host can
// tell the library is this module. Nothing else is visible outside.
using Initialiser = void (*)();
__attribute__((section(".init_array"), used, no_reorder))
Initialiser constructorHandleSlot = nuxo::initConstructorHandle;
extern "C" {
__attribute__((section(".init_array"), used, no_reorder, visibility("default")))
Initialiser _register_nuxo_drive_extension_ = nuxo::registerModule;
}
