// Capture: a rectangle of a device context's picture into a new 24-bit DIB.
#pragma once

#include <cstdint>

#include "core/dib.h"
#include "gdi/screen_target.h"
#include "tessel/platform.h"

namespace tessel {

struct DcRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// The source size is the client area of the context's window, else its selected bitmap. The
// position wraps into it; a size of 0 (or too large) runs to the right or bottom edge; a
// negative size takes the same rectangle mirrored. Null on failure with the error word set.
DibPtr captureDc(HDC dc, const DcRect &area);
// captureDc on a screen's picture (none for a missing screen).
DibPtr captureScreen(const ScreenTarget &screen, const DcRect &area);

} // namespace tessel
