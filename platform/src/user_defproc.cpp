// DefWindowProcA: what a window does with a message its procedure passes on.
#include "entry_guard.h"
#include "user_window.h"

#include <cstring>

using namespace tessel::platform;

namespace {

LRESULT setText(HWND hwnd, LPARAM lParam) {
    const char *text = reinterpret_cast<const char *>(lParam);
    // A null pointer sets an empty title; only top-level windows pass it on to the desktop.
    userOf(hwnd)->text = text ? text : "";
    if (isTopLevel(hwnd)) displaySetTitle(hwnd);
    markChanged();
    return TRUE;
}

LRESULT getText(HWND hwnd, WPARAM capacity, LPARAM lParam) {
    char *buffer = reinterpret_cast<char *>(lParam);
    // capacity counts the terminating zero; a null buffer or zero capacity writes nothing and
    // returns 0.
    if (!buffer || capacity == 0) return 0;
    const std::string &text = userOf(hwnd)->text;
    // Text longer than capacity - 1 is cut: "Hello" with capacity 4 gives "Hel" and returns 3.
    const size_t length = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return LRESULT(length);
}

LRESULT eraseBackground(HWND hwnd, WPARAM wParam) {
    HBRUSH brush = userOf(hwnd)->windowClass->background;
    // Without a class brush the background is left as it was and 0 says it was not erased.
    if (!brush) return 0;
    const RECT client{0, 0, hwnd->clientWidth, hwnd->clientHeight};
    FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
    return 1;
}

LRESULT systemCommand(HWND hwnd, WPARAM command) {
    // The low four bits of a system command are masked off before matching.
    switch (command & 0xFFF0) {
    case SC_CLOSE: SendMessageA(hwnd, WM_CLOSE, 0, 0); break;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
    default: break;
    }
    return 0;
}

} // namespace

extern "C" {

WINAPI_EXPORT LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) try {
    // Unknown handles and the desktop get 0 for every message.
    if (!userIsWindow(hwnd) || hwnd == desktopWindow()) return 0;
    switch (message) {
    // TRUE lets creation go on to WM_CREATE.
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint is paired with EndPaint even though nothing is drawn.
        if (BeginPaint(hwnd, &ps)) EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return eraseBackground(hwnd, wParam);
    case WM_SETTEXT: return setText(hwnd, lParam);
    case WM_GETTEXT: return getText(hwnd, wParam, lParam);
    case WM_GETTEXTLENGTH: return LRESULT(userOf(hwnd)->text.size());
    case WM_SYSCOMMAND: return systemCommand(hwnd, wParam);
    // Any other message gets 0.
    default: return 0;
    }
}
ENTRY_GUARD(0)

} // extern "C"
