// Rows and single pixels of every plain depth as blue, green, red.
#include <cstring>

#include "dib/pixel.h"

namespace tessel {

// The depth is stored before the check, so even a refused reader carries its bit count. Only the
// part its depth reads is filled: the palette for 1, 4 and 8 bits, the wideners for 16 and 32, and
// nothing for 24, whose bytes are already blue, green, red.
bool preparePixelReader(const DibHandle *plain, PixelReader *out) {
    out->bitCount = dibHeader(plain).biBitCount;
    switch (out->bitCount) {
    case 1:
    case 4:
    case 8: loadPalette(plain, out->palette); return true;
    case 16:
    case 32: out->channels = channelWideners(plain); return true;
    case 24: return true;
    default: return false;
    }
}

namespace {

// Assembles the pixel from little-endian bytes, so rows need no alignment; bytes is 2 or 4, and a
// 16-bit pixel reads only its own two bytes.
std::uint32_t fieldAt(unsigned bytes, const std::uint8_t *row, std::int32_t x) {
    const std::uint8_t *p = row + std::size_t(bytes) * std::size_t(x);
    std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    if (bytes == 4) v |= std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    return v;
}

void readIndexRow(const PixelReader &r, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr) {
    for (std::int32_t x = 0; x < width; ++x, bgr += 3) {
        // Reached for every depth other than 16, 24 and 32; the 256-entry palette keeps any index
        // inside the table, black past what the image holds.
        const RgbQuad &c = r.palette[indexAt(r.bitCount, row, x)];
        bgr[0] = c.blue, bgr[1] = c.green, bgr[2] = c.red;
    }
}

void readFieldRow(const PixelReader &r, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr) {
    const unsigned bytes = r.bitCount / 8;
    for (std::int32_t x = 0; x < width; ++x, bgr += 3) {
        const std::uint32_t v = fieldAt(bytes, row, x);
        bgr[0] = r.channels.blue(v), bgr[1] = r.channels.green(v), bgr[2] = r.channels.red(v);
    }
}

} // namespace

void readBgrRow(const PixelReader &reader, const std::uint8_t *row, std::int32_t width, std::uint8_t *bgr) {
    switch (reader.bitCount) {
    // 24-bit rows already hold blue, green, red, so the bytes are copied as they are.
    case 24: std::memcpy(bgr, row, std::size_t(width) * 3); break;
    case 16:
    case 32: readFieldRow(reader, row, width, bgr); break;
    default: readIndexRow(reader, row, width, bgr); break;
    }
}

BgrPixel readBgrPixel(const PixelReader &reader, const std::uint8_t *row, std::int32_t x) {
    switch (reader.bitCount) {
    case 24: return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
    case 16:
    case 32: {
        const std::uint32_t v = fieldAt(reader.bitCount / 8, row, x);
        return {reader.channels.blue(v), reader.channels.green(v), reader.channels.red(v)};
    }
    default: return toBgr(reader.palette[indexAt(reader.bitCount, row, x)]);
    }
}

} // namespace tessel
