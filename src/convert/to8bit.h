// Reduction of any image to an uncompressed 8-bit palette image, in place: exactly when it has
// at most 256 distinct colours, else through 15 bits and a median-cut palette.
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// paletteOption: bits 0-7 == 1 weigh the box extents (red 306, green 601, blue 117); bits 8-15
// choose the palette colour of a box: 1 plain mean of its cells, 2 mean weighted by pixel
// counts, anything else the middle of its extent. ditherOption: see dither.h (0 is
// Floyd-Steinberg, NoDiffusion maps each colour to its entry without diffusion).
// An 8-bit image (also RLE8) is left as it is. False with the error word set on failure, the
// image untouched.
bool convertTo8Bit(DibHandle *dib, std::int32_t paletteOption = 0, std::int32_t ditherOption = 0);

// Fills the pixels of a new 8-bit image from a plain source of 1, 4 or 24 bits; for 24 bits it
// also builds the colour table, the colours in order of first appearance. The destination's
// colour table must have room for every colour of the source. False for other depths.
bool mapExactPalette(DibHandle *destination, const DibHandle *source);

// Builds the 256-entry palette and the pixels of a new 8-bit image from a 5-5-5 BI_RGB source
// of more than 256 distinct 15-bit values (colourCount > 256; the exact number is taken from
// the histogram). False with ErrOutOfMemory on failure.
bool quantizeMedianCut(DibHandle *destination, const DibHandle *source15, std::uint32_t colourCount,
                       std::int32_t paletteOption, std::int32_t ditherOption);

} // namespace tessel
