// Pipes, child processes and handles.
//
//   CreatePipe          an anonymous pipe; both ends inheritable when the
//                       security attributes say so; the size is the system's
//   PeekNamedPipe       on a read end: the bytes waiting, or failure with
//                       ERROR_BROKEN_PIPE once the pipe is empty and every
//                       write end is closed (no peek into a buffer)
//   ReadFile            on a read end: blocks until at least one byte or the
//                       end of the pipe, and returns what is there; at the
//                       end it fails with ERROR_BROKEN_PIPE
//   GetStartupInfoW     the process's standard handles, STARTF_USESTDHANDLES
//   CreateProcessW      the command line split by the CommandLineToArgvW
//                       rules; the program is the application name when one
//                       is given, else the first word looked up in the
//                       absolute entries of PATH alone (never the current
//                       directory or the program's folder); with
//                       STARTF_USESTDHANDLES the child's standard input,
//                       output and error are the given handles (a null one,
//                       or a standard stream the process has closed, reads
//                       or writes /dev/null); only inheritable handles
//                       reach the child, and only when inheritance is asked
//                       for; the child takes the process's environment (an
//                       environment block is ERROR_NOT_SUPPORTED) and the
//                       given current directory, else the process's
//   WaitForSingleObject on a process or thread handle: WAIT_OBJECT_0 once the
//                       child has ended, WAIT_TIMEOUT when the time runs out
//   SetHandleInformation
//                       on any handle of the stand-in's own: with
//                       HANDLE_FLAG_INHERIT in the mask, the flag's bit of
//                       the flags decides whether the handle reaches
//                       children; HANDLE_FLAG_PROTECT_FROM_CLOSE may be
//                       cleared (there is nothing to clear) but not set
//                       (ERROR_NOT_SUPPORTED); other bits are ignored
//   CloseHandle         any handle of the stand-in's own
//   Sleep, GetTickCount64
//
// Handles are the stand-in's own file descriptors, opened close-on-exec and
// never on 0, 1 or 2 (descriptors.h), so nothing leaks into other children
// and no host stream is taken; a process handle is a pidfd. A child is
// not the caller's child in the Linux sense: it is started through a second
// fork, so it never stays behind as a zombie when its handles are closed
// before it ends. Neither fork runs the host's fork handlers. In a process that is its own reaper (PID 1 of a PID
// namespace, a child subreaper) the child comes back to it, and a thread
// of the stand-in collects it when it ends (reaper.h). Failures set the last error: ERROR_INVALID_HANDLE for a
// handle that is not the stand-in's, ERROR_INVALID_PARAMETER for a missing
// argument, ERROR_FILE_NOT_FOUND for a program that cannot be found,
// ERROR_ACCESS_DENIED for one that may not be run, ERROR_BAD_EXE_FORMAT for
// one the kernel cannot run, ERROR_NOT_SUPPORTED for what the stand-in does
// not do.
#ifndef NUXO_PLATFORM_LINUX_PROCESS_H_
#define NUXO_PLATFORM_LINUX_PROCESS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/types.h"

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u
#define HANDLE_FLAG_INHERIT 0x00000001u
#define HANDLE_FLAG_PROTECT_FROM_CLOSE 0x00000002u

#ifndef ERROR_INVALID_FUNCTION
#define ERROR_INVALID_FUNCTION 1u
#endif
#ifndef ERROR_PATH_NOT_FOUND
#define ERROR_PATH_NOT_FOUND 3u
#endif
#ifndef ERROR_TOO_MANY_OPEN_FILES
#define ERROR_TOO_MANY_OPEN_FILES 4u
#endif
#ifndef ERROR_BROKEN_PIPE
#define ERROR_BROKEN_PIPE 109u
#endif
#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193u
#endif
#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267u
#endif

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

BOOL WINAPI CreatePipe(HANDLE* hReadPipe, HANDLE* hWritePipe,
                       LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD nSize);
BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize,
                          LPDWORD lpBytesRead, LPDWORD lpTotalBytesAvail,
                          LPDWORD lpBytesLeftThisMessage);
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
VOID WINAPI GetStartupInfoW(LPSTARTUPINFOW lpStartupInfo);
BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment,
                           LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags);
BOOL WINAPI CloseHandle(HANDLE hObject);
VOID WINAPI Sleep(DWORD dwMilliseconds);
ULONGLONG WINAPI GetTickCount64();

namespace nuxo {
namespace platform {

// The Linux twin of the Windows lookup of a WMI tool (platform/win32.h): the
// first absolute entry of PATH that holds an executable regular file named
// `name`. Empty and relative entries are skipped, so neither the current
// directory nor the host's folder is ever searched. False when none holds
// one.
bool wmiToolPath(const wchar_t* name, std::wstring* path);

}  // namespace platform

namespace standin {

// What a stand-in handle stands for.
enum class HandleKind { Device, PipeRead, PipeWrite, Process, Thread };

struct HandleInfo {
  HandleKind kind = HandleKind::Device;
  int fd = -1;             // owned by the handle
  bool inheritable = false;
  int pid = 0;             // Process, Thread
  std::string linkName;    // Device: the name of its link
  bool scripted = false;   // Device: answered by a test script
};

// Takes ownership of info.fd and answers its handle.
HANDLE registerHandle(const HandleInfo& info);

// The stand-in's record of a handle. False for a handle it did not make.
bool findHandle(HANDLE handle, HandleInfo* info);

// The handle that names a process's standard stream 0, 1 or 2 (not owned).
HANDLE standardHandle(int fd);

// The command line split as CommandLineToArgvW splits it: the first word
// ends at the first space or tab, or runs from a leading quote to the next
// quote with no escapes; in the other words 2n backslashes before a quote
// give n and the quote opens or closes a quoted part, 2n + 1 give n and a
// literal quote, other backslashes stand for themselves, and two quotes
// inside a quoted part give one literal quote and close it.
std::vector<std::wstring> splitCommandLine(const wchar_t* commandLine);

}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_PROCESS_H_
