// WMI: locator, services, enumerator, class objects.
#ifndef NUXO_PLATFORM_LINUX_WBEM_H_
#define NUXO_PLATFORM_LINUX_WBEM_H_

#include "platform/linux/types.h"

#endif  // NUXO_PLATFORM_LINUX_WBEM_H_
