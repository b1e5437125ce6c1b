// PNG reader: libpng does the parsing and the transformations (png_layout.h decides the DIB
// depth and colour table for each colour type); libpng writes straight into the DIB rows.
#include <cstring>

#include "codecs/file_owner.h"
#include "codecs/png.h"
#include "codecs/png_common.h"
#include "codecs/png_layout.h"
#include "core/error.h"

namespace tessel {
namespace {

// The image and one row pointer per row, the first pointing at the last DIB row.
bool allocateImage(PngReader *r) {
    const std::uint32_t entries = pngTableEntries(*r);
    r->dib = allocPngDib(r->width, r->height, r->dibBits, entries, r->xPelsPerMeter, r->yPelsPerMeter);
    if (!r->dib) return false;
    fillPngColourTable(*r, dibPalette(r->dib.get()));
    r->rows = bottomUpRows(r->dib.get());
    return r->rows != nullptr;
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
    if (!createPngRead(&reader.libs) || !readPngHeader(&reader)) return fail(ErrPng);
    if (!allocateImage(&reader)) return nullptr;
    if (!readPngRows(reader.libs.png, reader.rows.get())) return fail(ErrPng);
    return std::move(reader.dib);
}

} // namespace tessel
