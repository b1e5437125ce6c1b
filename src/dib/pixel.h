// The one way pixels of any depth are read: colour tables as 256 entries, bit-field channels
// widened to 8 bits, rows of 1, 4, 8, 16, 24 and 32 bits turned into blue, green, red bytes,
// and single pixels. The converters, the filters and ts_PixelDIB all read through this.
//
// One rule for bit fields, which come from scripts and files: a channel is (pixel AND mask)
// >> shift, widened as trunc(255 / max * value + 0.5) with max = mask >> shift. A zero mask, a
// mask with nothing above its shift, or a shift of 32 or more leaves no channel: it reads as 0.
// A colour-table index beyond the table reads as black.
#pragma once

#include <cstdint>

#include "core/colour.h"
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

// One bit-field channel and its widening to 8 bits. Channels of up to 8 bits go through a
// table; wider ones are computed per pixel.
struct ChannelWidener {
    std::uint32_t mask = 0; // 0 for no channel
    unsigned shift = 0;
    std::uint32_t maximum = 0;    // mask >> shift
    double scale = 0;             // 255 / maximum
    std::uint8_t table[256] = {}; // value -> widened value, for maximum <= 255 (entries up to maximum)

    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & mask) >> shift;
        return maximum <= 255 ? table[value] : std::uint8_t(std::uint32_t(scale * double(value) + 0.5));
    }
};
ChannelWidener makeChannelWidener(std::uint32_t mask, unsigned shift);

// The other way, for writing bit fields: an 8-bit level narrowed to the channel's value,
// trunc(level * maximum / 255 + 0.5), placed at its shift; 0 where there is no channel.
struct ChannelNarrower {
    std::uint32_t mask = 0, maximum = 0;
    unsigned shift = 0;

    explicit ChannelNarrower(const ChannelWidener &w) : mask(w.mask), maximum(w.maximum), shift(w.shift) {}
    std::uint32_t operator()(std::uint32_t level) const {
        if (maximum == 0) return 0;
        const auto value = std::uint32_t(double(level) * double(maximum) * (1.0 / 255.0) + 0.5);
        return (value << shift) & mask;
    }
};

// The three wideners of a 16- or 32-bit image.
struct ChannelWideners {
    ChannelWidener red, green, blue;
};
ChannelWideners channelWideners(const DibHandle *dib);

// Colour-table entries the image really holds: biClrUsed (or 2^bits), bounded by its header part.
// The one count of a held table that every reader and writer uses.
std::uint32_t colourTableEntries(const DibHandle *dib);

// The colour-table index of pixel x of a row of 1-, 4- or 8-bit pixels (most significant bits
// first); the form with the depth as a template argument is for loops chosen once per depth.
template <unsigned Bits> inline unsigned indexAt(const std::uint8_t *row, std::int32_t x) {
    static_assert(Bits == 1 || Bits == 4 || Bits == 8);
    if constexpr (Bits == 8)
        return row[x];
    else if constexpr (Bits == 4)
        return x & 1 ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    else
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
}
inline unsigned indexAt(unsigned bits, const std::uint8_t *row, std::int32_t x) {
    return bits == 8 ? indexAt<8>(row, x) : bits == 4 ? indexAt<4>(row, x) : indexAt<1>(row, x);
}
// The colour table as 256 entries. Entries the image does not hold read as black, so a pixel
// index beyond the table never reads outside the block.
void loadPalette(const DibHandle *dib, RgbQuad out[256]);

// Everything needed to turn pixels of a plain (uncompressed) image into blue, green, red.
struct PixelReader {
    unsigned bitCount = 0;
    RgbQuad palette[256];
    ChannelWideners channels;
};
// False for a depth other than 1, 4, 8, 16, 24, 32.
bool preparePixelReader(const DibHandle *plain, PixelReader *out);
// Writes width pixels of row as blue, green, red bytes into bgr.
void readBgrRow(const PixelReader &reader, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr);
// Pixel x of row.
BgrPixel readBgrPixel(const PixelReader &reader, const std::uint8_t *row, std::int32_t x);

// The colour at (x, y) as 0x00BBGGRR (x from the left, y from the top, both wrapping), or -1.
std::int32_t readPixel(const DibHandle *dib, std::int32_t x, std::int32_t y);

} // namespace tessel
