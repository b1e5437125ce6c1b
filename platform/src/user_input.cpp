// Mouse and keyboard input: which window a press, a move or a key goes to,
// the caption buttons, and activation.
#include "user_window.h"

namespace tessel::platform {
namespace {

// State of the left button, kept across all windows by press and release events; deliver reports
// it as MK_LBUTTON in wParam.
bool leftDown = false;

bool contains(HWND hwnd, int x, int y) {
    // x and y are in the parent's client coordinates and are compared with the child's client
    // origin and size.
    return x >= hwnd->x && y >= hwnd->y && x < hwnd->x + hwnd->clientWidth && y < hwnd->y + hwnd->clientHeight;
}

// The deepest visible child at a point of the window's client area.
HWND childAt(HWND hwnd, int x, int y) {
    const std::vector<HWND> &children = userOf(hwnd)->children;
    // Children are scanned from last to first so later ones win where they overlap; a disabled
    // child stops the descent and the point goes to its parent.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        HWND child = *it;
        if (userOf(child)->visible && contains(child, x, y))
            return userOf(child)->enabled ? childAt(child, x - child->x, y - child->y) : hwnd;
    }
    return hwnd;
}

// Window coordinates of the top-level window to client coordinates of hwnd.
POINT toClient(HWND top, HWND hwnd, int x, int y) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const RECT &outer = userOf(top)->rect;
    // The difference between the target's client origin and the top-level's outer corner turns
    // window-relative x and y into the target's client coordinates.
    return POINT{x - (origin.x - outer.left), y - (origin.y - outer.top)};
}

void deliver(HWND top, HWND target, int x, int y, MouseAction action) {
    const POINT p = toClient(top, target, x, y);
    const UINT message = action == MouseAction::Press     ? WM_LBUTTONDOWN
                         : action == MouseAction::Release ? WM_LBUTTONUP
                                                          : WM_MOUSEMOVE;
    queuePost(target, message, leftDown ? MK_LBUTTON : 0, MAKELPARAM(p.x, p.y));
}

// An owned window that is enabled: the modal box a disabled window waits for.
HWND enabledOwned(HWND top) {
    // The first match in allWindows order wins.
    for (HWND hwnd : allWindows())
        if (userOf(hwnd)->owner == top && userOf(hwnd)->enabled && userOf(hwnd)->visible) return hwnd;
    return nullptr;
}

void frameRelease(HWND top, int x, int y) {
    UserWindow *u = userOf(top);
    const int pressed = u->framePressed;
    // The pressed state is cleared and a repaint requested even when the release misses the
    // button; a command is posted only when the release lands on the same button.
    u->framePressed = FrameNone;
    markChanged();
    if (frameHit(top, x, y) != pressed) return;
    PostMessageA(top, WM_SYSCOMMAND, pressed == FrameClose ? SC_CLOSE : SC_MINIMIZE, 0);
}

} // namespace

void inputMouse(HWND top, int x, int y, MouseAction action) {
    if (!userIsWindow(top) || !isTopLevel(top)) return;
    // The button state changes before the disabled check, so it stays correct even when the event
    // is dropped.
    if (action != MouseAction::Move) leftDown = action == MouseAction::Press;
    UserWindow *u = userOf(top);
    if (!u->enabled) {
        // A disabled window gets no input; a press on it activates its enabled owned window
        // instead.
        if (HWND box = enabledOwned(top); box && action == MouseAction::Press) activate(box);
        return;
    }
    HWND capture = GetCapture();
    // A capture window inside this top-level receives every mouse event, bypassing frame
    // hit-testing.
    if (capture && topLevelOf(capture) == top) return deliver(top, capture, x, y, action);
    // While a caption button is held, moves are ignored and only the release decides.
    if (u->framePressed != FrameNone) {
        if (action == MouseAction::Release) frameRelease(top, x, y);
        return;
    }
    const FramePart part = frameHit(top, x, y);
    // A press anywhere in the window activates it before the event is routed.
    if (action == MouseAction::Press) activate(top);
    if (part == FrameClient) {
        const RECT inset = frameInsets(u->style);
        // childAt takes client coordinates, so the insets are removed first; deliver still
        // receives window-relative coordinates.
        deliver(top, childAt(top, x - inset.left, y - inset.top), x, y, action);
    } else if (action == MouseAction::Press && (part == FrameClose || part == FrameMinimize)) {
        u->framePressed = part;
        markChanged();
    }
}

void inputKey(HWND top, UINT virtualKey, bool down) {
    if (!userIsWindow(top) || !isTopLevel(top) || !userOf(top)->enabled) return;
    HWND focus = GetFocus();
    // Keys go to the focus window when it belongs to this top-level, otherwise to the top-level
    // itself; lParam carries a repeat count of 1.
    HWND target = focus && topLevelOf(focus) == top ? focus : top;
    queuePost(target, down ? WM_KEYDOWN : WM_KEYUP, virtualKey, 1);
}

} // namespace tessel::platform
