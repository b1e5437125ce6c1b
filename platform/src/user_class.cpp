// Window classes: the program's, registered with RegisterClassExA, and the
// layer's own push button and message box classes.
#include "entry_guard.h"
#include "gdi_stock.h"
#include "user_window.h"

#include <strings.h>

#include <list>

namespace tessel::platform {

const char *const kButtonClass = "BUTTON";
const char *const kMessageBoxClass = "#32770";

namespace {

// Built on first use with the two system classes and never freed. A std::list keeps each record at
// one address, so pointers from findClass, kept by windows, stay valid as classes are added and
// removed.
std::list<WindowClass> &classes() // a list keeps the records in place
{
    static std::list<WindowClass> *all = [] {
        auto *list = new std::list<WindowClass>;
        WindowClass button;
        button.name = kButtonClass;
        button.proc = buttonProc;
        button.system = true;
        list->push_back(button);
        WindowClass box;
        box.name = kMessageBoxClass;
        box.proc = messageBoxProc;
        // A system colour index plus one stands for that colour's brush, as in Windows.
        box.background = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
        box.system = true;
        list->push_back(box);
        return list;
    }();
    return *all;
}

} // namespace

const WindowClass *findClass(const char *name) {
    // Names given as atoms (integer resources) are never found.
    if (!name || IS_INTRESOURCE(name)) return nullptr;
    for (const WindowClass &c : classes())
        if (strcasecmp(c.name.c_str(), name) == 0) return &c;
    return nullptr;
}

} // namespace tessel::platform

using namespace tessel::platform;

extern "C" {

WINAPI_EXPORT ATOM WINAPI RegisterClassExA(const WNDCLASSEXA *wc) try {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName ||
        IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName || wc->cbClsExtra < 0 || wc->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The duplicate check ignores case and includes the system classes, so "button" cannot be
    // registered.
    if (findClass(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    WindowClass c;
    c.name = wc->lpszClassName;
    c.style = wc->style;
    c.proc = wc->lpfnWndProc;
    c.instance = wc->hInstance;
    c.icon = wc->hIcon;
    // Without a small icon the large one is used for both.
    c.smallIcon = wc->hIconSm ? wc->hIconSm : wc->hIcon;
    c.cursor = wc->hCursor;
    c.background = wc->hbrBackground;
    classes().push_back(c);
    // The atom comes from the list's size after the push: the first program class, after the two
    // system ones, gets 0xC003.
    return static_cast<ATOM>(0xC000 + classes().size());
}
ENTRY_GUARD(0)

WINAPI_EXPORT BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) try {
    const WindowClass *c = findClass(name);
    // The instance is ignored, and system classes are reported as not found, so they can never be
    // removed.
    if (!c || c->system) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    // Refused while any live window still uses the class, since windows keep a pointer to its
    // record.
    for (HWND hwnd : allWindows()) {
        if (userOf(hwnd)->windowClass == c) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    // Removed by address, so only this record goes even if another shares a similar name.
    classes().remove_if([c](const WindowClass &each) { return &each == c; });
    return TRUE;
}
ENTRY_GUARD(FALSE)

} // extern "C"
