// The screens of tessel-run: a 24-bit picture in a memory device context of the platform
// layer, and a window showing it.
#include "screens.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "runtime.h"
#include "statements.h"
#include "tessel/host_screen.h"
#include "tessel/platform.h"

namespace tsrun {

namespace {

constexpr std::int32_t MaxScreenSide = 8192;
const char *const WindowClass = "TesselRunScreen";

// Each screen owns a DIB section, the memory DC it is selected into, and a window. Copying is
// deleted because the window's GWLP_USERDATA holds this object's address. The destructor clears
// that pointer before DestroyWindow, so the WM_DESTROY sent during destruction finds no Screen to
// write into. It then selects the original bitmap back before deleting the DC and the picture.
struct Screen {
    std::int32_t id = 0;
    // The record the plug-in reaches through rt.host.screens: the lambda in openScreens returns
    // &rec.
    HostScreen rec{};
    HBITMAP picture = nullptr;
    HGDIOBJ original = nullptr;
    Screen() = default;
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;
    ~Screen() {
        if (rec.windowHandle) {
            SetWindowLongPtrA(rec.windowHandle, GWLP_USERDATA, 0);
            DestroyWindow(rec.windowHandle);
        }
        if (rec.memoryDc) {
            SelectObject(rec.memoryDc, original);
            DeleteDC(rec.memoryDc);
        }
        if (picture) DeleteObject(picture);
    }
};

} // namespace

// Screens are keyed by id and held by unique_ptr, so each Screen keeps a fixed address while the
// map changes; window user data depends on that.
struct ScreenSet {
    ScreenOptions options;
    // Set once by openScreens. It decides whether createWindow shows windows and whether
    // finishScreens waits on them.
    bool windowsShown = false;
    std::map<std::int32_t, std::unique_ptr<Screen>> screens;
};

// Defined here because ScreenSet is a complete type only in this file.
void ScreenSetDeleter::operator()(ScreenSet *set) const { delete set; }

namespace {

// Null for messages that arrive before createWindow stores the pointer, and after the Screen
// destructor clears it.
Screen *screenOf(HWND window) { return reinterpret_cast<Screen *>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// Copies the visible part of the picture into the window.
void paintFromPicture(const Screen &s, HDC target) {
    // Copies a viewWidth x viewHeight area, taken from the picture at scrollX, scrollY, to the
    // window's top-left corner.
    BitBlt(target, 0, 0, s.rec.viewWidth, s.rec.viewHeight, s.rec.memoryDc, s.rec.scrollX, s.rec.scrollY, SRCCOPY);
}

LRESULT CALLBACK screenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Screen *s = screenOf(window);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc && s) paintFromPicture(*s, dc);
        EndPaint(window, &ps);
        return 0;
    }
    // Clears the handle when the window closes, so anyWindowOpen stops counting it and the
    // destructor does not destroy it a second time.
    case WM_DESTROY:
        if (s) s->rec.windowHandle = nullptr;
        return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Registers the class once per process. If registration fails, registered stays false and the next
// call tries again.
bool registerWindowClass() {
    static bool registered = false;
    if (registered) return true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = screenWindowProc;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = WindowClass;
    registered = RegisterClassExA(&wc) != 0;
    return registered;
}

// Handles the window messages waiting now.
void pumpMessages() {
    MSG msg;
    // PeekMessageA does not block, so this returns as soon as the queue is empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A window whose client area is width x height.
HWND createWindow(Screen &s, std::int32_t width, std::int32_t height, bool show) {
    if (!registerWindowClass()) return nullptr;
    std::string title = "Tessel screen " + std::to_string(s.id);
    HWND w = CreateWindowExA(0, WindowClass, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             CW_USEDEFAULT, CW_USEDEFAULT, width, height, nullptr, nullptr, nullptr, nullptr);
    if (!w) return nullptr;
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    RECT outer{}, client{};
    GetWindowRect(w, &outer);
    GetClientRect(w, &client);
    // The created window is width x height including its frame. Suppose 640 is asked for and the
    // client area comes out 624: frameW is 16, and the resize to 656 gives a 640-wide client area.
    int frameW = (outer.right - outer.left) - client.right, frameH = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(w, nullptr, 0, 0, width + frameW, height + frameH, SWP_NOMOVE | SWP_NOZORDER);
    if (show) {
        ShowWindow(w, SW_SHOW);
        UpdateWindow(w);
    }
    return w;
}

// The picture: a white 24-bit DIB section selected into a memory DC.
bool createPicture(Screen &s, std::int32_t width, std::int32_t height) {
    BITMAPINFO info{};
    // A positive height makes a bottom-up DIB, uncompressed at 24 bits per pixel. MaxScreenSide on
    // both sides gives 8192 x 8192 x 3 bytes, which is 192 MiB.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    s.picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    s.rec.memoryDc = CreateCompatibleDC(nullptr);
    if (!s.picture || !s.rec.memoryDc) return false;
    s.original = SelectObject(s.rec.memoryDc, s.picture);
    // Fills the picture with white, so a new screen starts white.
    PatBlt(s.rec.memoryDc, 0, 0, width, height, WHITENESS);
    return s.original != nullptr;
}

ScreenSet &screensOf(Runtime &rt) {
    // Hosts that never call openScreens leave rt.screens null, so every screen statement stops
    // here.
    if (!rt.screens) rt.fail("screens are not available in this host");
    return *rt.screens;
}

Screen &currentScreen(Runtime &rt, const char *who) {
    ScreenSet &set = screensOf(rt);
    // The current id is kept in rt.host, so gsel, screen and plug-in calls all share it.
    auto found = set.screens.find(rt.host.currentScreenId);
    if (found == set.screens.end())
        rt.fail(std::string(who) + ": no screen " + std::to_string(rt.host.currentScreenId) +
                " (make one with screen)");
    return *found->second;
}

// Only DISPLAY is checked; an empty value counts as no display.
bool displayPresent() {
    const char *display = std::getenv("DISPLAY");
    return display && *display;
}

// Writes screen<id>.png through the plug-in's own capture and PNG writer.
bool savePicture(Runtime &rt, const Screen &s, const std::string &folder) {
    // All three exports are looked up before anything is captured, so a missing one costs no
    // plug-in call.
    TsExport capture = rt.plugin.find("ts_DCtoDIB"), write = rt.plugin.find("ts_DIBtoPNG"),
             drop = rt.plugin.find("ts_DeleteDIB");
    std::string path = folder + "/screen" + std::to_string(s.id) + ".png";
    if (!capture || !write || !drop) {
        std::cerr << "tessel-run: cannot save " << path
                  << ": the plug-in lacks ts_DCtoDIB, ts_DIBtoPNG or ts_DeleteDIB\n";
        return false;
    }
    auto handle = tshost::newIntArray(1);
    // The image handle is written into the one-element array, which is then read back.
    std::int32_t r = tshost::callExport(rt.host, capture,
                                        {tshost::integer(s.id), tshost::integer(0), tshost::integer(0),
                                         tshost::integer(0), tshost::integer(0), tshost::variable(*handle)});
    std::int32_t image = tshost::ints(*handle)[0];
    bool ok =
        r == 0 && image != 0 && tshost::callExport(rt.host, write, {tshost::string(path), tshost::integer(image)}) == 0;
    // The captured image is freed whenever one was made, even when writing the PNG failed.
    if (image) tshost::callExport(rt.host, drop, {tshost::variable(*handle)});
    if (!ok) std::cerr << "tessel-run: cannot save " << path << '\n';
    return ok;
}

bool anyWindowOpen(const ScreenSet &set) {
    for (const auto &[id, s] : set.screens)
        if (s->rec.windowHandle && IsWindow(s->rec.windowHandle)) return true;
    return false;
}

} // namespace

ScreenSetPtr openScreens(Runtime &rt, const ScreenOptions &options) {
    ScreenSetPtr set(new ScreenSet);
    set->options = options;
    // Shown windows need both the option and a display. Without a display the screens still work,
    // but off-screen.
    set->windowsShown = options.show && displayPresent();
    if (options.show && !set->windowsShown)
        std::cerr << "tessel-run: no display (DISPLAY is not set): screens stay off-screen\n";
    ScreenSet *raw = set.get();
    // Captures a raw pointer; it stays valid only as long as the returned ScreenSetPtr does, and
    // so does rt.screens.
    rt.host.screens = [raw](std::int32_t id) -> HostScreen * {
        auto found = raw->screens.find(id);
        return found == raw->screens.end() ? nullptr : &found->second->rec;
    };
    rt.screens = raw;
    return set;
}

bool finishScreens(Runtime &rt, ScreenSet &set) {
    bool ok = true;
    if (!set.options.saveDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(set.options.saveDir, ec);
        // The save is done before "&& ok", so every screen is still saved after an earlier
        // failure. A create_directories error is ignored here; the failed save then reports it.
        for (const auto &[id, s] : set.screens) ok = savePicture(rt, *s, set.options.saveDir) && ok;
    }
    if (!set.windowsShown) return ok;
    // When showSeconds is negative, the deadline is never checked and the wait lasts until every
    // window is closed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(set.options.showSeconds);
    while (anyWindowOpen(set)) {
        pumpMessages();
        if (set.options.showSeconds >= 0 && std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return ok;
}

void runScreen(Runtime &rt, const Stmt &st) {
    ScreenSet &set = screensOf(rt);
    std::int32_t id = intArg(rt, st, 0), width = intArg(rt, st, 1), height = intArg(rt, st, 2);
    if (id < 0) rt.fail("screen: the id must be 0 or more");
    if (width < 1 || height < 1 || width > MaxScreenSide || height > MaxScreenSide)
        rt.fail("screen: width and height must be 1.." + std::to_string(MaxScreenSide));
    // Any old screen with this id is released before the new one is made. If creation then fails,
    // no screen is left under the id.
    set.screens.erase(id);
    auto s = std::make_unique<Screen>();
    s->id = id;
    if (!createPicture(*s, width, height)) rt.fail("screen: the picture cannot be made");
    s->rec.redrawFlag = 1;
    s->rec.viewWidth = width;
    s->rec.viewHeight = height;
    // The window is made even when windows are not shown; only the show flag calls ShowWindow.
    s->rec.windowHandle = createWindow(*s, width, height, set.windowsShown);
    if (!s->rec.windowHandle) rt.fail("screen: the window cannot be made");
    set.screens[id] = std::move(s);
    // A new screen becomes the current one, as gsel would make it.
    rt.host.currentScreenId = id;
    pumpMessages();
}

void runGsel(Runtime &rt, const Stmt &st) {
    ScreenSet &set = screensOf(rt);
    std::int32_t id = intArg(rt, st, 0);
    if (!set.screens.count(id)) rt.fail("gsel: no screen " + std::to_string(id) + " (make one with screen)");
    rt.host.currentScreenId = id;
}

void runRedraw(Runtime &rt, const Stmt &st) {
    std::int32_t mode = intArg(rt, st, 0, 1);
    if (mode != 0 && mode != 1)
        rt.fail("redraw: the mode is 0 (hold refreshes) or 1 (refresh, and refresh from now on)");
    Screen &s = currentScreen(rt, "redraw");
    s.rec.redrawFlag = std::int16_t(mode);
    // Mode 1 paints through GetDC right away rather than waiting for a WM_PAINT.
    if (mode == 1 && s.rec.windowHandle) {
        HDC dc = GetDC(s.rec.windowHandle);
        if (dc) {
            paintFromPicture(s, dc);
            ReleaseDC(s.rec.windowHandle, dc);
        }
    }
    pumpMessages();
}

} // namespace tsrun
