/*
 * Turns rows of plain images into blue, green, red bytes: prepareColorReader fills a ColorReader
 * once per image (a 256-entry palette for indexed depths, three channel wideners for 16 and 32
 * bits) and readColorRow then dispatches each row by depth.
 */
#include "convert/color_rows.h"

#include <algorithm>
#include <cstring>

#include "dib/pixel.h"

namespace tessel {

void loadPalette(const DibHandle *dib, RgbQuad out[256]) {
    // Zeroed first so entries past the image's table read black; the min keeps an oversized entry
    // count from writing beyond out.
    std::memset(out, 0, 256 * sizeof(RgbQuad));
    std::memcpy(out, dibPalette(dib), std::min(colourTableEntries(dib), 256u) * sizeof(RgbQuad));
}

ChannelWidener makeWidener(std::uint32_t mask, unsigned shift) {
    ChannelWidener w;
    w.mask = mask;
    // A shift of 32 or more cannot be applied with >>, so the channel gets max 0 and scale 0 and
    // reads as 0. Mask 0x7C00 with shift 10 gives max 31 and scale about 8.23, so 31 becomes 255.
    w.shift = shift < 32 ? shift : 0;
    const std::uint32_t max = shift < 32 ? mask >> shift : 0;
    w.scale = max == 0 ? 0.0 : 255.0 / double(max);
    return w;
}

bool prepareColorReader(const DibHandle *plain, ColorReader *out) {
    out->bitCount = dibHeader(plain).biBitCount;
    switch (out->bitCount) {
    case 1:
    case 4:
    case 8: loadPalette(plain, out->palette); return true;
    case 16:
    case 32: {
        const ChannelMasks m = channelMasks(plain);
        out->blue = makeWidener(m.blue, 0);
        out->green = makeWidener(m.green, m.greenShift);
        out->red = makeWidener(m.red, m.redShift);
        return true;
    }
    case 24: return true;
    default: return false;
    }
}

namespace {

void readIndexRow(const ColorReader &r, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr) {
    for (std::int32_t x = 0; x < width; ++x, bgr += 3) {
        // For 4 bits an even column is the high nibble; for 1 bit the most significant bit is the
        // leftmost pixel.
        unsigned index = r.bitCount == 8   ? row[x]
                         : r.bitCount == 4 ? ((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4)
                                           : (row[x >> 3] >> (7 - (x & 7))) & 1;
        const RgbQuad &c = r.palette[index];
        bgr[0] = c.blue, bgr[1] = c.green, bgr[2] = c.red;
    }
}

void readFieldRow(const ColorReader &r, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr) {
    const unsigned bytes = r.bitCount / 8;
    for (std::int32_t x = 0; x < width; ++x, bgr += 3, row += bytes) {
        std::uint32_t v = std::uint32_t(row[0]) | std::uint32_t(row[1]) << 8;
        // A 16-bit pixel uses only its two bytes; a 32-bit one adds the upper two.
        if (bytes == 4) v |= std::uint32_t(row[2]) << 16 | std::uint32_t(row[3]) << 24;
        bgr[0] = r.blue(v), bgr[1] = r.green(v), bgr[2] = r.red(v);
    }
}

} // namespace

void readColorRow(const ColorReader &reader, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr) {
    switch (reader.bitCount) {
    // 24-bit rows already hold blue, green, red in memory order, so they are copied without
    // change.
    case 24: std::memcpy(bgr, row, std::size_t(width) * 3); break;
    case 16:
    case 32: readFieldRow(reader, row, width, bgr); break;
    default: readIndexRow(reader, row, width, bgr); break;
    }
}

} // namespace tessel
