// Device requests: CreateFileW, DeviceIoControl.
//
//   CreateFileW      the device interface path of a network adapter,
//                    "\\.\" + its PNPDeviceID with "#" for "\" +
//                    "#{ad498944-762f-11d0-8dcb-00c04fc3358c}" (compared
//                    without regard to case), opens that adapter when a bus
//                    device stands behind its link; a software link
//                    (PNPDeviceID "ROOT\...") and every other path fail with
//                    INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND
//   DeviceIoControl  IOCTL_NDIS_QUERY_GLOBAL_STATS with the object identifier
//                    OID_802_3_PERMANENT_ADDRESS, synchronous: the permanent
//                    address that the link's driver reports to the kernel
//                    (ethtool's ETHTOOL_GPERMADDR); a driver that reports none
//                    (length 0 or all zero) fails the request with
//                    ERROR_NOT_SUPPORTED, as does any other object
//                    identifier; another control code is
//                    ERROR_INVALID_FUNCTION, an output buffer too small for
//                    the address ERROR_INSUFFICIENT_BUFFER
//
// The device handle is a socket of the calling thread's network namespace;
// CloseHandle (process.h) closes it.
#ifndef NUXO_PLATFORM_LINUX_DEVIO_H_
#define NUXO_PLATFORM_LINUX_DEVIO_H_

#include "platform/linux/process.h"
#include "platform/linux/types.h"

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define OPEN_EXISTING 3u

#define IOCTL_NDIS_QUERY_GLOBAL_STATS 0x00170002u
#define OID_802_3_PERMANENT_ADDRESS 0x01010101u

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                          HANDLE hTemplateFile);

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer,
                            DWORD nInBufferSize, LPVOID lpOutBuffer, DWORD nOutBufferSize,
                            LPDWORD lpBytesReturned, LPOVERLAPPED lpOverlapped);

#endif  // NUXO_PLATFORM_LINUX_DEVIO_H_
