// The .ico decoder: a container of PNG or DIB entries, every offset and size checked against
// the bytes before it is read.
#include "icon_decode.h"

#include <png.h>

#include <cstring>

namespace tessel::platform {
namespace {

// These are little-endian readers; callers must already have checked that 2 or 4 bytes are in
// range.
uint32_t u16at(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t u32at(const uint8_t *p) { return u16at(p) | u16at(p + 2) << 16; }

bool decodePng(const uint8_t *data, size_t size, IconImage &out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Only the header is read here, so the side check below runs before any pixel memory is
    // allocated.
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (image.width < 1 || image.height < 1 || image.width > MaxIconSide || image.height > MaxIconSide) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA; // bytes B, G, R, A: 0xAARRGGBB words
    out.width = int(image.width);
    out.height = int(image.height);
    out.argb.assign(size_t(out.width) * size_t(out.height), 0);
    // A row stride of 0 lets libpng use packed rows, which matches the width * height buffer of
    // 32-bit words.
    return png_image_finish_read(&image, nullptr, out.argb.data(), 0, nullptr) != 0;
}

// Builds one ARGB pixel: 32-bit rows are taken as stored, 24-bit rows get full alpha, and 1, 4 and
// 8-bit rows index the palette, with the leftmost pixel in the high bits of a byte.
uint32_t dibPixel(const uint8_t *row, int x, int bits, const uint8_t *palette, uint32_t colors) {
    if (bits == 32) return u32at(row + size_t(x) * 4);
    if (bits == 24) return 0xFF000000u | row[x * 3] | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16;
    const int perByte = 8 / bits;
    // For example, bits 4 and x 3 give perByte 2, byte row[1] and shift (2 - 1 - 1) * 4 = 0, so
    // the low nibble.
    const uint32_t index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1u << bits) - 1);
    // An index past the palette's entries becomes opaque black instead of reading beyond the
    // table.
    if (index >= colors) return 0xFF000000u;
    const uint8_t *q = palette + size_t(index) * 4;
    return 0xFF000000u | q[0] | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
}

// The AND mask's bit for a pixel: 1 = transparent; no mask = opaque.
bool masked(const uint8_t *mask, int x) { return mask && ((mask[x / 8] >> (7 - x % 8)) & 1); }

// A DIB entry: header, colour table, XOR rows, then (optionally for 32-bit
// entries, whose alpha says it all) the AND mask rows; rows bottom-up.
bool decodeDib(const uint8_t *data, size_t size, IconImage &out) {
    // The header size at offset 0 also marks where the palette starts, so it must be at least 40
    // and within the entry.
    if (size < 40 || u32at(data) < 40 || u32at(data) > size) return false;
    const int width = int(int32_t(u32at(data + 4)));
    // The stored height covers the XOR and AND images together, hence the halving; a stored 64
    // gives 32 rows.
    const int height = int(int32_t(u32at(data + 8))) / 2;
    const int bits = int(u16at(data + 14));
    const bool knownBits = bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
    if (width < 1 || height < 1 || width > MaxIconSide || height > MaxIconSide || !knownBits || u32at(data + 16) != 0)
        return false;
    const uint32_t used = u32at(data + 32);
    // The palette holds the used-colour count when that is nonzero and below the maximum, else 1
    // << bits entries; 8 bits with 0 used gives 256, and 24 or 32 bits have none.
    const uint32_t colors = bits <= 8 ? (used && used < (1u << bits) ? used : 1u << bits) : 0;
    const size_t paletteAt = u32at(data);
    // Rows are padded to 4 bytes; width 3 at 4 bits needs 12 bits, so (12 + 31) / 32 * 4 = 4
    // bytes.
    const size_t xorStride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    const size_t andStride = ((size_t(width) + 31) / 32) * 4;
    const size_t xorAt = paletteAt + size_t(colors) * 4;
    const size_t andAt = xorAt + xorStride * size_t(height);
    // The palette and all XOR rows must fit, but the AND mask may be missing or cut short.
    if (andAt > size) return false;
    const bool hasMask = andAt + andStride * size_t(height) <= size;
    out.width = width;
    out.height = height;
    out.argb.assign(size_t(width) * size_t(height), 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so output row y reads stored row height - 1 - y.
        const uint8_t *row = data + xorAt + xorStride * size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = dibPixel(row, x, bits, data + paletteAt, colors);
            anyAlpha = anyAlpha || (bits == 32 && (pixel >> 24) != 0);
            out.argb[size_t(y) * size_t(width) + size_t(x)] = pixel;
        }
    }
    // When the mask decides, a set mask bit gives 0, and any other pixel gets full alpha; with no
    // mask, every pixel turns opaque.
    const bool maskDecides = bits != 32 || !anyAlpha; // an old 32-bit entry has no alpha
    for (int y = 0; maskDecides && y < height; ++y) {
        const uint8_t *mask = hasMask ? data + andAt + andStride * size_t(height - 1 - y) : nullptr;
        for (int x = 0; x < width; ++x) {
            uint32_t &p = out.argb[size_t(y) * size_t(width) + size_t(x)];
            p = masked(mask, x) ? 0 : (p | 0xFF000000u);
        }
    }
    return true;
}

} // namespace

bool decodeIco(const uint8_t *data, size_t size, std::vector<IconImage> &images) {
    // The header is a zero reserved word, type 1 and the entry count; each directory entry is 16
    // bytes after the 6-byte header.
    if (!data || size < 6 || u16at(data) != 0 || u16at(data + 2) != 1) return false;
    const size_t count = u16at(data + 4);
    if (count == 0 || 6 + count * 16 > size) return false;
    static const uint8_t pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (size_t i = 0; i < count; ++i) {
        const uint8_t *entry = data + 6 + i * 16;
        const size_t bytes = u32at(entry + 8), offset = u32at(entry + 12);
        // Written as bytes > size - offset so the check cannot overflow; offset == size passes
        // only with bytes 0, which then fails as a DIB.
        if (offset > size || bytes > size - offset) return false;
        IconImage image;
        // The first 8 bytes are compared with the PNG signature only when the entry has that many;
        // anything else is parsed as a DIB.
        const bool isPng = bytes >= 8 && std::memcmp(data + offset, pngSignature, 8) == 0;
        // Any bad entry fails the whole call, but images already appended stay in the vector.
        if (!(isPng ? decodePng(data + offset, bytes, image) : decodeDib(data + offset, bytes, image))) return false;
        images.push_back(std::move(image));
    }
    return true;
}

} // namespace tessel::platform
