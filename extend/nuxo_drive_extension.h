// The script binding: the module's registration with the host, the script
// class NuxoDriveExtension and its two methods.
//
// Scripts see:
//   const { NuxoDriveExtension } = require('nuxo_drive_extension.node');
//   const ext = new NuxoDriveExtension();      // without new: TypeError
//   ext.getMacDeviceIdentify([suffix])         // MD5 of first adapter's MAC + suffix
//   ext.getMacUUID([suffix])                   // MD5 of system product UUID + suffix
// Each method returns 32 lower-case hexadecimal digits, or "" when the machine
// gives no hardware text. Exactly one argument is the suffix (its string
// form, up to a NUL); any other count means no suffix.
#ifndef NUXO_NUXO_DRIVE_EXTENSION_H_
#define NUXO_NUXO_DRIVE_EXTENSION_H_

#include <node.h>
#include <node_object_wrap.h>

namespace nuxo {

// The native half of one script instance. It carries no data of its own: it
// exists so that every instance is a real wrapped object, and it lives exactly
// as long as its script object (the base's weak handle deletes it).
class NuxoDriveExtension : public node::ObjectWrap {
 public:
  // The class template's callbacks.
  static void constructDriveExtension(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void getMacDeviceIdentify(const v8::FunctionCallbackInfo<v8::Value>& info);
  static void getMacUUID(const v8::FunctionCallbackInfo<v8::Value>& info);

 private:
  NuxoDriveExtension() = default;
  ~NuxoDriveExtension() override = default;
};

// The register function: builds the class and publishes its constructor on
// `exports` under "NuxoDriveExtension". The host's further arguments are
// ignored.
void initModule(v8::Local<v8::Object> exports, v8::Local<v8::Value> module, void* priv);

}  // namespace nuxo

#endif  // NUXO_NUXO_DRIVE_EXTENSION_H_
