#include <algorithm>
#include <cstring>

#include "core/dib.h"
#include "core/error.h"

namespace tessel {
namespace {

// Works out headerBytes/imageBytes for a normalised header, filling in biSizeImage for
// uncompressed data. Returns the error to report, or ErrNone.
ErrorCode sizeDib(BitmapInfoHeader &h, bool topDown, std::uint32_t *headerBytes, std::uint32_t *imageBytes) {
    std::uint64_t header = headerPartBytes(h);
    if (isRle(h)) {
        if (topDown) return ErrTopDownRle;
        if (h.biSizeImage == 0) return ErrNoImageSize;
        *imageBytes = h.biSizeImage;
    } else {
        if (h.biCompression != BiRgb && h.biCompression != BiBitfields) return ErrBadCompression;
        if (dibStride(h.biWidth, h.biBitCount) == 0) return ErrBadSize;
        if (!dibImageBytes(h.biWidth, h.biHeight, h.biBitCount, imageBytes)) return ErrOutOfMemory;
        h.biSizeImage = *imageBytes;
    }
    if (header + *imageBytes > MaxDibBytes) return ErrOutOfMemory;
    *headerBytes = std::uint32_t(header);
    return ErrNone;
}

// Without source rows the block came zeroed and is left so.
void copyRows(DibHandle *dib, const std::uint8_t *source, bool topDown) {
    if (!source) return;
    if (!topDown) {
        std::memcpy(dib->bits, source, dib->imageBytes);
        return;
    }
    const BitmapInfoHeader &h = dibHeader(dib);
    std::uint32_t stride = dibStride(h.biWidth, h.biBitCount);
    for (std::int32_t row = 0; row < h.biHeight; ++row)
        std::memcpy(dib->bits + std::size_t(stride) * (h.biHeight - 1 - row), source + std::size_t(stride) * row,
                    stride);
}

} // namespace

DibPtr createDib(const void *header, const void *sourceRows, std::size_t headerLength, std::size_t rowsLength) {
    if (!header || headerLength < sizeof(BitmapInfoHeader)) return fail(ErrNoArgument);
    BitmapInfoHeader h;
    std::memcpy(&h, header, sizeof h);
    h.biSize = 40;
    if (h.biBitCount == 0) h.biBitCount = 24;
    if (!isDibBitCount(h.biBitCount)) return fail(ErrBadBitCount);
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return fail(ErrBadSize);
    bool topDown = h.biHeight < 0;
    if (topDown) h.biHeight = -h.biHeight;
    h.biPlanes = 1;
    if (h.biClrUsed == 0 && h.biBitCount <= 8) h.biClrUsed = 1u << h.biBitCount;

    std::uint32_t headerBytes = 0, imageBytes = 0;
    if (ErrorCode e = sizeDib(h, topDown, &headerBytes, &imageBytes); e != ErrNone) return fail(e);
    if (sourceRows && rowsLength < imageBytes) return fail(ErrNoArgument);
    // A picture without source rows starts as zero pages, which cost nothing until written: a
    // reader that fills only what its file holds keeps a small file's claim of a large picture
    // cheap.
    DibPtr dib = sourceRows ? allocDib(headerBytes, imageBytes) : allocZeroedDib(headerBytes, imageBytes);
    if (!dib) return nullptr;
    std::memcpy(dib->block, &h, sizeof h);
    std::size_t given = std::min<std::size_t>(headerBytes, headerLength) - 40;
    std::memcpy(dib->block + 40, static_cast<const std::uint8_t *>(header) + 40, given);
    std::memset(dib->block + 40 + given, 0, headerBytes - 40 - given);
    copyRows(dib.get(), static_cast<const std::uint8_t *>(sourceRows), topDown);
    return dib;
}

} // namespace tessel
