// Pipes, child processes and handles.
#ifndef NUXO_PLATFORM_LINUX_PROCESS_H_
#define NUXO_PLATFORM_LINUX_PROCESS_H_

#include "platform/linux/types.h"

#endif  // NUXO_PLATFORM_LINUX_PROCESS_H_
