// The desktop's calls, forwarded to the SDL part of the layer (user_display.cpp), a library of
// its own loaded from beside this one when the first top-level window is made. A program that
// makes no window never loads SDL and what it pulls in (display servers, sound, D-Bus). Until it
// is loaded, and where it cannot be, windows keep only their pixels: the layer's behaviour
// without SDL.
#include "user_window.h"

#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>

namespace tessel::platform {
namespace {

// Set once the first window is made; read only on the interface thread.
const DesktopCalls *loaded = nullptr;

const DesktopCalls *loadDesktop() {
    static const DesktopCalls *calls = []() -> const DesktopCalls * {
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void *>(&loadDesktop), &self) || !self.dli_fname) return nullptr;
        std::string path = self.dli_fname;
        path.erase(path.find_last_of('/') + 1);
        void *library = dlopen((path + TESSEL_PLATFORM_DESKTOP_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        auto entry = reinterpret_cast<const DesktopCalls *(*)()>(dlsym(library, "TesselPlatformDesktopCalls"));
        return entry ? entry() : nullptr;
    }();
    loaded = calls;
    return calls;
}

} // namespace

void displayInit() {
    if (const DesktopCalls *d = loadDesktop()) d->init();
}

bool displayHasWindows() { return loaded && loaded->hasWindows(); }

void displayCreate(HWND top) {
    if (const DesktopCalls *d = loadDesktop()) d->create(top);
}

// A window has a desktop window only once the desktop library made it.
void displayDestroy(HWND top) {
    if (top->sdlWindow) loaded->destroy(top);
}

void displayShow(HWND top, bool show, bool minimize) {
    if (top->sdlWindow) loaded->show(top, show, minimize);
}

void displayMove(HWND top) {
    if (top->sdlWindow) loaded->move(top);
}

void displayPresent(HWND top, const std::vector<uint32_t> &pixels, int width, int height) {
    if (top->sdlWindow) loaded->present(top, pixels, width, height);
}

void displaySetTitle(HWND top) {
    if (top->sdlWindow) loaded->setTitle(top);
}

void displayPump(int waitMs) {
    if (loaded) {
        loaded->pump(waitMs);
        return;
    }
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
}

} // namespace tessel::platform
