// CoCreateGuid.
//
//   CoCreateGuid   a version-4 GUID (RFC 4122 variant) from 122 bits of the
//                  kernel's random source (getrandom); needs no COM
//                  initialisation; E_POINTER for a null GUID, and when the
//                  random source fails, HRESULT_FROM_WIN32 of
//                  ERROR_GEN_FAILURE with nothing written
#ifndef NUXO_PLATFORM_LINUX_GUID_H_
#define NUXO_PLATFORM_LINUX_GUID_H_

#include "platform/linux/com.h"
#include "platform/linux/types.h"

HRESULT WINAPI CoCreateGuid(GUID* pguid);

#endif  // NUXO_PLATFORM_LINUX_GUID_H_
