// The message queue of the user-interface thread: posted messages, the quit
// message, WM_PAINT made when nothing else is waiting, and sent messages
// (direct calls of the window procedure).
#include "entry_guard.h"
#include "user_window.h"

#include <chrono>
#include <deque>

namespace tessel::platform {
namespace {

// Longest time a single idle wait in GetMessageA hands to the display pump before looking again.
constexpr int kIdleWaitMs = 100;

// Posted messages in arrival order.
std::deque<MSG> posted;
// The quit request is kept apart from posted. Repeated PostQuitMessage calls overwrite the code
// instead of queueing more quits.
bool quitPending = false;
int quitCode = 0;

DWORD now() {
    using namespace std::chrono;
    // Milliseconds on the steady clock, truncated to 32 bits, so the value wraps.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool isWithin(HWND hwnd, HWND filter) {
    // Walks up the parent chain but stops at the top-level window, so a filter matches itself and
    // its descendants, never an owned window.
    for (HWND w = hwnd; w; w = isTopLevel(w) ? nullptr : w->parent)
        if (w == filter) return true;
    return false;
}

bool matches(const MSG &m, HWND filter, UINT first, UINT last) {
    if (filter && !isWithin(m.hwnd, filter)) return false;
    // A range of 0 to 0 means every message.
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

bool takePosted(MSG &out, HWND filter, UINT first, UINT last, bool remove) {
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (!matches(*it, filter, first, last)) continue;
        out = *it;
        // Without remove the message stays in place, so a peek finds it again next time.
        if (remove) posted.erase(it);
        return true;
    }
    return false;
}

// The next message without waiting: posted ones first, then the quit
// message, then WM_PAINT for a window that needs it.
bool nextMessage(MSG &out, HWND filter, UINT first, UINT last, bool remove) {
    // Pumps pending display events without blocking before looking at the queue.
    displayPump(0);
    if (takePosted(out, filter, first, last, remove)) return true;
    // Quit is delivered only when no window filter is given and the range admits WM_QUIT. A range
    // starting at 0 always counts as admitting it.
    if (quitPending && !filter && (first == 0 || (first <= WM_QUIT && WM_QUIT <= last))) {
        out = MSG{nullptr, WM_QUIT, WPARAM(quitCode), 0, now(), {}};
        if (remove) quitPending = false;
        return true;
    }
    HWND paint = findWindowToPaint();
    // WM_PAINT is made on demand and never queued, so remove has no effect on it. It keeps coming
    // until BeginPaint clears the window's needsPaint.
    if (paint && matches(MSG{paint, WM_PAINT, 0, 0, 0, {}}, filter, first, last)) {
        out = MSG{paint, WM_PAINT, 0, 0, now(), {}};
        return true;
    }
    return false;
}

} // namespace

void queuePost(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    posted.push_back(MSG{hwnd, message, wParam, lParam, now(), {}});
}

void queueDropWindow(HWND hwnd) {
    // Drops every posted message addressed to hwnd, wherever it sits in the queue.
    std::erase_if(posted, [hwnd](const MSG &m) { return m.hwnd == hwnd; });
}

} // namespace tessel::platform

using namespace tessel::platform;

extern "C" {

WINAPI_EXPORT BOOL WINAPI GetMessageA(MSG *msg, HWND hwnd, UINT first, UINT last) try {
    if (!msg || (hwnd && !userIsWindow(hwnd))) {
        // A null msg is a parameter error; otherwise the filter handle is the bad one.
        SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Blocks by alternating between showing changes and waiting in the display pump, up to 100 ms
    // per turn.
    while (!nextMessage(*msg, hwnd, first, last, true)) {
        presentChanged();
        displayPump(kIdleWaitMs);
    }
    // Returns FALSE only for WM_QUIT, so a loop of the form while (GetMessageA(...) > 0) ends
    // there.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}
ENTRY_GUARD(-1)

WINAPI_EXPORT BOOL WINAPI PeekMessageA(MSG *msg, HWND hwnd, UINT first, UINT last, UINT remove) try {
    if (!msg) return FALSE;
    if (nextMessage(*msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
    // Changes are shown only when nothing was found.
    presentChanged();
    return FALSE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) try {
    // A null handle is accepted and queued, but DispatchMessageA ignores such messages.
    if (hwnd && !userIsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    queuePost(hwnd, message, wParam, lParam);
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) try {
    if (!userIsWindow(hwnd) || hwnd == desktopWindow()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Every send is assumed to alter the picture.
    markChanged();
    // The window procedure is called directly and synchronously, with no queueing.
    return userOf(hwnd)->proc(hwnd, message, wParam, lParam);
}
ENTRY_GUARD(0)

WINAPI_EXPORT LRESULT WINAPI DispatchMessageA(const MSG *msg) try {
    if (!msg || !msg->hwnd || !userIsWindow(msg->hwnd) || msg->hwnd == desktopWindow()) return 0;
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
ENTRY_GUARD(0)

WINAPI_EXPORT BOOL WINAPI TranslateMessage(const MSG *msg) try {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    const WPARAM key = msg->wParam;
    WPARAM character = 0;
    // Only these keys yield characters. Letters always become lower case, because shift state is
    // not consulted.
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE || key == VK_TAB || (key >= '0' && key <= '9'))
        character = key;
    else if (key >= 'A' && key <= 'Z')
        character = key - 'A' + 'a';
    // The character follows as a posted WM_CHAR, behind anything already queued. TRUE is returned
    // for any key-down, even one with no character.
    if (character) queuePost(msg->hwnd, WM_CHAR, character, msg->lParam);
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT void WINAPI PostQuitMessage(int exitCode) try {
    quitPending = true;
    quitCode = exitCode;
}
ENTRY_GUARD()

} // extern "C"
