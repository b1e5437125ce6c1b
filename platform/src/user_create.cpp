// Creating and destroying windows, and the list of live windows.
#include "entry_guard.h"
#include "gdi_stock.h"
#include "user_window.h"

#include <algorithm>
#include <new>

namespace tessel::platform {
namespace {

// Never destroyed: windows a program leaves open at exit stay reachable.
std::vector<HWND> &liveWindows = *new std::vector<HWND>;
// Made on first call of desktopWindow; userIsWindow always accepts it.
HWND desktop = nullptr;

constexpr int kDefaultX = 26;
constexpr int kDefaultY = 26;

// The outer rectangle a new window gets: CW_USEDEFAULT positions cascade from
// the desktop's top left; a default size is half the desktop.
RECT initialRect(int x, int y, int width, int height, bool child) {
    // Only x is tested for CW_USEDEFAULT, but y is replaced with it; child windows keep the values
    // given.
    if (!child && x == CW_USEDEFAULT) {
        x = kDefaultX;
        y = kDefaultY;
    }
    if (!child && width == CW_USEDEFAULT) {
        width = screenWidth() / 2;
        height = screenHeight() / 2;
    }
    // Negative sizes become 0 rather than an inverted rectangle.
    width = std::max(width, 0);
    height = std::max(height, 0);
    return RECT{x, y, x + width, y + height};
}

UserWindow *newUserRecord(const WindowClass *c, DWORD style, DWORD exStyle, HINSTANCE instance) {
    auto *u = new (std::nothrow) UserWindow;
    if (!u) return nullptr;
    u->windowClass = c;
    u->proc = c->proc;
    // WS_VISIBLE is stripped so the window starts hidden; CreateWindowExA shows it later through
    // ShowWindow, after WM_CREATE.
    u->style = style & ~WS_VISIBLE;
    u->exStyle = exStyle;
    u->instance = instance;
    u->enabled = (style & WS_DISABLED) == 0;
    return u;
}

HWND makeRecord(const WindowClass *c, DWORD exStyle, DWORD style, RECT rect, HWND parent, HINSTANCE instance) {
    const bool child = (style & WS_CHILD) != 0;
    // rect is the outer rectangle; top-level windows lose their frame insets from the client size.
    // For example a 200-pixel-wide rect with insets 4 and 4 leaves a client width of 192.
    const RECT inset = child ? RECT{} : frameInsets(style);
    const int clientWidth = std::max<LONG>(0, rect.right - rect.left - inset.left - inset.right);
    const int clientHeight = std::max<LONG>(0, rect.bottom - rect.top - inset.top - inset.bottom);
    liveWindows.reserve(liveWindows.size() + 1); // so that recording the window cannot fail
    UserWindow *u = newUserRecord(c, style, exStyle, instance);
    // Only children are linked to a parent at this level; top-level windows are made without one.
    HWND hwnd = u ? windowCreate(child ? parent : nullptr, clientWidth, clientHeight) : nullptr;
    // Either failed allocation is reported as ERROR_NOT_ENOUGH_MEMORY.
    if (!hwnd) {
        delete u;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    hwnd->user = u;
    u->rect = rect;
    hwnd->x = rect.left + inset.left;
    hwnd->y = rect.top + inset.top;
    liveWindows.push_back(hwnd);
    return hwnd;
}

void linkToParent(HWND hwnd, HWND parent, HMENU menu) {
    UserWindow *u = userOf(hwnd);
    if (u->style & WS_CHILD) {
        // A child's HMENU argument is its control id, the value buttons send in WM_COMMAND.
        u->id = reinterpret_cast<intptr_t>(menu);
        userOf(parent)->children.push_back(hwnd);
    } else if (parent && parent != desktop) {
        // A top-level window given a parent is owned by that parent's top-level window; the
        // desktop as parent means no owner.
        u->owner = topLevelOf(parent);
    }
}

void freeWindow(HWND hwnd) {
    UserWindow *u = userOf(hwnd);
    // The parent is checked first because it may already have been freed.
    if (HWND parent = hwnd->parent; parent && userIsWindow(parent)) std::erase(userOf(parent)->children, hwnd);
    std::erase(liveWindows, hwnd);
    queueDropWindow(hwnd);
    // Focus, capture and activation are cleared before the record goes, so none of them is left
    // naming a dead window.
    if (isTopLevel(hwnd)) displayDestroy(hwnd);
    if (GetFocus() == hwnd) SetFocus(nullptr);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (activeWindow() == hwnd) activate(nullptr);
    // hwnd->user is cleared before windowDestroy, and the record is deleted last.
    hwnd->user = nullptr;
    windowDestroy(hwnd);
    delete u;
    markChanged();
}

// WM_DESTROY goes to the window before its children, WM_NCDESTROY after.
void destroyTree(HWND hwnd) {
    UserWindow *u = userOf(hwnd);
    // Set first so that DestroyWindow called from inside WM_DESTROY returns at once instead of
    // starting again.
    u->destroying = true;
    // A visible top-level window disappears from the desktop before any destroy message is sent.
    if (u->visible && isTopLevel(hwnd)) displayShow(hwnd, false, false);
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    // A copy, because each child removes itself from u->children when it is freed.
    const std::vector<HWND> children = u->children;
    for (HWND child : children)
        if (userIsWindow(child)) destroyTree(child);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    freeWindow(hwnd);
}

bool createMessages(HWND hwnd, CREATESTRUCTA &cs) {
    // WM_NCCREATE returning 0 stops creation; the procedure may also destroy the window there,
    // hence the live check before WM_CREATE, whose -1 fails.
    if (!SendMessageA(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) return false;
    return userIsWindow(hwnd) && SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1;
}

} // namespace

const std::vector<HWND> &allWindows() { return liveWindows; }

bool userIsWindow(HWND hwnd) {
    if (!hwnd) return false;
    if (hwnd == desktop) return true;
    // A linear search of the live list; a freed handle is never in it.
    return std::find(liveWindows.begin(), liveWindows.end(), hwnd) != liveWindows.end();
}

HWND desktopWindow() {
    if (!desktop) {
        // The display is set up before the desktop rectangle is read, so screenWidth and
        // screenHeight reflect it.
        displayInit();
        desktop = windowCreate(nullptr, 0, 0);
        if (desktop) {
            auto *u = new UserWindow;
            u->visible = true;
            desktop->user = u;
        }
    }
    if (desktop) {
        // The rectangle is refreshed on every call, and the client area is always kept at zero.
        userOf(desktop)->rect = RECT{0, 0, screenWidth(), screenHeight()};
        desktop->clientWidth = 0;
        desktop->clientHeight = 0;
    }
    return desktop;
}

bool isTopLevel(HWND hwnd) { return hwnd && hwnd != desktop && !(userOf(hwnd)->style & WS_CHILD); }

HWND topLevelOf(HWND hwnd) {
    while (hwnd && !isTopLevel(hwnd) && hwnd != desktop) hwnd = hwnd->parent;
    return hwnd == desktop ? nullptr : hwnd;
}

} // namespace tessel::platform

using namespace tessel::platform;

extern "C" {

WINAPI_EXPORT HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                          LPVOID param) try {
    desktopWindow();
    windowDrawn = presentDrawn;
    const WindowClass *c = findClass(className);
    if (!c) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    // A child needs a real, non-desktop parent, and any parent given must be live.
    if ((child && (!parent || parent == desktop)) || (parent && !userIsWindow(parent))) {
        SetLastError(child ? ERROR_TLW_WITH_WSCHILD : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const RECT rect = initialRect(x, y, width, height, child);
    HWND hwnd = makeRecord(c, exStyle, style, rect, parent, instance);
    if (!hwnd) return nullptr;
    try {
        linkToParent(hwnd, parent, menu);
        userOf(hwnd)->text = windowName ? windowName : "";
        if (!child) displayCreate(hwnd);
    } catch (...) { // a failed allocation: the window has had no message yet, so it just goes
        freeWindow(hwnd);
        throw;
    }
    // Fields follow CREATESTRUCTA's declared order, so height comes before width and y before x.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    if (!createMessages(hwnd, cs)) {
        // The procedure may already have destroyed the window during the creation messages.
        if (userIsWindow(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    // Shown only after WM_CREATE succeeds, and only if the window still exists.
    if ((style & WS_VISIBLE) && userIsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return userIsWindow(hwnd) ? hwnd : nullptr;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI DestroyWindow(HWND hwnd) try {
    if (!userIsWindow(hwnd) || hwnd == desktop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A call for a window already being destroyed succeeds without doing anything more.
    if (userOf(hwnd)->destroying) return TRUE;
    // A copy, because each recursive destroy erases windows from the live list.
    const std::vector<HWND> windows = liveWindows;
    for (HWND other : windows) // owned windows go first
        if (userIsWindow(other) && userOf(other)->owner == hwnd) DestroyWindow(other);
    destroyTree(hwnd);
    return TRUE;
}
ENTRY_GUARD(FALSE)

} // extern "C"
