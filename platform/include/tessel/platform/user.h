/* Platform layer: USER.  Top-level windows are desktop windows (SDL2) whose
 * frame and caption the layer draws itself around the client area; without a
 * display they run off-screen with the same pixels.  Child controls (the push
 * button) are the layer's own.  Messages are posted to one queue for the
 * thread that runs the user interface, and MessageBoxA runs its own modal
 * loop.  Failures return zero or NULL and leave the reason for GetLastError. */
#ifndef TESSEL_PLATFORM_USER_H
#define TESSEL_PLATFORM_USER_H

#include "tessel/platform/kernel.h"
#include "tessel/platform/text.h"
#include "tessel/platform/types.h"

typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);

#define LOWORD(v) ((WORD)(((DWORD_PTR)(v)) & 0xFFFF))
#define HIWORD(v) ((WORD)((((DWORD_PTR)(v)) >> 16) & 0xFFFF))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

/* Messages. */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_USER 0x0400

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define SC_MINIMIZE 0xF020
#define SC_CLOSE 0xF060
#define MK_LBUTTON 0x0001

/* Virtual keys. */
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28

/* Window styles. */
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_TABSTOP 0x00010000u
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_TOPMOST 0x00000008u

/* Class styles. */
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u

/* Push buttons. */
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BN_CLICKED 0
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define CW_USEDEFAULT ((int)0x80000000)

/* ShowWindow commands. */
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

/* SetWindowPos. */
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(intptr_t)-1)
#define HWND_NOTOPMOST ((HWND)(intptr_t)-2)
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u

/* Window data (GetWindowLongA for 32-bit values, ...Ptr for addresses). */
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_ID (-12)
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

/* System colours. */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28

/* System metrics. */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXFIXEDFRAME 7
#define SM_CYFIXEDFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50

/* Message boxes. */
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

/* Images, icons and cursors. */
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000u
#define LR_LOADFROMFILE 0x0010u
#define LR_DEFAULTSIZE 0x0040u
#define LR_SHARED 0x8000u
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_ERROR IDI_HAND
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#define IDI_INFORMATION IDI_ASTERISK

/* PeekMessageA. */
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

/* PrintWindow. */
#define PW_CLIENTONLY 0x0001u

typedef struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; /* a brush, or a system colour index + 1 */
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;

PLATFORM_EXTERN_C_BEGIN

/* Classes and windows. */
WINAPI_EXPORT ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *windowClass);
WINAPI_EXPORT BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
/* A child's menu argument is its control identifier. */
WINAPI_EXPORT HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                                          int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                          LPVOID param);
WINAPI_EXPORT BOOL WINAPI DestroyWindow(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI IsWindow(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI IsWindowVisible(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI IsWindowEnabled(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable);
WINAPI_EXPORT BOOL WINAPI ShowWindow(HWND hwnd, int command);
WINAPI_EXPORT BOOL WINAPI UpdateWindow(HWND hwnd);
WINAPI_EXPORT HWND WINAPI GetParent(HWND hwnd);
WINAPI_EXPORT HWND WINAPI GetDlgItem(HWND parent, int id);
WINAPI_EXPORT HWND WINAPI SetFocus(HWND hwnd);
WINAPI_EXPORT HWND WINAPI GetFocus(void);
WINAPI_EXPORT HWND WINAPI GetActiveWindow(void);
WINAPI_EXPORT HWND WINAPI SetCapture(HWND hwnd);
WINAPI_EXPORT BOOL WINAPI ReleaseCapture(void);
WINAPI_EXPORT HWND WINAPI GetCapture(void);
WINAPI_EXPORT BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text);
WINAPI_EXPORT int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int capacity);
WINAPI_EXPORT LONG WINAPI GetWindowLongA(HWND hwnd, int index);
WINAPI_EXPORT LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value);
WINAPI_EXPORT LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index);
WINAPI_EXPORT LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);

/* Geometry.  The desktop window's rectangle is the display's. */
WINAPI_EXPORT HWND WINAPI GetDesktopWindow(void);
WINAPI_EXPORT BOOL WINAPI GetWindowRect(HWND hwnd, RECT *rect);
WINAPI_EXPORT BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
WINAPI_EXPORT BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
WINAPI_EXPORT BOOL WINAPI ClientToScreen(HWND hwnd, POINT *point);
WINAPI_EXPORT BOOL WINAPI ScreenToClient(HWND hwnd, POINT *point);
WINAPI_EXPORT int WINAPI GetSystemMetrics(int index);

/* Messages. */
WINAPI_EXPORT BOOL WINAPI GetMessageA(MSG *msg, HWND hwnd, UINT first, UINT last);
WINAPI_EXPORT BOOL WINAPI PeekMessageA(MSG *msg, HWND hwnd, UINT first, UINT last, UINT remove);
WINAPI_EXPORT BOOL WINAPI TranslateMessage(const MSG *msg);
WINAPI_EXPORT LRESULT WINAPI DispatchMessageA(const MSG *msg);
WINAPI_EXPORT BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WINAPI_EXPORT void WINAPI PostQuitMessage(int exitCode);
WINAPI_EXPORT LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

/* Painting. */
WINAPI_EXPORT HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT *paint);
WINAPI_EXPORT BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT *paint);
WINAPI_EXPORT BOOL WINAPI InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase);
WINAPI_EXPORT DWORD WINAPI GetSysColor(int index);
/* A shared brush of the system colour; never to be deleted. */
WINAPI_EXPORT HBRUSH WINAPI GetSysColorBrush(int index);
/* Copies the window as it shows, frame included (or only its client area
 * with PW_CLIENTONLY), to the DC at (0, 0). */
WINAPI_EXPORT BOOL WINAPI PrintWindow(HWND hwnd, HDC hdc, UINT flags);

/* Message boxes: modal; the owner is disabled while the box is up.  Enter
 * chooses the focused button (at first the default one); Escape and the
 * close box choose Cancel, or OK in an OK box, or No in a Yes/No box. */
WINAPI_EXPORT int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

/* Icons from an instance's resources (IMAGE_ICON) or the system's. */
WINAPI_EXPORT HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
WINAPI_EXPORT HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
WINAPI_EXPORT HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
WINAPI_EXPORT BOOL WINAPI DestroyIcon(HICON icon);
WINAPI_EXPORT BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step,
                                     HBRUSH flicker, UINT flags);

PLATFORM_EXTERN_C_END

#endif
