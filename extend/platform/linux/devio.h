// Device requests: CreateFileW, DeviceIoControl.
#ifndef NUXO_PLATFORM_LINUX_DEVIO_H_
#define NUXO_PLATFORM_LINUX_DEVIO_H_

#include "platform/linux/types.h"

#endif  // NUXO_PLATFORM_LINUX_DEVIO_H_
