// Refreshing a screen's window from its picture.
#include "gdi/refresh_screen.h"

#include "tessel/platform.h"

namespace tessel {

void refreshScreen(const ScreenTarget &screen) {
    if (!screen.refreshes) return;
    HDC window = GetDC(screen.window);
    if (!window) return;
    // Stays null when the screen has no palette or SelectPalette fails, so the restore below runs
    // only for a palette actually swapped in.
    HPALETTE previous = nullptr;
    if (screen.palette) {
        previous = SelectPalette(window, screen.palette, FALSE);
        RealizePalette(window);
    }
    if (screen.copiesPicture)
        BitBlt(window, 0, 0, screen.viewWidth, screen.viewHeight, screen.picture, screen.scrollX, screen.scrollY,
               SRCCOPY);
    if (previous) SelectPalette(window, previous, FALSE);
    // Reached on every path once GetDC succeeded, so the window context is always released.
    ReleaseDC(screen.window, window);
}

} // namespace tessel
