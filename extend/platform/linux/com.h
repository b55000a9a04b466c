// COM: apartments, class objects, BSTR and VARIANT.
#ifndef NUXO_PLATFORM_LINUX_COM_H_
#define NUXO_PLATFORM_LINUX_COM_H_

#include "platform/linux/types.h"

#endif  // NUXO_PLATFORM_LINUX_COM_H_
