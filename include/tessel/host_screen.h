/* The host's record of a screen, as the device-context bridge reads it.
 *
 * A screen is a picture held by a memory device context of the platform
 * layer, shown in a window.  The plug-in captures from and draws onto
 * memoryDc, then (when the host allows) copies the visible part into the
 * window.  The plug-in only reads this record. */
#ifndef TESSEL_HOST_SCREEN_H
#define TESSEL_HOST_SCREEN_H

#include <stdint.h>

#include "tessel/host.h"
#include "tessel/platform/types.h"

struct HostScreen {
    HDC memoryDc;                  /* the screen's picture: capture source and drawing target */
    HPALETTE paletteHandle;        /* selected and realised on refresh; NULL = none */
    HWND windowHandle;             /* the window refreshed */
    int32_t displayMode;           /* 2 = the refresh copies nothing */
    int16_t redrawFlag;            /* 0 = no refresh at all */
    int32_t viewWidth, viewHeight; /* size copied to the window */
    int32_t scrollX, scrollY;      /* origin of the copy within the picture */
};

#endif
