// The main window: a fixed-size window centred on the desktop with three
// lines of text and the connect button; a click runs the check, shows the
// outcome and closes the window.
#include "main_window.h"

#include "texts.h"

namespace updater {
namespace {

// Null until createMainWindow stores the caller's settings here, and onConnect falls back to
// defaults while it is null. Only the address is kept, so the settings must outlive the window.
const UpdaterSettings *activeSettings = nullptr; // for the window procedure

// There is no WS_THICKFRAME and no WS_MAXIMIZEBOX, so the user cannot resize the window and it
// keeps its kWindowWidth by kWindowHeight outer size.
constexpr DWORD kMainStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Uses the outer rectangle and halves only right and bottom, so it assumes the desktop starts at
// 0,0. For example, a 1024x768 desktop and a 320x240 window give a position of (352, 264).
// SWP_SHOWWINDOW makes the window visible here, before any ShowWindow call.
void centreOnDesktop(HWND hwnd) {
    RECT desktop{};
    RECT window{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(hwnd, &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    SetWindowPos(hwnd, HWND_TOP, (desktop.right - width) / 2, (desktop.bottom - height) / 2, width, height,
                 SWP_SHOWWINDOW);
}

// Runs during WM_CREATE. A false result makes the procedure return -1, so CreateWindowExA returns
// null. The button's ID is passed in the HMENU slot, which is how a child gets the control ID that
// WM_COMMAND later reports.
bool onCreate(HWND hwnd) {
    auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
    HWND button = CreateWindowExA(0, "BUTTON", kConnectText, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 110, 140, 100,
                                  25, hwnd, reinterpret_cast<HMENU>(intptr_t(kConnectButtonId)), instance, nullptr);
    if (!button) return false;
    // Without this the button keeps the system font. The TRUE in lParam redraws it at once.
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), MAKELPARAM(TRUE, 0));
    // The window is centred here, so it is already placed and shown when createMainWindow returns.
    centreOnDesktop(hwnd);
    return true;
}

// Each text is drawn on a transparent background and the previous
// background mode put back.
void drawLine(HDC hdc, int x, int y, const char *text) {
    const int previous = SetBkMode(hdc, TRANSPARENT);
    TextOutA(hdc, x, y, text, lstrlenA(text));
    SetBkMode(hdc, previous);
}

void onPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc) return;
    // The brush is the button-face colour, which paints over the white class background. The
    // rectangle runs from -1 to size+1, so its pen outline falls outside the client area and only
    // the face colour shows.
    HGDIOBJ previousBrush = SelectObject(hdc, GetSysColorBrush(COLOR_BTNFACE));
    Rectangle(hdc, -1, -1, kWindowWidth + 1, kWindowHeight + 1);
    SelectObject(hdc, previousBrush);
    HGDIOBJ previousFont = SelectObject(hdc, GetStockObject(DEFAULT_GUI_FONT));
    drawLine(hdc, 10, 30, kIntroLine);
    drawLine(hdc, 10, 50, kHowToLine);
    // The class has no CS_OWNDC, so each BeginPaint yields a DC with default black text. Only the
    // third line is red.
    SetTextColor(hdc, RGB(255, 0, 0));
    drawLine(hdc, 20, 70, kNoticeLine);
    SelectObject(hdc, previousFont);
    EndPaint(hwnd, &ps);
}

// The check runs on the window's own thread, so the window neither repaints nor reacts until
// updateAvailable returns within its timeouts. WM_CLOSE is sent whatever the outcome: the default
// handling destroys the window, WM_DESTROY posts quit code 0, and runUpdater's loop ends.
void onConnect(HWND hwnd) {
    const UpdaterSettings defaults;
    const UpdaterSettings &settings = activeSettings ? *activeSettings : defaults;
    reportOutcome(hwnd, updateAvailable(settings.checkUrl, settings.timeouts));
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
}

} // namespace

LRESULT CALLBACK mainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: return onCreate(hwnd) ? 0 : -1;
    case WM_PAINT: onPaint(hwnd); return 0;
    case WM_COMMAND:
        // Only the control ID is compared. The notification code in the high word is ignored.
        if (LOWORD(wParam) == kConnectButtonId) {
            onConnect(hwnd);
            return 0;
        }
        break;
    // Destroying the window by any route ends the message loop with exit code 0.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The icon is LR_SHARED, so it is not freed by this code. The class name is fixed, so a second
// registration in the same process fails.
bool registerMainClass(HINSTANCE instance) {
    auto icon = static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = mainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    return RegisterClassExA(&wc) != 0;
}

HWND createMainWindow(HINSTANCE instance, const UpdaterSettings &settings) {
    // This must be set before the window can receive a click. The pointer stays set after the
    // window is gone.
    activeSettings = &settings;
    return CreateWindowExA(0, kClassName, kTitle, kMainStyle, CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth, kWindowHeight,
                           nullptr, nullptr, instance, nullptr);
}

// With no update, only an OK box appears. With an update, a Yes/No box appears, and only Yes opens
// the download page with the default verb; ShellExecuteA's result is ignored.
void reportOutcome(HWND hwnd, bool update) {
    if (!update) {
        MessageBoxA(hwnd, kNoUpdateText, kCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (MessageBoxA(hwnd, kUpdateText, kCaption, MB_YESNO | MB_ICONQUESTION) == IDYES)
        ShellExecuteA(hwnd, nullptr, kDownloadPage, nullptr, nullptr, SW_HIDE);
}

int runUpdater(HINSTANCE instance, HINSTANCE previous, int show, const UpdaterSettings &settings) {
    // Registration is skipped when a previous instance is passed, on the assumption that the class
    // already exists.
    if (!previous && !registerMainClass(instance)) return 0;
    HWND hwnd = createMainWindow(instance, settings);
    if (!hwnd) return 0; // without its window the loop would wait for ever
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    MSG msg{};
    // GetMessageA returns 0 for WM_QUIT and -1 on error, so the loop stops on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return static_cast<int>(msg.wParam);
}

} // namespace updater
