// Window records and their client-area surfaces.
#include "entry_guard.h"
#include "gdi_surface.h"
#include "tessel/platform/testing.h"
#include "window_record.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

// The desktop size that screenWidth and screenHeight report, read and written atomically; it
// starts at 1024 x 768 until screenSetSize stores a positive size.
std::atomic<int32_t> desktopWidth{1024};
std::atomic<int32_t> desktopHeight{768};

/* A white 32-bit top-down client surface; a 0 x 0 area has no pixels. */
bool clientSurface(Surface &s, int32_t width, int32_t height) {
    // The surface is reset before any check, so on failure it holds no pixels.
    s = Surface{};
    if (width < 0 || height < 0) return false;
    // An empty side still gets the 32-bit top-down format and default masks but no pixel buffer;
    // for example, 0 x 100 returns true with nothing allocated.
    if (width == 0 || height == 0) {
        s.bitCount = 32;
        s.topDown = true;
        surfaceSetDefaultMasks(s, 32);
        return true;
    }
    if (!surfaceAllocate(s, width, height, 32, true)) return false;
    surfaceSetDefaultMasks(s, 32);
    // Every byte of every row, padding included, is set to 0xFF, which makes each 32-bit pixel
    // white.
    std::memset(s.bits, 0xFF, size_t(s.stride) * size_t(height));
    return true;
}

} // namespace

void (*windowDrawn)(HWND window) = nullptr;

HWND windowCreate(HWND parent, int32_t width, int32_t height) {
    auto *window = new (std::nothrow) TesselWindow{};
    if (!window) return nullptr;
    // The surface is built before registration, so a window that fails either step is deleted
    // without ever being a live handle.
    if (!clientSurface(window->surface, width, height)) {
        delete window;
        return nullptr;
    }
    window->head.kind = Kind::Window;
    window->parent = parent;
    window->clientWidth = width;
    window->clientHeight = height;
    // Registration comes last; on failure the surface is released with surfaceFree before the
    // record is deleted.
    if (!gdiRegister(window, Kind::Window)) {
        surfaceFree(window->surface);
        delete window;
        return nullptr;
    }
    return window;
}

bool windowResize(HWND window, int32_t width, int32_t height) {
    if (!windowIsLive(window)) return false;
    // The same size is a no-op that keeps the pixels; a negative size fails in clientSurface and
    // leaves the old surface untouched.
    if (width == window->clientWidth && height == window->clientHeight) return true;
    Surface fresh;
    if (!clientSurface(fresh, width, height)) return false;
    Surface &old = window->surface;
    // The overlapping top-left area is copied row by row; growing 100 x 50 to 200 x 80 keeps the
    // old 100 x 50 pixels, and the rest stays white.
    int32_t keepWidth = std::min(width, old.width), keepHeight = std::min(height, old.height);
    for (int32_t y = 0; y < keepHeight; ++y) std::memcpy(rowAt(fresh, y), rowAt(old, y), size_t(keepWidth) * 4);
    surfaceFree(old);
    window->surface = fresh;
    window->clientWidth = width;
    window->clientHeight = height;
    return true;
}

// A handle that is not live is ignored; a live one is unregistered before its surface and record
// are freed, so it stops being live before its memory goes.
void windowDestroy(HWND window) {
    if (!windowIsLive(window)) return;
    gdiUnregister(window);
    surfaceFree(window->surface);
    delete window;
}

bool windowIsLive(HWND window) { return gdiIsLive(window, Kind::Window); }

// Non-positive sizes are ignored, so the desktop always stays at least 1 x 1.
void screenSetSize(int32_t width, int32_t height) {
    if (width > 0 && height > 0) {
        desktopWidth = width;
        desktopHeight = height;
    }
}

int32_t screenWidth() { return desktopWidth; }

int32_t screenHeight() { return desktopHeight; }

} // namespace tessel::platform

// The client rectangle always starts at 0,0; a dead handle or a null rect gives FALSE.
extern "C" WINAPI_EXPORT BOOL WINAPI GetClientRect(HWND hwnd, RECT *rect) try {
    if (!windowIsLive(hwnd) || !rect) return FALSE;
    *rect = RECT{0, 0, hwnd->clientWidth, hwnd->clientHeight};
    return TRUE;
}
ENTRY_GUARD(FALSE)

extern "C" WINAPI_EXPORT HWND TesselPlatformCreateWindow(int width, int height) try {
    return windowCreate(nullptr, width, height);
}
ENTRY_GUARD(nullptr)

extern "C" WINAPI_EXPORT void TesselPlatformDestroyWindow(HWND window) try { windowDestroy(window); }
ENTRY_GUARD()
