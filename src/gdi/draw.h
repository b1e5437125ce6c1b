// Drawing: a rectangle of a DIB onto a device context, unscaled or stretched, with a raster
// operation.
#pragma once

#include <cstdint>

#include "core/dib.h"
#include "gdi/capture.h"
#include "gdi/screen_target.h"
#include "tessel/platform.h"

namespace tessel {

enum class DrawScale { Unscaled, Stretched, StretchedWithMode };

struct DrawRequest {
    DcRect target; // unscaled drawing takes its size from the cut
    DcRect source; // cut out of the image: wraps, 0 = to the edge, negative = mirrored
    std::uint32_t rop = SRCCOPY;
    DrawScale scale = DrawScale::Unscaled;
    std::int32_t mode = HALFTONE; // StretchedWithMode: set for the call, then restored
};

// Draws; false with the error word set. Every object made is released on every path.
bool drawDib(HDC dc, const DibHandle *dib, const DrawRequest &request);
// drawDib on a screen's picture, then refreshScreen when asked to and it drew.
bool drawOnScreen(const ScreenTarget &screen, const DibHandle *dib, const DrawRequest &request, bool refresh);

} // namespace tessel
