// PNG reader: libpng does the parsing and the transformations (png_layout.h decides the DIB
// depth and colour table for each colour type); libpng writes straight into the DIB rows.
#include <cstring>

#include "codecs/file_owner.h"
#include "codecs/png.h"
#include "codecs/png_common.h"
#include "codecs/png_layout.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

// The image and one row pointer per row, the first pointing at the last DIB row.
bool allocateImage(PngReader *r) {
    std::uint32_t imageBytes = 0;
    const std::uint32_t entries = pngTableEntries(*r);
    if (r->width > INT32_MAX || r->height > INT32_MAX || !dibImageBytes(r->width, r->height, r->dibBits, &imageBytes)) {
        setError(ErrOutOfMemory);
        return false;
    }
    r->dib = allocDib(40 + 4 * entries, imageBytes);
    if (!r->dib) return false;
    BitmapInfoHeader h{40, std::int32_t(r->width), std::int32_t(r->height), 1, std::uint16_t(r->dibBits), BiRgb,
                       imageBytes, r->xPelsPerMeter, r->yPelsPerMeter, entries, 0};
    std::memcpy(r->dib->block, &h, sizeof h);
    fillPngColourTable(*r, dibPalette(r->dib.get()));
    r->rows = bottomUpRows(r->dib.get());
    return r->rows != nullptr;
}

// libpng writes only the pixels of each row and keeps whatever the destination held in the
// unused bits of a last partial byte; both that byte and the row padding start as zero.
void clearRowTails(DibHandle *dib) {
    const std::uint32_t stride = dibStride(dib);
    const BitmapInfoHeader &h = dibHeader(dib);
    const std::size_t tail = std::size_t(h.biWidth) * h.biBitCount / 8;
    if (tail == stride) return;
    for (std::int32_t y = 0; y < h.biHeight; ++y) std::memset(dibRow(dib, y) + tail, 0, stride - tail);
}

} // namespace

DibPtr readPng(const char *fileName) {
    StdioFile file = openNamedFile(fileName, "rb");
    if (!file) return nullptr;
    return readPngStream(file.get());
}

DibPtr readPngStream(std::FILE *file) {
    PngReader reader;
    reader.file = file;
    if (!createPngRead(&reader.libs) || !readPngHeader(&reader)) {
        setError(ErrPng);
        return nullptr;
    }
    if (!allocateImage(&reader)) return nullptr;
    clearRowTails(reader.dib.get());
    if (!readPngRows(reader.libs.png, reader.rows.get())) {
        setError(ErrPng);
        return nullptr;
    }
    return std::move(reader.dib);
}

} // namespace tessel
