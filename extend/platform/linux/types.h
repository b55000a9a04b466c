// Win32 base types and result codes, with the widths Windows gives them.
#ifndef NUXO_PLATFORM_LINUX_TYPES_H_
#define NUXO_PLATFORM_LINUX_TYPES_H_

#include <cstdint>

typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint16_t USHORT;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef int32_t INT;
typedef uint64_t ULONGLONG;
typedef int64_t LONGLONG;
typedef uint64_t ULONG64;
typedef int32_t HRESULT;
typedef wchar_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void VOID;
typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef ULONG* PULONG;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;

#define WINAPI
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// The calling thread's last-error code, which Windows keeps per thread.
namespace nuxo {
namespace standin {
inline DWORD& lastErrorSlot() {
  thread_local DWORD code = 0;
  return code;
}
}  // namespace standin
}  // namespace nuxo
inline DWORD WINAPI GetLastError() { return nuxo::standin::lastErrorSlot(); }
inline void WINAPI SetLastError(DWORD code) { nuxo::standin::lastErrorSlot() = code; }

#define ERROR_SUCCESS 0u
#define ERROR_FILE_NOT_FOUND 2u
#define ERROR_ACCESS_DENIED 5u
#define ERROR_INVALID_HANDLE 6u
#define ERROR_NOT_ENOUGH_MEMORY 8u
#define ERROR_GEN_FAILURE 31u
#define ERROR_NOT_SUPPORTED 50u
#define ERROR_INVALID_PARAMETER 87u
#define ERROR_INSUFFICIENT_BUFFER 122u
#define ERROR_BUFFER_OVERFLOW 111u
#define ERROR_NO_DATA 232u

#endif  // NUXO_PLATFORM_LINUX_TYPES_H_
