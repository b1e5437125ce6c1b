// Showing a screen's picture in its window.
#pragma once

#include "gdi/screen_target.h"

namespace tessel {

// Copies the visible part of the picture (viewWidth x viewHeight from scrollX, scrollY) into
// the screen's window, with the screen's palette realised. Nothing when the screen does not
// refresh; the palette alone when it does not copy its picture.
void refreshScreen(const ScreenTarget &screen);

} // namespace tessel
