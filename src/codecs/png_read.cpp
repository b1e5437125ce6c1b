// PNG reader: libpng does the parsing and the transformations; this file decides the DIB
// depth and colour table for each colour type and lets libpng write straight into the rows.
//
// Grey files of 2 and 4 bits become palette images whose table is the grey ramp: libpng keeps
// the grey samples unchanged (a grey level is its own index). For palette images (the recast
// ones included) the gamma correction belongs to the colour table, not to the indices; libpng
// 1.6 corrects a palette only while expanding it to RGB, so the table is corrected here with
// libpng's own gamma arithmetic.
#include <cstring>

#include "codecs/file_owner.h"
#include "codecs/png.h"
#include "codecs/png_common.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

struct PngReader {
    std::FILE *file = nullptr;
    PngReadStructs libs;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    unsigned dibBits = 0;
    bool recastGrey = false;
    png_fixed_point tableGamma = 0;   // file gamma to apply to the colour table, 0 = none
    const png_color *palette = nullptr; // libpng's palette, after its gamma correction
    int paletteCount = 0;
    DibPtr dib;
    Array<png_bytep> rows;
};

bool hasColour(int colourType) { return colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA; }

void readResolution(PngReader *r) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(r->libs.png, r->libs.info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        r->xPelsPerMeter = std::int32_t(x);
        r->yPelsPerMeter = std::int32_t(y);
    }
}

// Requests libpng's transformations for the file's colour type and depth.
void requestTransformations(PngReader *r) {
    png_structp png = r->libs.png;
    if (r->colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    double gamma = 0;
    if (png_get_valid(png, r->libs.info, PNG_INFO_gAMA) && png_get_gAMA(png, r->libs.info, &gamma)) {
        if (r->recastGrey || r->colourType == PNG_COLOR_TYPE_PALETTE)
            png_get_gAMA_fixed(png, r->libs.info, &r->tableGamma);
        else
            png_set_gamma(png, PngScreenGamma, gamma);
    }
    if (r->bitDepth == 2) requestTwoBitWidening(png);
    if (r->bitDepth == 16) png_set_strip_16(png);
    if (hasColour(r->colourType)) png_set_bgr(png);
    png_set_interlace_handling(png);
}

// Header, transformations and palette, with libpng's jump buffer armed.
bool readPngHeader(PngReader *r) {
    png_structp png = r->libs.png;
    png_infop info = r->libs.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, r->file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &r->width, &r->height, &r->bitDepth, &r->colourType, nullptr, nullptr, nullptr);
    readResolution(r);
    if (hasColour(r->colourType))
        r->dibBits = 24;
    else
        r->dibBits = r->bitDepth == 2 ? 4 : r->bitDepth == 16 ? 8 : unsigned(r->bitDepth);
    r->recastGrey = r->colourType == PNG_COLOR_TYPE_GRAY && (r->bitDepth == 2 || r->bitDepth == 4);
    requestTransformations(r);
    png_read_update_info(png, info);
    png_colorp palette = nullptr;
    if (r->colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &r->paletteCount)) {
        r->palette = palette;
    }
    return true;
}

// Colour-table entries of the DIB: the palette's count for palette images (grey ramps count
// as palettes), 2^bits for other grey images, none for colour.
std::uint32_t tableEntries(const PngReader &r) {
    if (hasColour(r.colourType)) return 0;
    if (r.colourType == PNG_COLOR_TYPE_PALETTE && r.paletteCount > 0) return std::uint32_t(r.paletteCount);
    if (r.recastGrey) return 1u << r.bitDepth;
    return 1u << r.dibBits;
}

void fillColourTable(PngReader *r, RgbQuad *quads) {
    if (hasColour(r->colourType)) return;
    if (r->palette) {
        pngPaletteToQuads(r->palette, r->paletteCount, quads);
        correctQuadsForGamma(quads, r->paletteCount, r->tableGamma);
    } else if (r->colourType != PNG_COLOR_TYPE_PALETTE) {
        greyRamp(r->bitDepth == 16 ? 8 : r->bitDepth, quads, nullptr);
        if (r->recastGrey) correctQuadsForGamma(quads, 1 << r->bitDepth, r->tableGamma);
    } else {
        std::memset(quads, 0, sizeof(RgbQuad) << r->dibBits);
    }
}

// The image and one row pointer per row, the first pointing at the last DIB row.
bool allocateImage(PngReader *r) {
    std::uint32_t imageBytes = 0;
    const std::uint32_t entries = tableEntries(*r);
    if (r->width > INT32_MAX || r->height > INT32_MAX || !dibImageBytes(r->width, r->height, r->dibBits, &imageBytes)) {
        setError(ErrOutOfMemory);
        return false;
    }
    r->dib = allocDib(40 + 4 * entries, imageBytes);
    if (!r->dib) return false;
    BitmapInfoHeader h{40, std::int32_t(r->width), std::int32_t(r->height), 1, std::uint16_t(r->dibBits), BiRgb,
                       imageBytes, r->xPelsPerMeter, r->yPelsPerMeter, entries, 0};
    std::memcpy(r->dib->block, &h, sizeof h);
    fillColourTable(r, dibPalette(r->dib.get()));
    r->rows = allocArray<png_bytep>(r->height, false);
    if (!r->rows) {
        setError(ErrOutOfMemory);
        return false;
    }
    for (png_uint_32 y = 0; y < r->height; ++y) r->rows[y] = dibRow(r->dib.get(), std::int32_t(r->height - 1 - y));
    return true;
}

bool readPngPixels(PngReader *r) {
    if (setjmp(png_jmpbuf(r->libs.png))) return false;
    png_read_image(r->libs.png, r->rows.get());
    png_read_end(r->libs.png, nullptr);
    return true;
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
    if (!fileName) {
        setError(ErrNoFileName);
        return nullptr;
    }
    StdioFile file = openFile(fileName, "rb");
    if (!file) {
        setError(ErrFileOpen);
        return nullptr;
    }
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
    if (!readPngPixels(&reader)) {
        setError(ErrPng);
        return nullptr;
    }
    return std::move(reader.dib);
}

} // namespace tessel
