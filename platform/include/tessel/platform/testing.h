/* Platform layer: a switch for tests of the callers' failure paths.  It makes
 * a named call of the layer fail as it would when the system runs out of
 * resources, so every "zero or null on failure" branch of a caller can be
 * reached on purpose. */
#ifndef TESSEL_PLATFORM_TESTING_H
#define TESSEL_PLATFORM_TESTING_H

#include "tessel/platform/types.h"

PLATFORM_EXTERN_C_BEGIN

/* The nth next call (1 = the very next) of the function named `function`
 * (e.g. "CreateDIBSection") fails and the switch disarms itself.  A null name
 * or nth <= 0 disarms it.  Calls that can be made to fail: CreateCompatibleDC,
 * CreateDIBSection, CreateCompatibleBitmap, SelectObject, BitBlt, StretchBlt,
 * SetStretchBltMode, GetDC. */
WINAPI_EXPORT void TesselPlatformFailCall(const char *function, int nth);

/* Device contexts, windows and GDI objects alive now (stock objects count
 * once made), so a test can prove a caller released everything it made. */
WINAPI_EXPORT int TesselPlatformLiveObjects(void);

/* A bare window with a white client area of the given size and nothing of
 * the USER part (no class, no desktop window), for tests of code that draws
 * into windows; null on failure.  Ended with TesselPlatformDestroyWindow. */
WINAPI_EXPORT HWND TesselPlatformCreateWindow(int width, int height);
WINAPI_EXPORT void TesselPlatformDestroyWindow(HWND window);

PLATFORM_EXTERN_C_END

#endif
