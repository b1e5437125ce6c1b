// Reading the colours of plain (uncompressed) images of any depth, for the converters that
// take every source: colour tables as 256 entries, bit-field channels widened to 8 bits.
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// The colour table as 256 entries. Entries the image does not hold read as black, so a
// pixel index beyond the table never reads outside the block.
void loadPalette(const DibHandle *dib, RgbQuad out[256]);

// One bit-field channel widened to 8 bits: trunc(255 / max * ((v AND mask) >> shift) + 0.5),
// low 8 bits, max = mask >> shift. A channel whose max is 0 (a zero mask, or a shift of 32 or
// more) reads as 0.
struct ChannelWidener {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    double scale = 0; // 255 / max, or 0 for an empty channel
    std::uint8_t operator()(std::uint32_t v) const {
        if (scale == 0) return 0;
        return std::uint8_t(std::uint32_t(scale * double((v & mask) >> shift) + 0.5));
    }
};
ChannelWidener makeWidener(std::uint32_t mask, unsigned shift);

// Everything needed to turn a row of a plain image into blue, green, red bytes.
struct ColorReader {
    unsigned bitCount = 0;
    RgbQuad palette[256];
    ChannelWidener blue, green, red;
};
// False for a depth other than 1, 4, 8, 16, 24, 32.
bool prepareColorReader(const DibHandle *plain, ColorReader *out);
// Writes width pixels of row as blue, green, red bytes into bgr.
void readColorRow(const ColorReader &reader, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr);

} // namespace tessel
