// Bit-field channels, colour tables and single pixels.
#include "dib/pixel.h"

#include <algorithm>
#include <cstring>

#include "dib/rle.h"

namespace tessel {

// Counts up from bit 1 while bits are set: blue 0x001F gives 5; bit 0 is never tested.
unsigned maskWidth(std::uint32_t mask) {
    unsigned n = 1;
    while (n < 32 && (mask >> n) & 1u) ++n;
    return n;
}

ChannelMasks channelMasks(const DibHandle *dib) {
    if (const std::uint32_t *m = dibMasks(dib)) {
        std::uint32_t red, green, blue;
        std::memcpy(&red, m, 4);
        std::memcpy(&green, m + 1, 4);
        std::memcpy(&blue, m + 2, 4);
        // The shifts come from the run of set bits from bit 0 up, not from the red and green masks
        // themselves: 5-6-5 masks (blue 0x1F, green 0x7E0) give a green shift of 5 and a red shift
        // of 11.
        return ChannelMasks{red, green, blue, maskWidth(blue | green), maskWidth(blue)};
    }
    if (dibHeader(dib).biBitCount == 16) return ChannelMasks{0x7C00, 0x03E0, 0x001F, 10, 5};
    // 32 bits, and any other depth, take 8-8-8.
    return ChannelMasks{0xFF0000, 0xFF00, 0xFF, 16, 8};
}

ChannelWidener makeChannelWidener(std::uint32_t mask, unsigned shift) {
    ChannelWidener w;
    // Guards the shift, since shifting a 32-bit value by 32 or more is undefined.
    const std::uint32_t maximum = shift < 32 ? mask >> shift : 0;
    if (maximum == 0) return w; // no channel: every pixel reads table[0]
    w.mask = mask;
    w.shift = shift;
    w.maximum = maximum;
    w.scale = 255.0 / double(maximum);
    // A 5-bit channel (maximum 31) maps 1 to trunc(8.23 + 0.5) = 8 and 31 to 255.
    if (maximum <= 255)
        for (std::uint32_t v = 0; v <= maximum; ++v)
            w.table[v] = std::uint8_t(std::uint32_t(w.scale * double(v) + 0.5));
    return w;
}

ChannelWideners channelWideners(const DibHandle *dib) {
    const ChannelMasks m = channelMasks(dib);
    return {makeChannelWidener(m.red, m.redShift), makeChannelWidener(m.green, m.greenShift),
            makeChannelWidener(m.blue, 0)};
}

std::uint32_t colourTableEntries(const DibHandle *dib) {
    // The table follows the 40-byte header and, when present, 12 bytes of masks; only whole 4-byte
    // entries after that count.
    const std::uint32_t before = 40 + (hasMasks(dibHeader(dib)) ? 12 : 0);
    const std::uint32_t room = dib->headerBytes > before ? (dib->headerBytes - before) / 4 : 0;
    return std::min(paletteEntries(dibHeader(dib)), room);
}

void loadPalette(const DibHandle *dib, RgbQuad out[256]) {
    std::memset(out, 0, 256 * sizeof(RgbQuad));
    std::memcpy(out, dibPalette(dib), std::min(colourTableEntries(dib), 256u) * sizeof(RgbQuad));
}

namespace {

std::int32_t wrap(std::int32_t v, std::int32_t size) {
    // Widened to 64 bits; a negative remainder moves up, so wrap(-1, 10) is 9.
    std::int64_t r = std::int64_t(v) % size;
    return std::int32_t(r < 0 ? r + size : r);
}

} // namespace

std::int32_t readPixel(const DibHandle *dib, std::int32_t x, std::int32_t y) {
    PlainDib plain;
    if (!plainPixels(dib, &plain)) return -1;
    PixelReader reader;
    if (!preparePixelReader(plain.dib, &reader)) return -1;
    const BitmapInfoHeader &h = dibHeader(plain.dib);
    x = wrap(x, h.biWidth);
    y = wrap(y, h.biHeight);
    // Rows are stored bottom up, so y counted from the top picks row height - 1 - y.
    return std::int32_t(toColourRef(readBgrPixel(reader, dibRow(plain.dib, h.biHeight - 1 - y), x)).value);
}

} // namespace tessel
