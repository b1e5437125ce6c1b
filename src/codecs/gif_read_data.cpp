// The reader's image data: sub-blocks into the LZW decoder, the decoded rows into the DIB in
// their stream order. Rows the stream never reached, and the rest of the row it ended in, are
// index 0. Unpadded 8-bit rows stored top to bottom are decoded in place (no index buffer, no
// second copy); other images are decoded through a window of the output, each row packed into
// the DIB as it completes. Files that cannot be read twice are decoded whole first.
#include <algorithm>
#include <cstring>

#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"
#include "codecs/gif_rows.h"
#include "core/dib.h"
#include "core/error.h"

namespace tessel {

namespace {

// Reads the sub-blocks up to and including the terminator, feeding the decoder (which ignores
// whatever follows the end of its stream) unless it is null.
bool readSubBlocks(std::FILE *file, LzwDecoder *d) {
    std::uint8_t block[256];
    for (;;) {
        int length = std::getc(file);
        if (length == EOF) return fail(ErrFileRead);
        if (length == 0) return true;
        if (std::fread(block, 1, std::size_t(length), file) != std::size_t(length)) return fail(ErrFileRead);
        if (d && !lzwDecodeFeed(d, block, std::size_t(length))) return false;
    }
}

// Sets the pixels of a DIB row to index 0, keeping the padding bits. Bytes that are zero
// already are only read: the block normally comes as fresh zero pages, and writing them would
// make a small file that claims a large picture cost all of its memory.
void clearRow(std::uint8_t *row, unsigned depth, std::int32_t width) {
    std::size_t bits = std::size_t(depth) * std::size_t(width), whole = bits / 8;
    if (whole && (row[0] != 0 || std::memcmp(row, row + 1, whole - 1) != 0)) std::memset(row, 0, whole);
    if (bits % 8 == 0) return;
    std::uint8_t kept = std::uint8_t(row[whole] & (0xFF >> (bits % 8)));
    if (row[whole] != kept) row[whole] = kept;
}

// Turns the 8-bit rows of bits, stored top-down, bottom-up, where only the first rows are
// written and the rest are to be index 0: rows neither written nor receiving a written row are
// only cleared where they are not zero already, so that untouched zero pages stay untouched.
void turnRows(std::uint8_t *bits, std::int32_t width, std::int32_t height, std::int32_t written) {
    std::uint8_t chunk[512];
    auto row = [&](std::int32_t r) { return bits + std::size_t(r) * std::size_t(width); };
    for (std::int32_t top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
        if (top >= written) {
            clearRow(row(top), 8, width);
            if (bottom != top) clearRow(row(bottom), 8, width);
        } else if (bottom >= written) {
            std::memcpy(row(bottom), row(top), std::size_t(width));
            std::memset(row(top), 0, std::size_t(width));
        } else if (top != bottom) {
            for (std::int32_t x = 0; x < width; x += std::int32_t(sizeof chunk)) {
                std::size_t n = std::min<std::size_t>(sizeof chunk, std::size_t(width - x));
                std::memcpy(chunk, row(top) + x, n);
                std::memcpy(row(top) + x, row(bottom) + x, n);
                std::memcpy(row(bottom) + x, chunk, n);
            }
        }
    }
}

// Whether the image data can be read twice (readTwice): a file that can tell where it is.
bool canReadTwice(std::FILE *file) { return std::ftell(file) >= 0; }

// Reads the image data through once without decoding, so that a file cut short fails before the
// block changes, then again into the decoder. False with ErrFileRead.
bool readTwice(std::FILE *file, LzwDecoder *d) {
    long start = std::ftell(file);
    if (start < 0) return fail(ErrFileRead);
    if (!readSubBlocks(file, nullptr)) return false;
    if (std::fseek(file, start, SEEK_SET) != 0) return fail(ErrFileRead);
    return readSubBlocks(file, d);
}

// An 8-bit image whose rows have no padding, in stream order, is one run of indices: they are
// decoded straight into the pixel block top-down, then the rows are turned bottom-up.
// False with ErrFileRead or ErrOutOfMemory (block untouched, unless the file changes between the
// two reads).
bool decodeInPlace(std::uint8_t *bits, std::int32_t width, std::int32_t height, int minCodeSize, std::FILE *file) {
    std::size_t total = std::size_t(width) * std::size_t(height);
    LzwDecoder d;
    if (!lzwDecodeStartInto(&d, minCodeSize, bits, total) || !readTwice(file, &d)) return false;
    // String copies may have run up to LzwCopySlack bytes past the indices decoded.
    std::size_t written = std::min(total, lzwIndexCount(d) + LzwCopySlack);
    std::size_t rows = (written + std::size_t(width) - 1) / std::size_t(width);
    std::memset(bits + lzwIndexCount(d), 0, rows * std::size_t(width) - lzwIndexCount(d));
    turnRows(bits, width, height, std::int32_t(rows));
    return true;
}

// The pixel block the rows go to, and the next row in stream order.
struct RowTarget {
    std::uint8_t *bits;
    std::int32_t width, height;
    unsigned depth;
    bool interlaced;
    std::uint32_t stride;
    std::int32_t next = 0;
};

std::uint8_t *nextRow(RowTarget &t) {
    std::int32_t dibRow = t.height - 1 - imageRowOf(t.next++, t.height, t.interlaced);
    return t.bits + std::size_t(dibRow) * t.stride;
}

void placeRow(void *target, const std::uint8_t *indices) {
    auto &t = *static_cast<RowTarget *>(target);
    packIndexRow(nextRow(t), t.depth, indices, t.width);
}

// The rows the stream did not fill: have indices of the next row, index 0 for the rest.
void finishRows(RowTarget &t, const std::uint8_t *partial, std::size_t have) {
    for (; t.next < t.height; have = 0) {
        std::uint8_t *row = nextRow(t);
        clearRow(row, t.depth, t.width);
        packIndexRow(row, t.depth, partial, std::int32_t(have));
    }
}

// Decodes through a window of the output, packing each row into the block as it completes.
// The file is read twice (see readTwice); false with ErrFileRead or ErrOutOfMemory (block
// untouched).
bool decodeRows(RowTarget &t, int minCodeSize, std::FILE *file) {
    LzwDecoder d;
    if (!lzwDecodeStartRows(&d, minCodeSize, std::size_t(t.width) * std::size_t(t.height),
                            {placeRow, &t, std::size_t(t.width)}) ||
        !readTwice(file, &d))
        return false;
    std::size_t have = 0;
    const std::uint8_t *partial = lzwDecodeFlushRows(&d, &have);
    finishRows(t, partial, have);
    return true;
}

// Decodes the whole image into an index buffer before any row is placed: for files that cannot
// be read twice.
bool decodeWhole(RowTarget &t, int minCodeSize, std::FILE *file) {
    LzwDecoder d;
    if (!lzwDecodeStart(&d, minCodeSize, std::size_t(t.width) * std::size_t(t.height)) || !readSubBlocks(file, &d))
        return false;
    const std::uint8_t *index = lzwIndices(d);
    std::size_t count = lzwIndexCount(d), width = std::size_t(t.width);
    for (; count >= width && width > 0 && t.next < t.height; count -= width, index += width) placeRow(&t, index);
    finishRows(t, index, count);
    return true;
}

} // namespace

bool readGifPixels(std::uint8_t *bits, std::int32_t width, std::int32_t height, unsigned *depth, int minCodeSize,
                   std::FILE *file, bool interlaced) {
    unsigned dibDepth = gifDibDepth(*depth);
    std::uint32_t imageBytes = 0;
    if (width < 0 || height < 0 || (width > 0 && height > 0 && !dibImageBytes(width, height, dibDepth, &imageBytes)))
        return fail(width < 0 || height < 0 ? ErrBadSize : ErrOutOfMemory);
    RowTarget t{bits, width, height, dibDepth, interlaced, dibStride(width, dibDepth)};
    bool ok;
    if (width <= 0 || height <= 0 || !canReadTwice(file))
        ok = decodeWhole(t, minCodeSize, file);
    else if (dibDepth == 8 && !interlaced && width % 4 == 0)
        ok = decodeInPlace(bits, width, height, minCodeSize, file);
    else
        ok = decodeRows(t, minCodeSize, file);
    if (ok) *depth = dibDepth;
    return ok;
}

} // namespace tessel
