/* Platform layer: the shell.  ShellExecuteA opens web addresses in the
 * desktop's browser through xdg-open, started directly (never through a
 * command interpreter), with the address as its one argument. */
#ifndef TESSEL_PLATFORM_SHELL_H
#define TESSEL_PLATFORM_SHELL_H

#include "tessel/platform/types.h"

/* ShellExecuteA results: above 32 on success, otherwise one of these. */
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

PLATFORM_EXTERN_C_BEGIN

/* Only the default verb (NULL) or "open" of an http:// or https:// address
 * without parameters is carried out; anything else fails with
 * SE_ERR_NOASSOC.  The address must be free of spaces and control
 * characters.  Success means xdg-open was started and did not report a
 * failure within a short wait; the browser's own window is its business, so
 * the show command is not used. */
WINAPI_EXPORT HINSTANCE WINAPI ShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                             INT show);

PLATFORM_EXTERN_C_END

#endif
