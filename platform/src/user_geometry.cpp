// Window geometry: frame metrics, the desktop window, positions and sizes,
// and conversions between client and screen coordinates.
#include "entry_guard.h"
#include "user_window.h"

#include <algorithm>

namespace tessel::platform {
namespace {

constexpr int kCaption = kCaptionHeight;
// Only the button width is set here; the 14-pixel height comes from the rectangle built in
// frameButtonRect.
constexpr int kFrameButton = 16; // caption buttons are 16 x 14

// Child windows never get a caption; any other window gets one when all WS_CAPTION bits are set or
// when it is not a popup, so overlapped windows always have one.
bool hasCaption(DWORD style) {
    if (style & WS_CHILD) return false;
    return (style & WS_CAPTION) == WS_CAPTION || !(style & WS_POPUP);
}

// Checked in order: child windows have no border, a sizing frame wins over a fixed frame, and a
// plain WS_BORDER gives one pixel.
int borderWidth(DWORD style) {
    if (style & WS_CHILD) return 0;
    if (style & WS_THICKFRAME) return kSizingFrame;
    if (hasCaption(style) || (style & WS_DLGFRAME)) return kFixedFrame;
    return (style & WS_BORDER) ? 1 : 0;
}

// Half-open test: an empty RECT{} contains no point, so absent caption buttons are never hit.
bool inside(const RECT &r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

} // namespace

RECT frameInsets(DWORD style) {
    const int border = borderWidth(style);
    // Thickness of the non-client area on each side, in left, top, right, bottom order; the
    // caption adds to the top only.
    return RECT{border, border + (hasCaption(style) ? kCaption : 0), border, border};
}

bool hasFrame(DWORD style) { return borderWidth(style) > 0; }

// Caption buttons, right to left: close, then minimise when the window has it.
RECT frameButtonRect(HWND top, FramePart part) {
    const UserWindow *u = userOf(top);
    const int width = u->rect.right - u->rect.left;
    const int border = borderWidth(u->style);
    // Coordinates are relative to the window's outer rectangle; for width 200 and border 3, close
    // is {179,5,195,19} and minimise {161,5,177,19}.
    const RECT close{width - border - 2 - kFrameButton, border + 2, width - border - 2, border + 16};
    if (part == FrameClose) return (u->style & WS_SYSMENU) ? close : RECT{};
    if (part == FrameMinimize && (u->style & WS_SYSMENU) && (u->style & WS_MINIMIZEBOX))
        return RECT{close.left - 2 - kFrameButton, close.top, close.left - 2, close.bottom};
    return RECT{};
}

// x and y are relative to the outer window. The client area is tested first, then the buttons,
// then the caption rows, and any remaining point inside the window counts as border.
FramePart frameHit(HWND top, int x, int y) {
    const UserWindow *u = userOf(top);
    const RECT outer{0, 0, u->rect.right - u->rect.left, u->rect.bottom - u->rect.top};
    if (!inside(outer, x, y)) return FrameNone;
    const RECT inset = frameInsets(u->style);
    const RECT client{inset.left, inset.top, outer.right - inset.right, outer.bottom - inset.bottom};
    if (inside(client, x, y)) return FrameClient;
    if (inside(frameButtonRect(top, FrameClose), x, y)) return FrameClose;
    if (inside(frameButtonRect(top, FrameMinimize), x, y)) return FrameMinimize;
    // Caption rows run from inset.top - kCaption to inset.top - 2; the last row above the client
    // area is excluded, matching the band drawFrame paints.
    if (hasCaption(u->style) && y >= inset.top - kCaption && y < inset.top - 1) return FrameCaption;
    return FrameBorder;
}

} // namespace tessel::platform

using namespace tessel::platform;

namespace {

// width and height are the outer size. Only top-level windows lose the frame insets, and client
// sizes are clamped at zero. When the size is unchanged or windowResize fails, no WM_SIZE is sent
// and nothing is invalidated.
void applySize(HWND hwnd, int width, int height) {
    UserWindow *u = userOf(hwnd);
    const RECT inset = isTopLevel(hwnd) ? frameInsets(u->style) : RECT{};
    const int clientWidth = std::max<LONG>(0, width - inset.left - inset.right);
    const int clientHeight = std::max<LONG>(0, height - inset.top - inset.bottom);
    if (clientWidth == hwnd->clientWidth && clientHeight == hwnd->clientHeight) return;
    if (!windowResize(hwnd, clientWidth, clientHeight)) return;
    // WM_SIZE is sent synchronously before the whole client area is invalidated and marked for
    // erasing.
    SendMessageA(hwnd, WM_SIZE, 0, MAKELPARAM(clientWidth, clientHeight));
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Keeps the outer size and moves the outer rectangle; hwnd->x/y hold the client origin, which is
// the outer position plus the insets for top-level windows, and WM_MOVE reports that origin.
void applyMove(HWND hwnd, int x, int y) {
    UserWindow *u = userOf(hwnd);
    const int width = u->rect.right - u->rect.left;
    const int height = u->rect.bottom - u->rect.top;
    u->rect = RECT{x, y, x + width, y + height};
    const RECT inset = isTopLevel(hwnd) ? frameInsets(u->style) : RECT{};
    hwnd->x = x + inset.left;
    hwnd->y = y + inset.top;
    SendMessageA(hwnd, WM_MOVE, 0, MAKELPARAM(hwnd->x, hwnd->y));
}

} // namespace

extern "C" {

WINAPI_EXPORT HWND WINAPI GetDesktopWindow(void) try { return desktopWindow(); }
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI GetWindowRect(HWND hwnd, RECT *rect) try {
    if (!userIsWindow(hwnd) || !rect) {
        // The error code follows the first bad argument: a null rect gives ERROR_INVALID_PARAMETER
        // even when the handle is also bad.
        SetLastError(rect ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const UserWindow *u = userOf(hwnd);
    *rect = u->rect;
    // A child's stored rectangle is relative to its parent's client area, so it is shifted by that
    // area's screen origin.
    if (!isTopLevel(hwnd) && hwnd != desktopWindow()) {
        POINT origin{0, 0};
        ClientToScreen(hwnd->parent, &origin);
        *rect = RECT{rect->left + origin.x, rect->top + origin.y, rect->right + origin.x, rect->bottom + origin.y};
    }
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI SetWindowPos(HWND hwnd, HWND, int x, int y, int width, int height, UINT flags) try {
    if (!userIsWindow(hwnd) || hwnd == desktopWindow()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    UserWindow *u = userOf(hwnd);
    // A move to the current position is not counted, so applyMove and its WM_MOVE are skipped.
    const bool move = !(flags & SWP_NOMOVE) && (x != u->rect.left || y != u->rect.top);
    if (!(flags & SWP_NOSIZE)) {
        applySize(hwnd, width, height);
        // The outer rectangle takes the new size even when applySize returned early; negative
        // sizes become zero.
        u->rect.right = u->rect.left + std::max(width, 0);
        u->rect.bottom = u->rect.top + std::max(height, 0);
    }
    if (move) applyMove(hwnd, x, y);
    // Top-level windows are repositioned on the display on every successful call, whether or not
    // anything changed.
    if (isTopLevel(hwnd)) displayMove(hwnd);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    markChanged();
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) try {
    // The repaint flag is ignored, and z-order is left alone.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI ClientToScreen(HWND hwnd, POINT *point) try {
    if (!userIsWindow(hwnd) || !point) return FALSE;
    // Adds each window's client origin up the parent chain; a top-level window's origin is already
    // in screen coordinates, so the walk stops after it, and the desktop adds nothing.
    for (HWND w = hwnd; w && w != desktopWindow(); w = isTopLevel(w) ? nullptr : w->parent) {
        point->x += w->x;
        point->y += w->y;
    }
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI ScreenToClient(HWND hwnd, POINT *point) try {
    POINT origin{0, 0};
    // Converts by finding the client area's screen origin and subtracting it; a bad window or a
    // null point fails.
    if (!point || !ClientToScreen(hwnd, &origin)) return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT int WINAPI GetSystemMetrics(int index) try {
    switch (index) {
    case SM_CXSCREEN: desktopWindow(); return screenWidth();
    case SM_CYSCREEN: desktopWindow(); return screenHeight();
    case SM_CYCAPTION: return kCaptionHeight;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return kFixedFrame;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    // Any index not listed returns 0.
    default: return 0;
    }
}
ENTRY_GUARD(0)

} // extern "C"
