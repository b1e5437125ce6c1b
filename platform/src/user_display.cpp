// Top-level windows on the desktop through SDL2.  The layer draws the whole
// window itself (frame included), so SDL windows are borderless and show the
// composed picture.  Without a display SDL's off-screen driver keeps the same
// windows with no screen; without SDL at all windows keep only their pixels.
#include "text_font.h"
#include "user_window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

namespace tessel::platform {
namespace {

enum class Mode { Unset, Desktop, Offscreen, None };
constexpr Uint32 kPollStepMs = 5;
constexpr int kDesktopAttempts = 10;
constexpr Uint32 kDesktopRetryMs = 200;
Mode mode = Mode::Unset;
std::map<Uint32, HWND> &windowsById = *new std::map<Uint32, HWND>;

SDL_Window *sdlOf(HWND top) { return static_cast<SDL_Window *>(top->sdlWindow); }

HWND windowOf(Uint32 id) {
    auto found = windowsById.find(id);
    return found != windowsById.end() && userIsWindow(found->second) ? found->second : nullptr;
}

bool hasDisplayEnvironment() {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const char *forced = std::getenv("SDL_VIDEODRIVER");
    return (x11 && *x11) || (wayland && *wayland) || (forced && *forced);
}

SDL_HitTestResult hitTest(SDL_Window *window, const SDL_Point *point, void *) {
    HWND top = windowOf(SDL_GetWindowID(window));
    if (top && frameHit(top, point->x, point->y) == FrameCaption && userOf(top)->enabled) return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
}

void setIcon(HWND top) {
    HICON icon = userOf(top)->windowClass->icon;
    if (!icon) return;
    std::vector<uint32_t> pixels(32 * 32, 0);
    Surface view = surfaceView(pixels, 32, 32);
    drawIcon(view, icon, 0, 0, 32);
    // drawIcon blends onto the pixels; the icon's own alpha is kept apart.
    SDL_Surface *surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_RGB888);
    if (surface) {
        SDL_SetWindowIcon(sdlOf(top), surface);
        SDL_FreeSurface(surface);
    }
}

UINT virtualKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    default: break;
    }
    if (key >= SDLK_a && key <= SDLK_z) return UINT('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return UINT('0' + (key - SDLK_0));
    return 0;
}

void windowEvent(const SDL_WindowEvent &e) {
    HWND top = windowOf(e.windowID);
    if (!top) return;
    UserWindow *u = userOf(top);
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        if (u->enabled) PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case SDL_WINDOWEVENT_MOVED: {
        const RECT inset = frameInsets(u->style);
        u->rect =
            RECT{e.data1, e.data2, e.data1 + (u->rect.right - u->rect.left), e.data2 + (u->rect.bottom - u->rect.top)};
        top->x = e.data1 + inset.left;
        top->y = e.data2 + inset.top;
        break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (u->enabled) activate(top);
        break;
    case SDL_WINDOWEVENT_MINIMIZED: u->minimized = true; break;
    case SDL_WINDOWEVENT_RESTORED: u->minimized = false; break;
    default: break;
    }
    markChanged();
}

void handle(const SDL_Event &e) {
    switch (e.type) {
    case SDL_WINDOWEVENT: windowEvent(e.window); break;
    case SDL_MOUSEMOTION:
        if (HWND top = windowOf(e.motion.windowID)) inputMouse(top, e.motion.x, e.motion.y, MouseAction::Move);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (HWND top = windowOf(e.button.windowID); top && e.button.button == SDL_BUTTON_LEFT)
            inputMouse(top, e.button.x, e.button.y,
                       e.type == SDL_MOUSEBUTTONDOWN ? MouseAction::Press : MouseAction::Release);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (HWND top = windowOf(e.key.windowID); top && virtualKey(e.key.keysym.sym))
            inputKey(top, virtualKey(e.key.keysym.sym), e.type == SDL_KEYDOWN);
        break;
    default: break;
    }
}

// A desktop session is one SDL found a real display for: with the display busy, SDL can
// give up on it and settle for its off-screen driver, unless the user asked for that one.
bool startDesktop() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char *forced = std::getenv("SDL_VIDEODRIVER");
    const char *driver = SDL_GetCurrentVideoDriver();
    if ((forced && *forced) || (driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0))
        return true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
}

// An X server under load can refuse a connection for a moment; a program started on a
// desktop must not become an invisible window for that, so the display is tried again.
bool connectDesktop() {
    for (int attempt = 0; attempt < kDesktopAttempts; ++attempt) {
        if (attempt > 0) SDL_Delay(kDesktopRetryMs);
        if (startDesktop()) return true;
    }
    return false;
}

} // namespace

void displayInit() {
    if (mode != Mode::Unset) return;
    mode = Mode::None;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The layer composes every picture itself; a plain framebuffer also keeps
    // SDL from re-creating the window (and losing its place) for a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (hasDisplayEnvironment() && connectDesktop()) {
        mode = Mode::Desktop;
    } else {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) mode = Mode::Offscreen;
    }
    if (mode == Mode::None) return;
    std::atexit(SDL_Quit); // hands back what SDL holds (display, D-Bus)
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) == 0) screenSetSize(bounds.w, bounds.h);
}

bool displayHasWindows() { return mode == Mode::Desktop || mode == Mode::Offscreen; }

void displayCreate(HWND top) {
    displayInit();
    if (!displayHasWindows()) return;
    const UserWindow *u = userOf(top);
    const std::string title = cp932ToUtf8(u->text.data(), u->text.size());
    SDL_Window *window =
        SDL_CreateWindow(title.c_str(), u->rect.left, u->rect.top, std::max<int>(1, u->rect.right - u->rect.left),
                         std::max<int>(1, u->rect.bottom - u->rect.top), SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (!window) return;
    top->sdlWindow = window;
    windowsById[SDL_GetWindowID(window)] = top;
    if (mode == Mode::Desktop) SDL_SetWindowHitTest(window, hitTest, nullptr);
    setIcon(top);
}

void displayDestroy(HWND top) {
    if (!top->sdlWindow) return;
    windowsById.erase(SDL_GetWindowID(sdlOf(top)));
    SDL_DestroyWindow(sdlOf(top));
    top->sdlWindow = nullptr;
}

void displayShow(HWND top, bool show, bool minimize) {
    if (!top->sdlWindow) return;
    if (!show) {
        SDL_HideWindow(sdlOf(top));
        return;
    }
    SDL_ShowWindow(sdlOf(top));
    if (minimize)
        SDL_MinimizeWindow(sdlOf(top));
    else
        SDL_RaiseWindow(sdlOf(top));
}

void displayMove(HWND top) {
    if (!top->sdlWindow) return;
    const RECT &r = userOf(top)->rect;
    SDL_SetWindowSize(sdlOf(top), std::max<int>(1, r.right - r.left), std::max<int>(1, r.bottom - r.top));
    SDL_SetWindowPosition(sdlOf(top), r.left, r.top);
}

void displaySetTitle(HWND top) {
    if (!top->sdlWindow) return;
    const UserWindow *u = userOf(top);
    SDL_SetWindowTitle(sdlOf(top), cp932ToUtf8(u->text.data(), u->text.size()).c_str());
}

void displayPresent(HWND top, const std::vector<uint32_t> &pixels, int width, int height) {
    if (!top->sdlWindow || width <= 0 || height <= 0) return;
    SDL_Surface *target = SDL_GetWindowSurface(sdlOf(top));
    SDL_Surface *source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t *>(pixels.data()), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_RGB888);
    if (target && source && SDL_BlitSurface(source, nullptr, target, nullptr) == 0) SDL_UpdateWindowSurface(sdlOf(top));
    if (source) SDL_FreeSurface(source);
}

// Waiting polls in short steps rather than blocking inside SDL: SDL's
// blocking wait wakes itself through an event sent to one of its windows, and
// that window may be gone by then (the X server then ends the program).
void displayPump(int waitMs) {
    if (mode == Mode::Unset || mode == Mode::None) {
        if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        return;
    }
    const Uint32 start = SDL_GetTicks();
    SDL_Event e;
    int got = SDL_PollEvent(&e);
    while (!got && int(SDL_GetTicks() - start) < waitMs) {
        SDL_Delay(kPollStepMs);
        got = SDL_PollEvent(&e);
    }
    while (got) {
        handle(e);
        got = SDL_PollEvent(&e);
    }
}

} // namespace tessel::platform

// The one entry of the desktop library: the user library looks it up when it loads this one.
extern "C" PLATFORM_INTERNAL const tessel::platform::DesktopCalls *TesselPlatformDesktopCalls() {
    using namespace tessel::platform;
    static const DesktopCalls calls{displayInit, displayHasWindows, displayCreate,   displayDestroy, displayShow,
                                    displayMove, displayPresent,    displaySetTitle, displayPump};
    return &calls;
}
