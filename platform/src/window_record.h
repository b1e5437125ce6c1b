/* The window record HWND points to, and the internal calls the USER part of
 * the layer makes to give a window its client-area pixels.
 *
 * The GDI part owns the client surface: 32-bit top-down BGRX pixels, the
 * picture a window DC (GetDC) draws into and the one the USER part shows on
 * the desktop.  The USER part owns everything else in the record: it creates
 * the record with windowCreate, fills the fields below `user` (or keeps its
 * own record there), sizes the client area with windowResize whenever the
 * window's size changes, and ends with windowDestroy. */
#ifndef TESSEL_PLATFORM_WINDOW_RECORD_H
#define TESSEL_PLATFORM_WINDOW_RECORD_H

#include "gdi_object.h"

struct TesselWindow {
    tessel::platform::GdiObject head; // kind Window; registered while alive
    HWND parent;
    int32_t x, y;                      // position in the parent's client area (or desktop)
    int32_t clientWidth, clientHeight; // size of the client surface
    tessel::platform::Surface surface; // the client area's pixels (owned here)

    /* Owned by the USER part of the layer. */
    void *user;      // the USER part's own record
    void *sdlWindow; // the desktop window, when shown
};

namespace tessel::platform {

/* A new registered window record with a white client area of the given size
 * (0 x 0 allowed); null when memory runs out. */
PLATFORM_INTERNAL HWND windowCreate(HWND parent, int32_t width, int32_t height);

/* Gives the client area a new size, keeping the pixels that still fit and
 * painting new ones white.  False (and the old surface kept) when memory runs
 * out or a size is negative. */
PLATFORM_INTERNAL bool windowResize(HWND window, int32_t width, int32_t height);

/* Frees the client surface and the record.  Window DCs still out lose their
 * target: drawing on them fails from then on. */
PLATFORM_INTERNAL void windowDestroy(HWND window);

/* True while the record is alive. */
PLATFORM_INTERNAL bool windowIsLive(HWND window);

/* Called when a window DC is released (ReleaseDC, or DeleteDC on it): what
 * was drawn through it is complete and the window should be shown again.
 * Null until the USER part sets it to its own "present this window" call. */
PLATFORM_INTERNAL extern void (*windowDrawn)(HWND window);

/* Size of the desktop the screen DC and GetDeviceCaps report (1024 x 768
 * until the USER part knows the real display). */
PLATFORM_INTERNAL void screenSetSize(int32_t width, int32_t height);
PLATFORM_INTERNAL int32_t screenWidth();
PLATFORM_INTERNAL int32_t screenHeight();

} // namespace tessel::platform

#endif
