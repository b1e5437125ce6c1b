// Internal records and calls of the USER part of the layer.  Everything here
// runs on the one thread that drives the user interface.
#ifndef TESSEL_PLATFORM_USER_WINDOW_H
#define TESSEL_PLATFORM_USER_WINDOW_H

#include "icon_decode.h"
#include "tessel/platform/user.h"
#include "window_record.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessel::platform {

struct WindowClass {
    std::string name; // as registered (compared without case)
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool system = false; // the layer's own classes
};

/* The USER part's record of a window (TesselWindow::user). */
struct UserWindow {
    const WindowClass *windowClass = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    intptr_t id = 0;      // control identifier of a child
    HWND owner = nullptr; // top-level owner (message boxes)
    std::string text;     // code page 932
    HFONT font = nullptr;
    LONG_PTR userData = 0;
    RECT rect{}; // outer rectangle: screen (top level) or parent client
    std::vector<HWND> children;
    bool visible = false;
    bool enabled = true;
    bool destroying = false;
    bool needsPaint = false;
    bool needsErase = false;
    bool minimized = false;
    // Push buttons.
    bool pressed = false;  // drawn pushed in
    bool tracking = false; // mouse captured after a press inside
    // Top-level windows: the frame control pressed by the mouse (0 none).
    int framePressed = 0;
};

inline UserWindow *userOf(HWND hwnd) { return static_cast<UserWindow *>(hwnd->user); }

/* A window created and not yet destroyed (the desktop window included). */
PLATFORM_INTERNAL bool userIsWindow(HWND hwnd);
HWND desktopWindow();
HWND topLevelOf(HWND hwnd);
bool isTopLevel(HWND hwnd);
/* Live windows other than the desktop, in creation order. */
const std::vector<HWND> &allWindows();

/* Classes. */
const WindowClass *findClass(const char *name);
LRESULT CALLBACK buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK messageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
extern const char *const kButtonClass;
extern const char *const kMessageBoxClass;

constexpr int kCaptionHeight = 19; // 18 rows of caption and its bottom line
constexpr int kFixedFrame = 3;
constexpr int kSizingFrame = 4;

enum FramePart { FrameNone = 0, FrameClient, FrameCaption, FrameClose, FrameMinimize, FrameBorder };

/* Frame of top-level windows: the client area's offset inside the outer
 * rectangle and the outer size around a client size. */
PLATFORM_INTERNAL RECT frameInsets(DWORD style);
bool hasFrame(DWORD style);
/* What a point in window coordinates (outer top left = 0, 0) is on. */
PLATFORM_INTERNAL FramePart frameHit(HWND top, int x, int y);
/* Where a caption button is in window coordinates (empty when absent). */
PLATFORM_INTERNAL RECT frameButtonRect(HWND top, FramePart part);
/* Draws frame and caption into the window image (outer size). */
void drawFrame(HWND top, Surface &image);

/* The active top-level window, changed by activation. */
HWND activeWindow();
PLATFORM_INTERNAL void activate(HWND top);

/* Painting: windows that need WM_PAINT, and the composed picture of a
 * top-level window as it shows (outer size, 0x00RRGGBB rows). */
HWND findWindowToPaint();
void invalidateTree(HWND hwnd);
std::vector<uint32_t> composeWindow(HWND top, int &width, int &height);
PLATFORM_INTERNAL void markChanged();
void presentChanged();
void presentDrawn(HWND hwnd);

/* The desktop: SDL windows and input.  Without a display (or SDL) windows
 * live off-screen and input is what the layer is given.  The SDL part is a
 * library of its own (libtessel-platform-desktop), loaded when the first
 * top-level window is made, so a program that makes none never loads SDL;
 * these calls forward to it (user_desktop.cpp). */
void displayInit();
bool displayHasWindows();
void displayCreate(HWND top);
void displayDestroy(HWND top);
void displayShow(HWND top, bool show, bool minimize);
void displayMove(HWND top);
void displayPresent(HWND top, const std::vector<uint32_t> &pixels, int width, int height);
void displaySetTitle(HWND top);
/* Turns pending desktop events into posted messages; waits up to `waitMs`
 * for one when there is none. */
void displayPump(int waitMs);

/* The desktop library's calls, as its one exported function hands them over. */
struct DesktopCalls {
    void (*init)();
    bool (*hasWindows)();
    void (*create)(HWND top);
    void (*destroy)(HWND top);
    void (*show)(HWND top, bool show, bool minimize);
    void (*move)(HWND top);
    void (*present)(HWND top, const std::vector<uint32_t> &pixels, int width, int height);
    void (*setTitle)(HWND top);
    void (*pump)(int waitMs);
};

/* Input as the desktop delivers it, in window coordinates of the top-level
 * window (outer top left = 0, 0). */
enum class MouseAction { Move, Press, Release };
PLATFORM_INTERNAL void inputMouse(HWND top, int x, int y, MouseAction action);
PLATFORM_INTERNAL void inputKey(HWND top, UINT virtualKey, bool down);

/* The posted-message queue. */
void queuePost(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void queueDropWindow(HWND hwnd);

/* Drawing helpers on 32-bit top-down surfaces (0x00RRGGBB). */
PLATFORM_INTERNAL Surface surfaceView(std::vector<uint32_t> &pixels, int width, int height);
uint32_t sysRgb(int index);
void fillRect(Surface &s, RECT r, uint32_t rgb);
void frameEdge(Surface &s, RECT r, uint32_t topLeft, uint32_t bottomRight);
void dottedFrame(Surface &s, RECT r, uint32_t rgb);
/* Draws code page 932 text centred in r with the font. */
void drawCentredText(Surface &s, RECT r, HFONT font, const std::string &text, uint32_t rgb);

/* Draws the icon scaled to size x size at (x, y), blending by alpha. */
PLATFORM_INTERNAL void drawIcon(Surface &s, HICON icon, int x, int y, int size);
/* The system icon of a message box type's icon bits (MB_ICON...), 0 for the
 * application icon. */
HICON systemIcon(UINT messageBoxIconBits);
HICON systemIconFromImages(std::vector<IconImage> images);

} // namespace tessel::platform

#endif
