// Window state: visibility, enabling, focus, capture, activation, text and
// the window data reached by GetWindowLong.
#include "entry_guard.h"
#include "user_window.h"

#include <algorithm>
#include <cstring>

namespace tessel::platform {
namespace {

// Focus, capture and activation are each a single global window, shared by every function below.
HWND focusWindow = nullptr;
HWND captureWindow = nullptr;
HWND active = nullptr;

bool checkWindow(HWND hwnd) {
    // The desktop counts as invalid here, so none of these calls operate on it.
    if (userIsWindow(hwnd) && hwnd != desktopWindow()) return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

void showTopLevel(HWND hwnd, int command) {
    const bool show = command != SW_HIDE;
    // The minimized flag is recomputed from every command, so any non-minimizing show clears it.
    const bool minimize = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
    userOf(hwnd)->minimized = minimize;
    displayShow(hwnd, show, minimize);
    // Hiding the active window leaves no window active, rather than picking another.
    const bool activates = show && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA &&
                           command != SW_SHOWMINNOACTIVE && command != SW_MINIMIZE;
    if (activates)
        activate(hwnd);
    else if (!show && active == hwnd)
        activate(nullptr);
}

} // namespace

HWND activeWindow() { return active; }

void activate(HWND top) {
    // Re-activating the active window does nothing and sends no messages.
    if (top == active) return;
    HWND previous = active;
    active = top;
    // Each side is checked again because an activation handler may destroy windows. lParam names
    // the other window in both messages.
    if (previous && userIsWindow(previous))
        SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    if (top && userIsWindow(top)) {
        SendMessageA(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
        // Focus moves to the top-level window itself unless something inside it already has the
        // focus.
        if (!focusWindow || topLevelOf(focusWindow) != top) SetFocus(top);
    }
    markChanged();
}

} // namespace tessel::platform

using namespace tessel::platform;

extern "C" {

WINAPI_EXPORT BOOL WINAPI IsWindow(HWND hwnd) try { return userIsWindow(hwnd) ? TRUE : FALSE; }
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI IsWindowVisible(HWND hwnd) try {
    // Every window from hwnd up to its top-level must be visible. A null handle gives FALSE.
    for (HWND w = hwnd; w; w = w->parent) {
        if (!userIsWindow(w) || !userOf(w)->visible) return FALSE;
        if (isTopLevel(w)) break;
    }
    return hwnd ? TRUE : FALSE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI IsWindowEnabled(HWND hwnd) try {
    return userIsWindow(hwnd) && userOf(hwnd)->enabled ? TRUE : FALSE;
}
ENTRY_GUARD(FALSE)

// Returns TRUE when the window was disabled before.
WINAPI_EXPORT BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) try {
    if (!checkWindow(hwnd)) return FALSE;
    UserWindow *u = userOf(hwnd);
    const bool wasDisabled = !u->enabled;
    // Asking for the current state changes nothing and sends no WM_ENABLE. For example, enabling
    // an enabled window returns FALSE at once.
    if (wasDisabled == !enable) return wasDisabled;
    u->enabled = enable != FALSE;
    if (enable)
        u->style &= ~WS_DISABLED;
    else
        u->style |= WS_DISABLED;
    // Focus is dropped when it sits on the window or on a direct child of it; deeper descendants
    // are not checked.
    if (!enable && (focusWindow == hwnd || (focusWindow && focusWindow->parent == hwnd))) SetFocus(nullptr);
    SendMessageA(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled;
}
ENTRY_GUARD(FALSE)

// Returns TRUE when the window was visible before.
WINAPI_EXPORT BOOL WINAPI ShowWindow(HWND hwnd, int command) try {
    if (!checkWindow(hwnd)) return FALSE;
    UserWindow *u = userOf(hwnd);
    const bool was = u->visible;
    const bool show = command != SW_HIDE;
    // WM_SHOWWINDOW is sent only on a real change. Its handler may destroy the window, hence the
    // check after it.
    if (show != was) SendMessageA(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!userIsWindow(hwnd)) return was;
    u->visible = show;
    if (show)
        u->style |= WS_VISIBLE;
    else
        u->style &= ~WS_VISIBLE;
    if (isTopLevel(hwnd)) showTopLevel(hwnd, command);
    // Only a hidden-to-shown change repaints the subtree.
    if (show && !was) invalidateTree(hwnd);
    markChanged();
    return was;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT HWND WINAPI GetParent(HWND hwnd) try {
    if (!checkWindow(hwnd)) return nullptr;
    // For a top-level window the owner is returned instead of the parent.
    return isTopLevel(hwnd) ? userOf(hwnd)->owner : hwnd->parent;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HWND WINAPI GetDlgItem(HWND parent, int id) try {
    if (!checkWindow(parent)) return nullptr;
    // Only direct children are searched; the first with a matching id wins.
    for (HWND child : userOf(parent)->children)
        if (userOf(child)->id == id) return child;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HWND WINAPI SetFocus(HWND hwnd) try {
    // Null clears the focus. A disabled window cannot take it.
    if (hwnd && (!checkWindow(hwnd) || !userOf(hwnd)->enabled)) return nullptr;
    HWND previous = focusWindow;
    if (previous == hwnd) return previous;
    focusWindow = hwnd;
    if (previous && userIsWindow(previous)) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may move the focus elsewhere, in which case WM_SETFOCUS is not sent
    // here.
    if (hwnd && userIsWindow(hwnd) && focusWindow == hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HWND WINAPI GetFocus(void) try { return focusWindow; }
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HWND WINAPI GetActiveWindow(void) try { return active; }
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HWND WINAPI SetCapture(HWND hwnd) try {
    HWND previous = captureWindow;
    // An invalid window clears the capture but still returns the previous holder.
    captureWindow = checkWindow(hwnd) ? hwnd : nullptr;
    return previous;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI ReleaseCapture(void) try {
    captureWindow = nullptr;
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT HWND WINAPI GetCapture(void) try { return captureWindow; }
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) try {
    if (!checkWindow(hwnd)) return FALSE;
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int capacity) try {
    if (!checkWindow(hwnd) || !buffer || capacity <= 0) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, WPARAM(capacity), reinterpret_cast<LPARAM>(buffer)));
}
ENTRY_GUARD(0)

WINAPI_EXPORT LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) try {
    if (!checkWindow(hwnd)) return 0;
    const UserWindow *u = userOf(hwnd);
    switch (index) {
    // WS_VISIBLE is reported from the visible flag, not from the stored style bits.
    case GWL_STYLE: return LONG_PTR(u->style | (u->visible ? WS_VISIBLE : 0));
    case GWL_EXSTYLE: return LONG_PTR(u->exStyle);
    case GWLP_ID: return u->id;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(u->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(u->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(hwnd));
    case GWLP_USERDATA: return u->userData;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}
ENTRY_GUARD(0)

WINAPI_EXPORT LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) try {
    // The previous value is read before any change so it can be returned. For an invalid handle
    // this read already sets the error.
    const LONG_PTR previous = GetWindowLongPtrA(hwnd, index);
    if (!checkWindow(hwnd)) return 0;
    UserWindow *u = userOf(hwnd);
    switch (index) {
    // Visibility cannot be changed through the style; it changes only through ShowWindow.
    case GWL_STYLE: u->style = DWORD(value) & ~WS_VISIBLE; break;
    case GWL_EXSTYLE: u->exStyle = DWORD(value); break;
    case GWLP_ID: u->id = value; break;
    case GWLP_WNDPROC:
        // A zero procedure is ignored, but the old one is still returned.
        if (value) u->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE: u->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_USERDATA: u->userData = value; break;
    // GWLP_HWNDPARENT can be read but not set.
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
    markChanged();
    return previous;
}
ENTRY_GUARD(0)

// The 32-bit forms carry only 32-bit values: an address asked for through
// them would be cut, so those indices are refused.
WINAPI_EXPORT LONG WINAPI GetWindowLongA(HWND hwnd, int index) try {
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The value is cut to its low 32 bits.
    return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}
ENTRY_GUARD(0)

WINAPI_EXPORT LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) try {
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}
ENTRY_GUARD(0)

} // extern "C"
