// Code-page conversion.
#ifndef NUXO_PLATFORM_LINUX_CODEPAGE_H_
#define NUXO_PLATFORM_LINUX_CODEPAGE_H_

#include "platform/linux/types.h"

#endif  // NUXO_PLATFORM_LINUX_CODEPAGE_H_
