// The image model: one packed Windows DIB in one heap block, owned through a DibHandle.
//
// Block layout (little-endian): a 40-byte BITMAPINFOHEADER; three 32-bit masks (red, green,
// blue) for 16/32-bit BI_BITFIELDS; biClrUsed RGBQUAD entries (2^bits when 0 and bits <= 8);
// then the pixels, bottom-up rows padded to 4 bytes, or an RLE stream for BI_RLE8/BI_RLE4.
// imageBytes, not biSizeImage, is the authoritative size of the pixel data.
#pragma once

#include <cstdint>
#include <memory>

#include "core/alloc.h"

namespace tessel {

enum : std::uint32_t { BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3 };

struct BitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

struct RgbQuad {
    std::uint8_t blue, green, red, reserved;
};
static_assert(sizeof(RgbQuad) == 4, "RGBQUAD is 4 bytes");

struct DibHandle {
    std::uint32_t headerBytes;
    std::uint32_t imageBytes;
    std::uint8_t *block;
    std::uint8_t *bits; // always block + headerBytes
};

// Frees the block and the record together.
struct DibDeleter {
    void operator()(DibHandle *dib) const;
};
using DibPtr = std::unique_ptr<DibHandle, DibDeleter>;

// Largest packed DIB the library will allocate. Scripts and files hand us sizes; anything
// beyond this is refused as out of memory before any allocation is tried.
constexpr std::uint64_t MaxDibBytes = 1ull << 30;

// Bytes per uncompressed row for any bit count a header can hold (1 to 65535), or 0 when the
// width or bit count make no sense or the row alone exceeds MaxDibBytes.
std::uint32_t dibStride(std::int64_t width, unsigned bitCount);
// stride x height, checked against MaxDibBytes; false when too big (or width invalid).
bool dibImageBytes(std::int64_t width, std::int64_t height, unsigned bitCount, std::uint32_t *bytes);
// Colour-table entries a header implies: biClrUsed, or 2^bits when 0 and bits <= 8.
std::uint32_t paletteEntries(const BitmapInfoHeader &h);
// Header-part bytes for a header: 40, +12 for 16/32-bit BI_BITFIELDS, +4 per colour entry.
std::uint64_t headerPartBytes(const BitmapInfoHeader &h);
bool hasMasks(const BitmapInfoHeader &h);
// The depths images are made with: 1, 4, 8, 16, 24, 32. A BMP file may bring any other count;
// each worker says what it does with one.
bool isDibBitCount(unsigned bits);
bool isRle(const BitmapInfoHeader &h);

inline BitmapInfoHeader &dibHeader(DibHandle *dib) { return *reinterpret_cast<BitmapInfoHeader *>(dib->block); }
inline const BitmapInfoHeader &dibHeader(const DibHandle *dib) {
    return *reinterpret_cast<const BitmapInfoHeader *>(dib->block);
}
// The colour table (after the masks, if any).
RgbQuad *dibPalette(DibHandle *dib);
const RgbQuad *dibPalette(const DibHandle *dib);
// The three BI_BITFIELDS masks, or nullptr when the DIB has none.
const std::uint32_t *dibMasks(const DibHandle *dib);
inline bool dibIsRle(const DibHandle *dib) { return isRle(dibHeader(dib)); }
inline std::uint32_t dibStride(const DibHandle *dib) {
    return dibStride(dibHeader(dib).biWidth, dibHeader(dib).biBitCount);
}
// Row y counted in memory order (0 = bottom row of the picture).
inline std::uint8_t *dibRow(DibHandle *dib, std::int32_t y) { return dib->bits + std::size_t(dibStride(dib)) * y; }
inline const std::uint8_t *dibRow(const DibHandle *dib, std::int32_t y) {
    return dib->bits + std::size_t(dibStride(dib)) * y;
}

// Makes a DIB from a header followed by its masks/colour table, and optional source rows
// (top-down when the header's height is negative). Sets the error word and returns null on failure.
// headerLength bounds what is read of the header part (missing masks and colours read as 0);
// source rows shorter than rowsLength can hold are refused with ErrNoArgument.
DibPtr createDib(const void *header, const void *sourceRows, std::size_t headerLength = SIZE_MAX,
                 std::size_t rowsLength = SIZE_MAX);
// A new image with an identical block; null with ErrOutOfMemory on failure.
DibPtr copyDib(const DibHandle *dib);
// 1, or 0 with ErrNoImage for a null image.
int freeDib(DibHandle *dib);
// A blank record of the given sizes with an uninitialised block; null with ErrOutOfMemory.
DibPtr allocDib(std::uint32_t headerBytes, std::uint32_t imageBytes);
// The same with an all-zero block. Fresh pages of a large block are zero already, so this costs
// nothing until the bytes are touched (a file reader fills only what the file holds).
DibPtr allocZeroedDib(std::uint32_t headerBytes, std::uint32_t imageBytes);
// Replaces target's block with source's, freeing target's old block; the record stays, so the
// script's handle value stays valid. Never fails: call it only once everything else succeeded.
void adoptDib(DibHandle *target, DibPtr source);

} // namespace tessel
