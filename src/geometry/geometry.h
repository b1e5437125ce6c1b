// Geometry: resize, quarter turns, turn by any angle, paste. All work in place on the
// destination: the record keeps its identity and receives a new block only once every step
// that can fail has succeeded.
#pragma once

#include <cstdint>

#include "core/colour.h"
#include "core/dib.h"
#include "tessel/options.h"

namespace tessel {

// Scales to a new size (0 keeps a side, negative follows the other side's aspect ratio);
// the result is always 24-bit.
bool resizeDib(DibHandle *dib, std::int32_t width, std::int32_t height);

// Turns by whole quarter turns (angle in degrees, truncated), in the image's own format.
// A turn amount of 0 sets ErrNoTurn and succeeds without touching the image.
bool turnDib(DibHandle *dib, std::int32_t degrees);

// Turns by any angle (thousandths of a degree, clockwise as displayed) onto a background
// colour; the result is 24-bit.
bool turnDibByAngle(DibHandle *dib, std::int32_t milliDegrees, BgrPixel background);

// What a paste reads and where it writes (positions count from the top-left as displayed), and
// what its mode combines by; each mode reads only its own field.
struct PasteRequest {
    std::int32_t x, y, width, height; // destination position and size (negative size mirrors)
    std::int32_t sourceX, sourceY;
    PasteMode mode;
    std::int32_t blendPercent; // PasteBlend: the destination's weight, 0 ... 100
    BgrPixel colourKey;        // PasteColourKey: source pixels of this colour are left out
    std::int32_t fadeWidth;    // PasteEdgeFade: the width of the faded border, 0 or more
    const DibHandle *mask;     // PasteAlphaMask: the mask image, or nullptr for none
};
bool pasteDib(DibHandle *destination, const DibHandle *source, const PasteRequest &request);

// A blank 24-bit image of a new size made from a source's header: resolution kept, no colour
// table, pixels zero. Null with the error word set.
DibPtr blank24Like(BitmapInfoHeader header, std::int32_t width, std::int32_t height);

} // namespace tessel
