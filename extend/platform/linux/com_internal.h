// What the stand-in's COM and WMI sources share: the calling thread's
// apartment, the object count and the event observer of the seams.
#ifndef NUXO_PLATFORM_LINUX_COM_INTERNAL_H_
#define NUXO_PLATFORM_LINUX_COM_INTERNAL_H_

#include <functional>
#include <string>

#include "platform/linux/com.h"
#include "platform/linux/wmi_seams.h"

namespace nuxo {
namespace standin {

// Whether COM is initialised on the calling thread.
bool comInitialised();

// Tells the seams' observer, if any, of a call.
void noteComEvent(const std::string& event);

// Counts a stand-in COM object from construction to destruction.
class ComObjectCount {
 public:
  ComObjectCount();
  ~ComObjectCount();
  ComObjectCount(const ComObjectCount&) = delete;
  ComObjectCount& operator=(const ComObjectCount&) = delete;
};

// The faults in force (all answers real when no test set any).
seams::WmiFaults currentWmiFaults();

// Updates the record of call arguments, under its lock.
void noteWmiArguments(const std::function<void(seams::WmiCallArguments*)>& update);

// Makes the WMI locator for CoCreateInstance.
HRESULT createWbemLocator(REFIID riid, void** object);

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_COM_INTERNAL_H_
