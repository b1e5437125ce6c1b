// Painting: update state, BeginPaint/EndPaint, and the composition of a
// top-level window's picture (frame, client area, children) that the desktop
// shows and PrintWindow copies.
#include "entry_guard.h"
#include "gdi_surface.h"
#include "user_window.h"

#include <algorithm>
#include <cstring>

namespace tessel::platform {
namespace {

// Set whenever something may have altered a window's picture; presentChanged consumes it and
// recomposes the screen.
bool changed = false;

void copyClient(HWND hwnd, Surface &image, int originX, int originY, RECT clip) {
    const Surface &client = hwnd->surface;
    // The client rectangle, placed at the origin in image coordinates, intersected with the clip.
    const RECT area{std::max<LONG>(clip.left, originX), std::max<LONG>(clip.top, originY),
                    std::min<LONG>(clip.right, originX + client.width),
                    std::min<LONG>(clip.bottom, originY + client.height)};
    // Nothing is copied when the intersection is empty or the client has no pixels yet.
    if (area.right <= area.left || area.bottom <= area.top || !client.bits) return;
    for (LONG y = area.top; y < area.bottom; ++y) {
        // Copies whole rows of 4-byte pixels. Source coordinates are image coordinates minus the
        // origin.
        const uint8_t *from = rowAt(client, y - originY) + size_t(area.left - originX) * 4;
        std::memcpy(rowAt(image, y) + size_t(area.left) * 4, from, size_t(area.right - area.left) * 4);
    }
}

// The client area at (originX, originY) of the image, then its visible
// children over it, each clipped to its parent's client area.
void composeClient(HWND hwnd, Surface &image, int originX, int originY, RECT clip) {
    copyClient(hwnd, image, originX, originY, clip);
    // The clip for the children is this window's client area cut by its own clip. A grandchild is
    // therefore bounded by every ancestor, not only by its parent.
    const RECT own{std::max<LONG>(clip.left, originX), std::max<LONG>(clip.top, originY),
                   std::min<LONG>(clip.right, originX + hwnd->clientWidth),
                   std::min<LONG>(clip.bottom, originY + hwnd->clientHeight)};
    // Children are drawn in list order, so later children cover earlier ones. Child positions are
    // relative to the parent's client area.
    for (HWND child : userOf(hwnd)->children)
        if (userOf(child)->visible) composeClient(child, image, originX + child->x, originY + child->y, own);
}

void paintNow(HWND hwnd) {
    UserWindow *u = userOf(hwnd);
    // The WM_PAINT handler is expected to call BeginPaint, which clears needsPaint.
    if (u->needsPaint && IsWindowVisible(hwnd)) SendMessageA(hwnd, WM_PAINT, 0, 0);
    // The paint handler may destroy the window, so it is checked again before its children are
    // read.
    if (!userIsWindow(hwnd)) return;
    // The list is copied because child paint handlers may add or remove children.
    const std::vector<HWND> children = userOf(hwnd)->children;
    for (HWND child : children)
        if (userIsWindow(child)) paintNow(child);
}

} // namespace

// The surface points into the vector's storage without copying, so it is valid only while the
// vector lives and is not resized. Rows are width * 4 bytes, top-down.
Surface surfaceView(std::vector<uint32_t> &pixels, int width, int height) {
    Surface s;
    s.width = width;
    s.height = height;
    s.bitCount = 32;
    s.topDown = true;
    s.stride = uint32_t(width) * 4;
    s.bits = reinterpret_cast<uint8_t *>(pixels.data());
    surfaceSetDefaultMasks(s, 32);
    return s;
}

void markChanged() { changed = true; }

HWND findWindowToPaint() {
    // Returns the first window needing paint in allWindows order. nextMessage turns it into a
    // WM_PAINT message.
    for (HWND hwnd : allWindows())
        if (userOf(hwnd)->needsPaint && IsWindowVisible(hwnd)) return hwnd;
    return nullptr;
}

void invalidateTree(HWND hwnd) {
    UserWindow *u = userOf(hwnd);
    // The whole subtree is marked for both painting and erasing.
    u->needsPaint = true;
    u->needsErase = true;
    for (HWND child : u->children) invalidateTree(child);
}

std::vector<uint32_t> composeWindow(HWND top, int &width, int &height) {
    const UserWindow *u = userOf(top);
    // A window rectangle with negative extent gives an empty picture rather than a negative size.
    width = std::max<LONG>(0, u->rect.right - u->rect.left);
    height = std::max<LONG>(0, u->rect.bottom - u->rect.top);
    // Pixels left uncovered by the frame and client areas keep the button-face colour.
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), sysRgb(COLOR_BTNFACE));
    Surface image = surfaceView(pixels, width, height);
    if (hasFrame(u->style)) drawFrame(top, image);
    const RECT inset = frameInsets(u->style);
    // The client area is placed inside the frame at the frame insets. Its clip is the whole image.
    composeClient(top, image, inset.left, inset.top, RECT{0, 0, width, height});
    return pixels;
}

// What was drawn through a window DC shows at once, message loop or not.
void presentDrawn(HWND hwnd) {
    // The desktop is never presented. Drawing into a child shows through its top-level window.
    if (!userIsWindow(hwnd) || hwnd == desktopWindow()) return;
    HWND top = topLevelOf(hwnd);
    if (!top || !userOf(top)->visible) return;
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = composeWindow(top, width, height);
    displayPresent(top, pixels, width, height);
}

void presentChanged() {
    if (!changed) return;
    // The flag is cleared first. Every visible top-level window is then recomposed, not only the
    // ones that changed.
    changed = false;
    for (HWND hwnd : allWindows()) {
        if (!isTopLevel(hwnd) || !userOf(hwnd)->visible) continue;
        int width = 0, height = 0;
        const std::vector<uint32_t> pixels = composeWindow(hwnd, width, height);
        displayPresent(hwnd, pixels, width, height);
    }
}

} // namespace tessel::platform

using namespace tessel::platform;

extern "C" {

WINAPI_EXPORT HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT *paint) try {
    if (!userIsWindow(hwnd) || !paint || hwnd == desktopWindow()) return nullptr;
    HDC hdc = GetDC(hwnd);
    if (!hdc) return nullptr;
    UserWindow *u = userOf(hwnd);
    *paint = PAINTSTRUCT{};
    paint->hdc = hdc;
    // The paint rectangle is always the whole client area, since invalidation is not tracked per
    // rectangle.
    paint->rcPaint = RECT{0, 0, hwnd->clientWidth, hwnd->clientHeight};
    paint->fErase = FALSE;
    if (u->needsErase) {
        u->needsErase = false;
        // fErase is TRUE when the WM_ERASEBKGND handler returned 0, meaning the background was not
        // erased and the painter should do it.
        paint->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    }
    // Clearing needsPaint is what stops findWindowToPaint from offering this window again.
    u->needsPaint = false;
    return hdc;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT *paint) try {
    if (!paint) return FALSE;
    ReleaseDC(hwnd, paint->hdc);
    // The change is shown at the next presentChanged, for example when GetMessageA goes idle or
    // UpdateWindow returns.
    markChanged();
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI InvalidateRect(HWND hwnd, const RECT *, BOOL erase) try {
    if (!hwnd) {
        // A null handle invalidates every window.
        for (HWND each : allWindows()) InvalidateRect(each, nullptr, erase);
        return TRUE;
    }
    if (!userIsWindow(hwnd) || hwnd == desktopWindow()) return FALSE;
    UserWindow *u = userOf(hwnd);
    u->needsPaint = true;
    // The given rectangle is ignored, so the whole window is invalidated. An earlier erase request
    // is never cancelled by a later FALSE.
    u->needsErase = u->needsErase || erase;
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI UpdateWindow(HWND hwnd) try {
    if (!userIsWindow(hwnd) || hwnd == desktopWindow()) return FALSE;
    // Paints the window and its subtree synchronously, then shows the result without waiting for
    // the message loop.
    paintNow(hwnd);
    presentChanged();
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI PrintWindow(HWND hwnd, HDC hdc, UINT flags) try {
    Surface *target = dcSurface(hdc);
    if (!userIsWindow(hwnd) || hwnd == desktopWindow() || !target) return FALSE;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0, fromX = 0, fromY = 0;
    if (isTopLevel(hwnd)) {
        pixels = composeWindow(hwnd, width, height);
        // PW_CLIENTONLY skips the frame: with insets of 4 and 24, target pixel (0, 0) is read from
        // composed pixel (4, 24).
        if (flags & PW_CLIENTONLY) {
            const RECT inset = frameInsets(userOf(hwnd)->style);
            fromX = inset.left;
            fromY = inset.top;
        }
    } else {
        width = hwnd->clientWidth;
        height = hwnd->clientHeight;
        // A child is composed from its client area and its descendants only, over black.
        pixels.assign(size_t(width) * size_t(height), 0);
        Surface image = surfaceView(pixels, width, height);
        composeClient(hwnd, image, 0, 0, RECT{0, 0, width, height});
    }
    // The copy never exceeds the target surface or, for PW_CLIENTONLY, the client size.
    const int copyWidth = std::min(target->width, (flags & PW_CLIENTONLY) ? hwnd->clientWidth : width);
    const int copyHeight = std::min(target->height, (flags & PW_CLIENTONLY) ? hwnd->clientHeight : height);
    PixelCodec codec;
    codecInit(codec, *target);
    for (int y = 0; y < copyHeight; ++y)
        for (int x = 0; x < copyWidth; ++x)
            writeRaw(rowAt(*target, y), x, target->bitCount,
                     codec.fromRgb(pixels[size_t(y + fromY) * size_t(width) + size_t(x + fromX)] & 0xFFFFFF));
    return TRUE;
}
ENTRY_GUARD(FALSE)

} // extern "C"
