// Reduction of any image to an uncompressed 8-bit palette image, in place: exactly when it has
// at most 256 distinct colours, else through 15 bits and a median-cut palette.
#pragma once

#include <cstdint>

#include "convert/dither_choice.h"
#include "core/dib.h"

namespace tessel {

// How the median cut makes its palette: the box extents weighed (red 306, green 601, blue 117)
// or not, and the colour of a box: the middle of its extent, the plain mean of its cells, or
// their mean weighted by pixel counts (the script's option word for it is decoded by the
// exports, hostapi/script_records.h).
enum class BoxColour { Middle, MeanOfCells, MeanByPixels };
struct PaletteChoice {
    bool weighExtents = false;
    BoxColour colour = BoxColour::Middle;
};

// NoDither maps each colour to its entry without diffusion.
// An 8-bit image (also RLE8) is left as it is. False with the error word set on failure, the
// image untouched.
bool convertTo8Bit(DibHandle *dib, PaletteChoice palette = {}, DitherChoice dither = FloydSteinberg);

// Fills the pixels of a new 8-bit image from a plain source of 1, 4 or 24 bits; for 24 bits it
// also builds the colour table, the colours in order of first appearance. The destination's
// colour table must have room for every colour of the source. False for other depths.
bool mapExactPalette(DibHandle *destination, const DibHandle *source);

// Builds the 256-entry palette and the pixels of a new 8-bit image from a 5-5-5 BI_RGB source
// of more than 256 distinct 15-bit values (colourCount > 256; the exact number is taken from
// the histogram). False with ErrOutOfMemory on failure.
bool quantizeMedianCut(DibHandle *destination, const DibHandle *source15, std::uint32_t colourCount,
                       PaletteChoice palette, DitherChoice dither);

} // namespace tessel
