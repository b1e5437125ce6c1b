/*
 * Counts the distinct pixel values of an image. countValues first gets a plain (uncompressed) view
 * through plainPixels, then countPlain picks a counter by depth. Indexed depths flag each index in
 * a fixed array; 16, 24 and 32 bits mark masked values in a bit set, packing scattered mask bits
 * first when the mask reaches 2^27, and sorting all values when more than 27 bits are set. The
 * Counted result lets countColoursUpTo report a failed allocation as ErrOutOfMemory, while
 * countColors turns every result but Ok into 0.
 */
#include "convert/color_count.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "core/error.h"
#include "dib/pixel.h"
#include "dib/rle.h"

namespace tessel {
namespace {

// NoSet means the set of seen values, or the array to sort, could not be allocated; Failed means
// the error word was already set by fail or plainPixels.
enum class Counted { Ok, Failed, NoSet };

// A set of seen values 0 .. size - 1, one bit each, zeroed.
struct SeenSet {
    Array<std::uint64_t> words;

    bool allocate(std::uint64_t values) {
        // Rounds up to whole 64-bit words: the 16-bit default mask 0x7FFF gives 32768 values, 512
        // words.
        words = allocArray<std::uint64_t>(std::size_t((values + 63) / 64));
        return bool(words);
    }
    // 1 when v is new.
    std::uint32_t add(std::uint32_t v) {
        // v >> 6 picks the word and v & 63 the bit, so v = 70 marks bit 6 of word 1; v must be
        // below the allocated size.
        std::uint64_t &w = words[v >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (v & 63);
        const std::uint32_t added = (w & bit) == 0;
        w |= bit;
        return added;
    }
};

struct Image {
    const std::uint8_t *bits;
    std::uint32_t stride;
    std::int32_t width, height;
    // The product is taken in size_t so stride times y cannot wrap in 32 bits on large images.
    const std::uint8_t *row(std::int32_t y) const { return bits + std::size_t(stride) * std::size_t(y); }
};

// 1 bit: stops as soon as both values have been seen.
std::uint32_t countIndices1(const Image &im) {
    bool seen[2] = {false, false};
    for (std::int32_t y = 0; y < im.height; ++y) {
        const std::uint8_t *row = im.row(y);
        for (std::int32_t x = 0; x < im.width; ++x) {
            seen[indexAt<1>(row, x)] = true;
            if (seen[0] && seen[1]) return 2;
        }
    }
    return 1;
}

// 4 and 8 bits: flags per index; 4 bits stops once all 16 have been seen.
std::uint32_t countIndices(const Image &im, unsigned bits) {
    bool seen[256] = {};
    // all is 16 for 4 bits and 256 for 8 bits; either depth stops scanning once every index has
    // appeared.
    const std::uint32_t all = 1u << bits;
    std::uint32_t n = 0;
    for (std::int32_t y = 0; y < im.height; ++y) {
        const std::uint8_t *row = im.row(y);
        for (std::int32_t x = 0; x < im.width; ++x) {
            unsigned v = indexAt(bits, row, x);
            if (!seen[v]) {
                seen[v] = true;
                if (++n == all) return n;
            }
        }
    }
    return n;
}

std::uint32_t loadPixel(const std::uint8_t *p, unsigned bytes) {
    // Little-endian assembly; a 3-byte pixel reads exactly three bytes, so the last pixel of a row
    // never reads past it.
    if (bytes == 2) return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
    if (bytes == 3) return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Values pixel AND mask, where every such value is below the set's size. Stops after the row
// in which the count passed the limit.
Counted countDirect(const Image &im, unsigned bytes, std::uint32_t mask, std::uint32_t limit, std::uint32_t *count) {
    SeenSet set;
    if (!set.allocate(std::uint64_t(mask) + 1)) return Counted::NoSet;
    std::uint32_t n = 0;
    // The limit is checked only between rows, so the count may pass it by up to one row's new
    // values; with UINT32_MAX it never stops early.
    for (std::int32_t y = 0; y < im.height && n <= limit; ++y) {
        const std::uint8_t *p = im.row(y);
        for (std::int32_t x = 0; x < im.width; ++x, p += bytes) n += set.add(loadPixel(p, bytes) & mask);
    }
    *count = n;
    return Counted::Ok;
}

// Masks spread over high bits: the masked bits are packed together (one table per byte) so
// the set needs only 2^(bits in the mask) entries.
Counted countPacked(const Image &im, std::uint32_t mask, std::uint32_t limit, std::uint32_t *count) {
    std::uint32_t pack[4][256];
    unsigned below = 0;
    for (unsigned byte = 0; byte < 4; ++byte) {
        // Each table maps a byte to its masked bits packed together from position below, the mask
        // bits of lower bytes. Mask byte 0xF0 with below 0 maps 0xA0 (bits 5 and 7) to 0xA.
        const unsigned m = (mask >> (8 * byte)) & 0xFF;
        for (unsigned v = 0; v < 256; ++v) {
            std::uint32_t packed = 0;
            unsigned out = below;
            for (unsigned bit = 0; bit < 8; ++bit)
                if (m >> bit & 1) packed |= std::uint32_t(v >> bit & 1) << out++;
            pack[byte][v] = packed;
        }
        below += unsigned(std::popcount(m));
    }
    SeenSet set;
    // below is at most 27 here, so the set holds at most 2^27 bits (16 MB).
    if (!set.allocate(std::uint64_t(1) << below)) return Counted::NoSet;
    std::uint32_t n = 0;
    for (std::int32_t y = 0; y < im.height && n <= limit; ++y) {
        const std::uint8_t *p = im.row(y);
        for (std::int32_t x = 0; x < im.width; ++x, p += 4)
            n += set.add(pack[0][p[0]] | pack[1][p[1]] | pack[2][p[2]] | pack[3][p[3]]);
    }
    *count = n;
    return Counted::Ok;
}

// Masks of more than 27 bits would need a set beyond 16 MB: sort the masked values instead.
Counted countSorted(const Image &im, std::uint32_t mask, std::uint32_t *count) {
    const std::size_t pixels = std::size_t(im.width) * std::size_t(im.height);
    // Not zeroed because every entry is written below; sorting and std::unique then leave one copy
    // of each value, and their number is the count.
    Array<std::uint32_t> values = allocArray<std::uint32_t>(pixels, false);
    if (!values) return Counted::NoSet;
    std::size_t i = 0;
    for (std::int32_t y = 0; y < im.height; ++y) {
        const std::uint8_t *p = im.row(y);
        for (std::int32_t x = 0; x < im.width; ++x, p += 4) values[i++] = loadPixel(p, 4) & mask;
    }
    std::sort(values.get(), values.get() + pixels);
    *count = std::uint32_t(std::unique(values.get(), values.get() + pixels) - values.get());
    return Counted::Ok;
}

constexpr std::uint32_t DirectSetLimit = 1u << 27;

std::uint32_t valueMask(const DibHandle *dib, std::uint32_t fallback) {
    const std::uint32_t *m = dibMasks(dib);
    // Only the three channel masks count, so other bits never split values; fallback applies when
    // the image has no masks.
    return m ? (m[0] | m[1] | m[2]) : fallback;
}

Counted countPlain(const DibHandle *dib, std::uint32_t limit, std::uint32_t *count) {
    const BitmapInfoHeader &h = dibHeader(dib);
    const Image im{dib->bits, dibStride(dib), h.biWidth, h.biHeight};
    switch (h.biBitCount) {
    case 1: *count = countIndices1(im); return Counted::Ok;
    case 4: *count = countIndices(im, 4); return Counted::Ok;
    case 8: *count = countIndices(im, 8); return Counted::Ok;
    // Kept to 16 bits because a 16-bit pixel loads only two bytes, which also bounds the set at
    // 65536 entries.
    case 16: return countDirect(im, 2, valueMask(dib, 0x7FFF) & 0xFFFF, limit, count);
    case 24: return countDirect(im, 3, 0xFFFFFF, limit, count);
    case 32: {
        const std::uint32_t mask = valueMask(dib, 0x00FFFFFF);
        // A mask below 2^27 fits a direct set (0x00FFFFFF needs 2^24 bits); a scattered mask such
        // as 0xFF0000FF has 16 bits and is packed; a 30-bit mask is sorted.
        if (mask < DirectSetLimit) return countDirect(im, 4, mask, limit, count);
        if (std::popcount(mask) <= 27) return countPacked(im, mask, limit, count);
        return countSorted(im, mask, count);
    }
    // Other depths give 0 with Ok, so countColors returns 0 and countColoursUpTo succeeds.
    default: *count = 0; return Counted::Ok;
    }
}

Counted countValues(const DibHandle *dib, std::uint32_t limit, std::uint32_t *count) {
    *count = 0;
    if (!dib) return fail(ErrNoImage, Counted::Failed);
    PlainDib plain;
    // plainPixels may hold a decoded copy in plain; counting reads plain.dib while plain is still
    // in scope.
    if (!plainPixels(dib, &plain)) return Counted::Failed;
    return countPlain(plain.dib, limit, count);
}

} // namespace

std::uint32_t countColors(const DibHandle *dib) {
    std::uint32_t count = 0;
    return countValues(dib, UINT32_MAX, &count) == Counted::Ok ? count : 0;
}

bool countColoursUpTo(const DibHandle *dib, std::uint32_t limit, std::uint32_t *count) {
    Counted c = countValues(dib, limit, count);
    // Only this entry sets ErrOutOfMemory for NoSet; countColors leaves the error word alone.
    if (c == Counted::NoSet) return fail(ErrOutOfMemory);
    return c == Counted::Ok;
}

} // namespace tessel
