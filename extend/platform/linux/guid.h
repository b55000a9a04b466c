// CoCreateGuid.
#ifndef NUXO_PLATFORM_LINUX_GUID_H_
#define NUXO_PLATFORM_LINUX_GUID_H_

#include "platform/linux/types.h"

#endif  // NUXO_PLATFORM_LINUX_GUID_H_
