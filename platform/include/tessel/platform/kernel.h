/* Platform layer: kernel services.  The per-thread last error, module handles
 * and their resources, movable global memory, and the 8-bit string helpers
 * (lstrcatA, wsprintfA) the callers use. */
#ifndef TESSEL_PLATFORM_KERNEL_H
#define TESSEL_PLATFORM_KERNEL_H

#include "tessel/platform/types.h"

#include <stdarg.h>

/* Error codes reported through GetLastError. */
#define ERROR_SUCCESS 0
#define NO_ERROR 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_BAD_FORMAT 11
#define ERROR_OUTOFMEMORY 14
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NOT_LOCKED 158
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_HAS_WINDOWS 1412
#define ERROR_TLW_WITH_WSCHILD 1406
#define ERROR_INVALID_WINDOW_HANDLE 1400

/* Global memory flags. */
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

/* Resource identifiers: a number below 0x10000 passed where a name goes. */
#define MAKEINTRESOURCEA(id) ((LPSTR)(ULONG_PTR)(WORD)(id))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define TESSEL_RT_ICON_FILE 14

/* A program's resources.  A Linux executable has no resource section, so a
 * program that has resources defines this table under the exported name
 * TesselResources (ending with an entry whose data is NULL); LoadImageA and
 * FindResourceA find it in the module given as the instance. */
typedef struct tagTESSELRESOURCE {
    WORD type; /* TESSEL_RT_ICON_FILE (as RT_GROUP_ICON): a whole .ico file */
    WORD id;
    const BYTE *data;
    DWORD size;
} TESSELRESOURCE;
typedef const TESSELRESOURCE *HRSRC;
#define TESSEL_RESOURCE_TABLE_NAME "TesselResources"

PLATFORM_EXTERN_C_BEGIN

WINAPI_EXPORT DWORD WINAPI GetLastError(void);
WINAPI_EXPORT void WINAPI SetLastError(DWORD code);

/* NULL names the program itself; any other name a shared object already
 * loaded into the process. */
WINAPI_EXPORT HMODULE WINAPI GetModuleHandleA(LPCSTR name);
/* Resources by number (MAKEINTRESOURCE); named resources are not kept.  A
 * loaded resource is the module's own read-only bytes: nothing to free. */
WINAPI_EXPORT HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
WINAPI_EXPORT HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
WINAPI_EXPORT LPVOID WINAPI LockResource(HGLOBAL loaded);
WINAPI_EXPORT DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

/* Global memory.  A movable block is reached only between GlobalLock and
 * GlobalUnlock; a fixed block's handle is its address.  Handles that were
 * never issued or are already freed are refused with ERROR_INVALID_HANDLE. */
WINAPI_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT flags, size_t bytes);
WINAPI_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL memory);
WINAPI_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL memory);
WINAPI_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
WINAPI_EXPORT size_t WINAPI GlobalSize(HGLOBAL memory);

/* 8-bit strings.  lstrcatA returns NULL when either argument is NULL. */
WINAPI_EXPORT LPSTR WINAPI lstrcatA(LPSTR destination, LPCSTR source);
WINAPI_EXPORT int WINAPI lstrlenA(LPCSTR text);

/* Formatting: %s %c %d %i %u %x %X %%, flags '-', '0', '#', a width, a
 * precision and the l/h size prefixes, no floating point.  The result is
 * always terminated and cut to fit: wsprintfA writes at most 1024 bytes (its
 * documented limit), wnsprintfA at most `capacity` bytes.  Each returns the
 * characters stored, without the terminator; wnsprintfA returns -1 for a
 * capacity below 1. */
WINAPI_EXPORT int wsprintfA(LPSTR buffer, LPCSTR format, ...);
WINAPI_EXPORT int wnsprintfA(LPSTR buffer, int capacity, LPCSTR format, ...);
WINAPI_EXPORT int WINAPI wvnsprintfA(LPSTR buffer, int capacity, LPCSTR format, va_list args);

PLATFORM_EXTERN_C_END

#ifdef __cplusplus
/* Given a character array, wsprintfA never writes past its end. */
template <size_t N, typename... Args> inline int wsprintfA(char (&buffer)[N], LPCSTR format, Args... args) {
    static_assert(N <= 0x7FFFFFFF, "buffer too large");
    return wnsprintfA(buffer, static_cast<int>(N < 1025 ? N : 1025), format, args...);
}
#endif

#endif
