// Reading single pixels and bit-field channels.
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// The shift of the next channel above a bit-field mask: the smallest n >= 1 with bit n of m clear.
unsigned maskWidth(std::uint32_t mask);

// The three masks and shifts a 16- or 32-bit image's pixels use (stored masks with
// BI_BITFIELDS, else the default 5-5-5 or 8-8-8 layout).
struct ChannelMasks {
    std::uint32_t red, green, blue;
    unsigned redShift, greenShift;
};
ChannelMasks channelMasks(const DibHandle *dib);
// A channel widened to 8 bits: trunc(255.0 / (mask >> shift) * ((value & mask) >> shift) + 0.5).
std::uint8_t widenChannel(std::uint32_t value, std::uint32_t mask, unsigned shift);

// Colour-table entries the image really holds: biClrUsed (or 2^bits), bounded by its header part.
std::uint32_t colourTableEntries(const DibHandle *dib);

// The colour at (x, y) as 0x00BBGGRR (x from the left, y from the top, both wrapping), or -1.
std::int32_t readPixel(const DibHandle *dib, std::int32_t x, std::int32_t y);

} // namespace tessel
