// Refreshing a screen's window from its picture.
#include "gdi/refresh_screen.h"

#include "tessel/platform.h"

namespace tessel {

void refreshScreen(const HostScreen *screen) {
    if (!screen || screen->redrawFlag == 0) return;
    HDC window = GetDC(screen->windowHandle);
    if (!window) return;
    HPALETTE previous = nullptr;
    if (screen->paletteHandle) {
        previous = SelectPalette(window, screen->paletteHandle, FALSE);
        RealizePalette(window);
    }
    if (screen->displayMode != 2)
        BitBlt(window, 0, 0, screen->viewWidth, screen->viewHeight, screen->memoryDc, screen->scrollX, screen->scrollY,
               SRCCOPY);
    if (previous) SelectPalette(window, previous, FALSE);
    ReleaseDC(screen->windowHandle, window);
}

} // namespace tessel
