// The push button control ("BUTTON"): classic raised look, a black frame for
// the default button, pushed-in look while pressed, a dotted focus frame, and
// BN_CLICKED through WM_COMMAND to the parent when a press is released over
// it (or on Space and Enter).
#include "text_font.h"
#include "user_window.h"

namespace tessel::platform {
namespace {

// The low four bits of a button's style hold its type; isDefault and BM_SETSTYLE look only at
// these.
constexpr DWORD kTypeMask = 0x0F;

bool isDefault(const UserWindow *u) { return (u->style & kTypeMask) == BS_DEFPUSHBUTTON; }

void drawFace(Surface &s, const UserWindow *u, RECT r) {
    fillRect(s, r, sysRgb(COLOR_BTNFACE));
    // A default or pressed button gets a one-pixel frame in the window frame colour, and the rest
    // of the face is drawn one pixel inside it.
    if (isDefault(u) || u->pressed) {
        frameEdge(s, r, sysRgb(COLOR_WINDOWFRAME), sysRgb(COLOR_WINDOWFRAME));
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    if (u->pressed) {
        // Pressed: a single shadow-coloured frame and no bevel, so the face looks sunken.
        frameEdge(s, r, sysRgb(COLOR_BTNSHADOW), sysRgb(COLOR_BTNSHADOW));
        return;
    }
    // Not pressed: a two-pixel raised bevel, outer pair highlight and dark shadow, inner pair
    // light and shadow.
    frameEdge(s, r, sysRgb(COLOR_BTNHIGHLIGHT), sysRgb(COLOR_3DDKSHADOW));
    frameEdge(s, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, sysRgb(COLOR_3DLIGHT),
              sysRgb(COLOR_BTNSHADOW));
}

void drawButton(HWND hwnd) {
    Surface &s = hwnd->surface;
    if (!s.bits) return;
    const UserWindow *u = userOf(hwnd);
    const RECT all{0, 0, s.width, s.height};
    drawFace(s, u, all);
    // A font that was never set or is no longer live falls back to SYSTEM_FONT at each paint.
    HFONT font = fontIsLive(u->font) ? u->font : stockFont(SYSTEM_FONT);
    const int shift = u->pressed ? 1 : 0;
    // While pressed the label moves one pixel right and down with the face.
    const RECT label{all.left + shift, all.top + shift, all.right + shift, all.bottom + shift};
    if (u->enabled) {
        drawCentredText(s, label, font, u->text, sysRgb(COLOR_BTNTEXT));
    } else {
        // Disabled text is embossed: a highlight copy one pixel down and right goes first, then
        // gray text over it.
        drawCentredText(s, RECT{label.left + 1, label.top + 1, label.right + 1, label.bottom + 1}, font, u->text,
                        sysRgb(COLOR_BTNHIGHLIGHT));
        drawCentredText(s, label, font, u->text, sysRgb(COLOR_GRAYTEXT));
    }
    if (GetFocus() == hwnd) {
        // The default button's extra black frame pushes its focus frame one pixel further in.
        const int inset = isDefault(u) ? 4 : 3;
        dottedFrame(s, RECT{inset, inset, s.width - inset, s.height - inset}, sysRgb(COLOR_BTNTEXT));
    }
}

void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    // If BeginPaint fails nothing is drawn and EndPaint is not called.
    if (!BeginPaint(hwnd, &ps)) return;
    drawButton(hwnd);
    EndPaint(hwnd, &ps);
}

void setPressed(HWND hwnd, bool pressed) {
    UserWindow *u = userOf(hwnd);
    // Repaints only on a real change, so mouse moves that keep the same state cause no redraw.
    if (u->pressed == pressed) return;
    u->pressed = pressed;
    InvalidateRect(hwnd, nullptr, FALSE);
}

void click(HWND hwnd) {
    HWND parent = hwnd->parent;
    const intptr_t id = userOf(hwnd)->id;
    // WPARAM carries the control id in the low word and BN_CLICKED in the high word; SendMessageA
    // makes the parent handle it before click returns.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

bool isOver(HWND hwnd, LPARAM lParam) {
    // GET_X_LPARAM and GET_Y_LPARAM are signed, so with capture held a pointer left of or above
    // the button gives negative values and counts as outside.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    return x >= 0 && y >= 0 && x < hwnd->clientWidth && y < hwnd->clientHeight;
}

LRESULT mouse(HWND hwnd, UINT message, LPARAM lParam) {
    UserWindow *u = userOf(hwnd);
    // Press takes focus and capture and starts tracking; moves and the release are handled only
    // while tracking.
    if (message == WM_LBUTTONDOWN) {
        SetFocus(hwnd);
        SetCapture(hwnd);
        u->tracking = true;
        setPressed(hwnd, true);
    } else if (message == WM_MOUSEMOVE && u->tracking) {
        // While tracking, the button looks pressed only while the pointer is over it.
        setPressed(hwnd, isOver(hwnd, lParam));
    } else if (message == WM_LBUTTONUP && u->tracking) {
        u->tracking = false;
        ReleaseCapture();
        // Decided before setPressed clears pressed: a click needs the button still pressed and the
        // release over it.
        const bool clicked = u->pressed && isOver(hwnd, lParam);
        setPressed(hwnd, false);
        if (clicked) click(hwnd);
    }
    return 0;
}

LRESULT key(HWND hwnd, UINT message, WPARAM key, LPARAM lParam) {
    if (key == VK_SPACE) {
        // Read before setPressed changes the state: only a Space key-up that follows a press
        // clicks. Repeated key-downs keep it pressed with no redraw.
        const bool release = message == WM_KEYUP && userOf(hwnd)->pressed;
        setPressed(hwnd, message == WM_KEYDOWN);
        if (release) click(hwnd);
        return 0;
    }
    if (key == VK_RETURN && message == WM_KEYDOWN) {
        // Enter clicks at once on key-down without showing the pressed look.
        click(hwnd);
        return 0;
    }
    // Other keys are the dialog's business (Escape, Tab, arrows).
    return SendMessageA(hwnd->parent, message, key, lParam);
}

LRESULT buttonState(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UserWindow *u = userOf(hwnd);
    switch (message) {
    case BM_CLICK: click(hwnd); return 0;
    case BM_SETSTATE: setPressed(hwnd, wParam != 0); return 0;
    // BST_PUSHED and BST_FOCUS are reported independently and can both be set.
    case BM_GETSTATE: return (u->pressed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTYLE:
        // Only the type bits are replaced; the other style bits stay. A nonzero lParam asks for a
        // redraw.
        u->style = (u->style & ~kTypeMask) | (DWORD(wParam) & kTypeMask);
        if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    default: return 0;
    }
}

} // namespace

LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    UserWindow *u = userOf(hwnd);
    switch (message) {
    case WM_PAINT: paint(hwnd); return 0;
    // Returning 1 reports the background as erased; paint covers every pixel of the face itself.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        // The handle is stored as given; drawButton checks it is live each time it paints.
        u->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(u->font);
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: return mouse(hwnd, message, lParam);
    case WM_KEYDOWN:
    case WM_KEYUP: return key(hwnd, message, wParam, lParam);
    case WM_KILLFOCUS:
        // Dropping focus cancels the pressed look; the extra invalidate repaints even when it was
        // not pressed, to remove the focus frame.
        setPressed(hwnd, false);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    // Invalidating first is enough because the repaint happens later, after DefWindowProcA has
    // stored the new text.
    case WM_SETTEXT: InvalidateRect(hwnd, nullptr, FALSE); return DefWindowProcA(hwnd, message, wParam, lParam);
    case BM_CLICK:
    case BM_SETSTATE:
    case BM_GETSTATE:
    case BM_SETSTYLE: return buttonState(hwnd, message, wParam, lParam);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace tessel::platform
