// The screen a device-context export works on, in the drawing layer's own terms: the picture
// the capture reads and the drawing writes, and what a refresh copies into the window. The
// export builds it from the host's screen record; a missing screen is the default one, with no
// picture and no refresh.
#pragma once

#include <cstdint>

#include "tessel/platform.h"

namespace tessel {

struct ScreenTarget {
    HDC picture = nullptr;                      // memory DC: capture source and drawing target
    HWND window = nullptr;                      // the window a refresh copies into
    HPALETTE palette = nullptr;                 // selected and realised on refresh; null = none
    bool refreshes = false;                     // false: no refresh at all
    bool copiesPicture = false;                 // false: a refresh realises the palette alone
    std::int32_t viewWidth = 0, viewHeight = 0; // size copied to the window
    std::int32_t scrollX = 0, scrollY = 0;      // origin of the copy within the picture
};

} // namespace tessel
