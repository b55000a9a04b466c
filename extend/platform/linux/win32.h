// Linux stand-in for the Win32 calls that the identity code makes. Written
// from what that code expects of each call; every answer comes from the
// running system.
//
//   GetAdaptersAddresses        the kernel's links (netlink), in interface
//                               index order; loopback and links without a
//                               hardware address have PhysicalAddressLength 0
//   CreateFileW, DeviceIoControl
//                               a network adapter's device interface and the
//                               permanent address its driver reports (devio.h)
//   CreatePipe, PeekNamedPipe, ReadFile, GetStartupInfoW, CreateProcessW,
//   WaitForSingleObject, SetHandleInformation, CloseHandle, Sleep,
//   GetTickCount64
//                               pipes and child processes (process.h)
//   CoCreateGuid                a version-4 GUID from getrandom (guid.h)
//   AcquireSRWLockExclusive, ReleaseSRWLockExclusive
//                               a statically made lock (synch.h)
//   CoInitializeEx, CoUninitialize, CoCreateInstance, CoSetProxyBlanket,
//   SysAllocString, SysFreeString, VariantInit, VariantClear
//                               per-thread apartments; the WMI locator (com.h)
//   IWbemLocator, IWbemServices, IEnumWbemClassObject, IWbemClassObject
//                               WQL over five classes read from sysfs, the
//                               machine id, the links and CPUID (wbem.h)
//   MultiByteToWideChar, WideCharToMultiByte, GetACP
//                               Windows-1252 as CP_ACP, and UTF-8 (codepage.h)
//   platform::writeStdoutLine   the module's diagnostic lines on descriptor 1,
//                               never lost to a full or non-blocking pipe
//                               (standard_output.h)
//
// Rules kept as Windows keeps them:
//   - the two-call sizing rule: a buffer that is absent or too small is
//     answered ERROR_BUFFER_OVERFLOW with the size needed, and nothing is
//     written into it;
//   - bad arguments are answered ERROR_INVALID_PARAMETER, an empty list
//     ERROR_NO_DATA, a system failure ERROR_GEN_FAILURE;
//   - wide text is UTF-16 code units in wchar_t.
#ifndef NUXO_PLATFORM_LINUX_WIN32_H_
#define NUXO_PLATFORM_LINUX_WIN32_H_

#include "platform/linux/types.h"
#include "platform/linux/iphlpapi.h"
#include "platform/linux/com.h"
#include "platform/linux/wbem.h"
#include "platform/linux/codepage.h"
#include "platform/linux/devio.h"
#include "platform/linux/process.h"
#include "platform/linux/guid.h"
#include "platform/linux/standard_output.h"
#include "platform/linux/synch.h"

#endif  // NUXO_PLATFORM_LINUX_WIN32_H_
