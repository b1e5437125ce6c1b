// Conversion of any image to 16 bits per pixel, in place: plainly (each channel to its nearest
// level) or with error diffusion.
#pragma once

#include <cstdint>

#include "convert/dither_choice.h"
#include "core/dib.h"

namespace tessel {

// Channel masks of a 16-bit layout: blue from bit 0, green directly above, red above green.
struct BitMasks {
    std::uint32_t red, green, blue;
    bool operator==(const BitMasks &) const = default;
};

// The 5-5-5 layout stored as BI_RGB when no masks are requested.
constexpr BitMasks Masks555{0x7C00, 0x03E0, 0x001F};

// No masks (nullptr): 5-5-5 BI_RGB. Masks: BI_BITFIELDS, but masks whose red mask is 0 or not
// below 0x10000 are replaced by the 5-5-5 masks. False with the error word set on failure, the
// image untouched.
bool convertTo16Bit(DibHandle *dib, const BitMasks *masks);

// The same with error diffusion; the masks are stored as given. NoDither is convertTo16Bit.
bool convertTo16BitDithered(DibHandle *dib, const BitMasks *masks, DitherChoice dither);

// The converted image as a new image, the source untouched (no "already in the layout"
// test): what the two converters above put in place of the old block.
DibPtr make16Bit(const DibHandle *dib, const BitMasks *masks);
DibPtr makeDithered16Bit(const DibHandle *dib, const BitMasks *masks, DitherChoice dither);

} // namespace tessel
