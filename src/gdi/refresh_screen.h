// Showing a screen's picture in its window.
#pragma once

#include "tessel/host_screen.h"

namespace tessel {

// Copies the visible part of the picture (viewWidth x viewHeight from scrollX, scrollY) into
// the screen's window, with the screen's palette realised. Nothing when redrawFlag is 0; the
// palette alone when displayMode is 2.
void refreshScreen(const HostScreen *screen);

} // namespace tessel
