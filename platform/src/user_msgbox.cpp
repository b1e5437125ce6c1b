// MessageBoxA: a modal window the layer lays out and draws itself (icon,
// wrapped text, a centred row of push buttons) and a message loop that runs
// until a button is chosen.  The owner is disabled meanwhile.
#include "entry_guard.h"
#include "text_font.h"
#include "user_window.h"

#include <algorithm>
#include <cstring>

namespace tessel::platform {
namespace {

// Layout metrics in pixels of the client area. layout() and createButtons() both derive the button
// row from them, so the space reserved for the row and the row that gets built stay the same
// width.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kTextGap = 12;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;

// Holds everything one box needs between layout, painting, key handling and the return of
// MessageBoxA. It lives on MessageBoxA's stack, and the window reaches it through its user data,
// so it must outlive the box's message handling.
struct BoxState {
    std::vector<std::u32string> lines;
    HFONT font = nullptr;
    HICON icon = nullptr;
    int textLeft = 0;
    int textTop = 0;
    int textWidth = 0;
    int buttonsTop = 0;
    std::vector<int> buttons; // identifiers, left to right
    // This is a position in buttons, not an identifier. Both the initial focus and the Return key
    // use it.
    int defaultIndex = 0;
    int escapeId = 0; // 0: Escape and the close box do nothing
    // Meaningful only once done is set. Otherwise MessageBoxA returns escapeId instead.
    int result = 0;
    bool done = false;
};

// Button labels (code page 932).
const char *labelOf(int id) {
    // Any identifier not listed gets an empty label.
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "\x83\x4C\x83\x83\x83\x93\x83\x5A\x83\x8B"; // キャンセル
    case IDABORT: return "\x92\x86\x8E\x7E";                          // 中止
    case IDRETRY: return "\x8D\xC4\x8E\x8E\x8D\x73";                  // 再試行
    case IDIGNORE: return "\x96\xB3\x8E\x8B";                         // 無視
    case IDYES: return "\x82\xCD\x82\xA2";                            // はい
    case IDNO: return "\x82\xA2\x82\xA2\x82\xA6";                     // いいえ
    default: return "";
    }
}

void chooseButtons(BoxState &box, UINT type) {
    // The low four bits choose the button set. MB_OK and any unlisted value give a lone OK button.
    // Abort/Retry/Ignore leaves escapeId at 0, so that box can only be answered with a button.
    switch (type & 0x0F) {
    case MB_OKCANCEL:
        box.buttons = {IDOK, IDCANCEL};
        box.escapeId = IDCANCEL;
        break;
    case MB_ABORTRETRYIGNORE: box.buttons = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL:
        box.buttons = {IDYES, IDNO, IDCANCEL};
        box.escapeId = IDCANCEL;
        break;
    case MB_YESNO:
        box.buttons = {IDYES, IDNO};
        box.escapeId = IDNO;
        break;
    case MB_RETRYCANCEL:
        box.buttons = {IDRETRY, IDCANCEL};
        box.escapeId = IDCANCEL;
        break;
    default:
        box.buttons = {IDOK};
        box.escapeId = IDOK;
        break;
    }
    // Bits 8 to 11 give the default button's position: MB_DEFBUTTON2 (0x100) yields index 1. A
    // position past the last button falls back to the first button.
    const int wanted = int((type >> 8) & 0x0F);
    box.defaultIndex = wanted < int(box.buttons.size()) ? wanted : 0;
}

// Characters that must not begin a line; they stay with the one before.
bool hangs(char32_t c) {
    return c == U'\u3002' || c == U'\u3001' || c == U'\uFF09' || c == U')' || c == U'.' || c == U',' ||
           c == U'\uFF1F' || c == U'\uFF01';
}

void wrapParagraph(BoxState &box, const std::u32string &text) {
    std::u32string line;
    for (char32_t c : text) {
        line.push_back(c);
        // A character stays on the line when the line still fits, when it is the line's only
        // character, or when it may not begin a line. The single-character case means one
        // over-wide character never forces an empty line.
        if (textWidth(box.font, line) <= kMaxTextWidth || line.size() == 1 || hangs(c)) continue;
        // Looks for a space before the character just added. For "ab cd" overflowing at 'd', the
        // space at index 2 gives a cut of 3, so "ab " is emitted and "cd" carries on. If there is
        // no such space, or only one at index 0, the line breaks just before the new character.
        const size_t space = line.find_last_of(U' ', line.size() - 2);
        const size_t cut = space != std::u32string::npos && space > 0 ? space + 1 : line.size() - 1;
        box.lines.push_back(line.substr(0, cut));
        line.erase(0, cut);
    }
    // The remainder is always pushed, so an empty paragraph still takes one line of height.
    box.lines.push_back(line);
}

void wrapText(BoxState &box, const char *text) {
    // The whole text is decoded from code page 932 before wrapping, so widths are measured on
    // characters rather than bytes.
    const std::u32string all = decodeCp932(text, std::strlen(text));
    std::u32string paragraph;
    for (char32_t c : all) {
        // Each line feed ends a paragraph and carriage returns are dropped, so CR LF breaks only
        // once.
        if (c == U'\n') {
            wrapParagraph(box, paragraph);
            paragraph.clear();
        } else if (c != U'\r') {
            paragraph.push_back(c);
        }
    }
    wrapParagraph(box, paragraph);
}

// Returns the client size and stores the text and button positions in box, where paintBox and
// createButtons read them. box.font and box.icon must already be set and the buttons chosen.
SIZE layout(BoxState &box, const char *text, const char *caption) {
    wrapText(box, text);
    const int lineHeight = box.font->ascent + box.font->descent;
    for (const std::u32string &line : box.lines)
        box.textWidth = std::max(box.textWidth, tessel::platform::textWidth(box.font, line));
    const int textHeight = lineHeight * int(box.lines.size());
    // With an icon the text starts after it, at 12 + 32 + 12 = 56; without one it starts at 16.
    box.textLeft = box.icon ? kMargin + kIconSize + kTextGap : kMargin + 4;
    box.textTop = kMargin + (box.icon ? std::max(0, (kIconSize - textHeight) / 2) : 4);
    // Continuing the example: max(12 + 32, 20 + 16) = 44, so buttons start at 58 and the client is
    // 58 + 23 + 12 = 93 high.
    const int contentBottom = std::max(box.icon ? kMargin + kIconSize : 0, box.textTop + textHeight);
    box.buttonsTop = contentBottom + 14;
    // Gaps sit only between buttons, so two buttons give 2 * 81 - 6 = 156.
    const int rowWidth = int(box.buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const std::u32string title = decodeCp932(caption, std::strlen(caption));
    // Takes the widest of three: the text block with its margins, the button row with a margin on
    // each side (180 for two buttons), and the caption text plus 64.
    const int width = std::max({box.textLeft + box.textWidth + kMargin + 4, rowWidth + 2 * kMargin,
                                tessel::platform::textWidth(box.font, title) + 64});
    return SIZE{width, box.buttonsTop + kButtonHeight + kMargin};
}

void paintBox(HWND hwnd, BoxState &box) {
    PAINTSTRUCT ps;
    // Only the icon and the text are drawn here; the buttons are child windows and paint
    // themselves.
    if (!BeginPaint(hwnd, &ps)) return;
    Surface &s = hwnd->surface;
    if (box.icon) drawIcon(s, box.icon, kMargin, kMargin, kIconSize);
    const int lineHeight = box.font->ascent + box.font->descent;
    const RECT clip{0, 0, s.width, s.height};
    for (size_t i = 0; i < box.lines.size(); ++i)
        drawText(s, clip, box.textLeft, box.textTop + int(i) * lineHeight, box.font, box.lines[i],
                 sysRgb(COLOR_WINDOWTEXT));
    EndPaint(hwnd, &ps);
}

void finish(BoxState &box, int id) {
    // An identifier of 0 never answers the box. This is how an escapeId of 0 disables both Escape
    // and the close box.
    if (id == 0) return;
    box.result = id;
    box.done = true;
}

// Moves the focus to the next (step 1) or previous (-1) button.
void moveFocus(HWND hwnd, const BoxState &box, int step) {
    const int count = int(box.buttons.size());
    // If no button has the focus, movement starts from the default button.
    int index = box.defaultIndex;
    for (int i = 0; i < count; ++i)
        if (GetDlgItem(hwnd, box.buttons[size_t(i)]) == GetFocus()) index = i;
    // Adding count before the modulo keeps the index non-negative: with three buttons, stepping -1
    // from index 0 gives (0 - 1 + 3) % 3 = 2.
    SetFocus(GetDlgItem(hwnd, box.buttons[size_t((index + step + count) % count)]));
}

LRESULT key(HWND hwnd, BoxState &box, WPARAM key) {
    switch (key) {
    case VK_ESCAPE: finish(box, box.escapeId); break;
    // Return answers with the default button's identifier, whichever button has the focus.
    case VK_RETURN: finish(box, box.buttons[size_t(box.defaultIndex)]); break;
    case VK_TAB:
    case VK_RIGHT:
    case VK_DOWN: moveFocus(hwnd, box, 1); break;
    case VK_LEFT:
    case VK_UP: moveFocus(hwnd, box, -1); break;
    default: break;
    }
    return 0;
}

bool createButtons(HWND hwnd, const BoxState &box, int clientWidth) {
    const int count = int(box.buttons.size());
    // Centres the row: a client 180 wide with two buttons starts at (180 - 156) / 2 = 12.
    int x = (clientWidth - (count * (kButtonWidth + kButtonGap) - kButtonGap)) / 2;
    for (int i = 0; i < count; ++i, x += kButtonWidth + kButtonGap) {
        const DWORD style =
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == box.defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        // The button identifier is passed as the child id. GetDlgItem searches on that id, and
        // WM_COMMAND carries it back to messageBoxProc.
        HWND button = CreateWindowExA(0, kButtonClass, labelOf(box.buttons[size_t(i)]), style, x, box.buttonsTop,
                                      kButtonWidth, kButtonHeight, hwnd,
                                      reinterpret_cast<HMENU>(intptr_t(box.buttons[size_t(i)])), nullptr, nullptr);
        if (!button) return false;
        SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(box.font), FALSE);
    }
    return true;
}

// Runs messages until the box is answered; a quit message ends the box too
// and is posted again for the caller's loop.
void runModal(HWND hwnd, BoxState &box) {
    // The loop also stops if some handler has destroyed the box window.
    while (!box.done && IsWindow(hwnd)) {
        MSG msg;
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessageA returns 0 for a quit message and -1 on error. A quit is posted again with
        // its code so the enclosing loop still receives it.
        if (got <= 0) {
            if (got == 0) PostQuitMessage(int(msg.wParam));
            break;
        }
        // Messages for every window are dispatched, not only the box's; it is the disabled owner
        // that keeps the owner from reacting to input.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

HWND createBox(HWND owner, BoxState &box, const char *text, const char *caption) {
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const SIZE client = layout(box, text, caption);
    const RECT inset = frameInsets(style);
    // The outer size is the client size plus the frame insets. The box is centred on the desktop
    // rectangle.
    const int width = client.cx + inset.left + inset.right;
    const int height = client.cy + inset.top + inset.bottom;
    HWND desktop = desktopWindow();
    const RECT &screen = userOf(desktop)->rect;
    HWND hwnd = CreateWindowExA(WS_EX_DLGMODALFRAME, kMessageBoxClass, caption, style, (screen.right - width) / 2,
                                (screen.bottom - height) / 2, width, height, owner, nullptr, nullptr, nullptr);
    if (!hwnd) return nullptr;
    // Until this call, messageBoxProc finds no state and passes everything to DefWindowProcA, so
    // messages sent during creation get default handling.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));
    // If any button fails, the half-built box is destroyed and the caller sees null.
    if (!createButtons(hwnd, box, client.cx)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

} // namespace

LRESULT CALLBACK messageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto *box = reinterpret_cast<BoxState *>(userOf(hwnd)->userData);
    if (!box) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: paintBox(hwnd, *box); return 0;
    // The low word of wParam is the identifier of the button that was chosen.
    case WM_COMMAND: finish(*box, LOWORD(wParam)); return 0;
    case WM_KEYDOWN: return key(hwnd, *box, wParam);
    // The close box answers like Escape, and does nothing when escapeId is 0.
    case WM_CLOSE: finish(*box, box->escapeId); return 0;
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

} // namespace tessel::platform

using namespace tessel::platform;

extern "C" {

WINAPI_EXPORT int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) try {
    // A null owner is allowed and gives an unowned box. A stale handle fails instead.
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // Disabling, ownership and reactivation all apply to the owner's top-level window, even when a
    // child window is passed as the owner.
    HWND top = owner ? topLevelOf(owner) : nullptr;
    BoxState box;
    box.font = stockFont(DEFAULT_GUI_FONT);
    if (!box.font) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // An icon is made only when one of the 0xF0 bits is set.
    box.icon = (type & 0xF0) ? systemIcon(type) : nullptr;
    chooseButtons(box, type);
    // Null text shows nothing, and a null caption gets a fixed default.
    HWND hwnd = createBox(top, box, text ? text : "", caption ? caption : "\x83\x47\x83\x89\x81\x5B");
    if (!hwnd) return 0;
    // The owner is re-enabled afterwards only if this call disabled it, so an owner that was
    // already disabled stays disabled.
    const bool ownerWasEnabled = top && IsWindowEnabled(top);
    if (ownerWasEnabled) EnableWindow(top, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    // Focus starts on the default button, which is also where moveFocus starts when no button
    // holds the focus.
    SetFocus(GetDlgItem(hwnd, box.buttons[size_t(box.defaultIndex)]));
    // Paints right away so the box appears before the loop starts waiting.
    UpdateWindow(hwnd);
    runModal(hwnd, box);
    if (ownerWasEnabled && IsWindow(top)) EnableWindow(top, TRUE);
    // The window may already be gone when runModal ended because the box was destroyed.
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    // Activation goes back to the owner's top-level window, if it still exists.
    if (top && IsWindow(top)) activate(top);
    // A box ended by a quit message or by destruction returns the escape identifier, which is 0
    // for Abort/Retry/Ignore.
    return box.done ? box.result : box.escapeId;
}
ENTRY_GUARD(0)

} // extern "C"
