// Alpha reader: the alpha samples of a grey+alpha or RGBA PNG as an 8-bit grey image whose
// colour table is the 256-entry ramp. libpng strips 16-bit samples to their high byte; the
// row transformation keeps only the alpha byte of each pixel. No gamma is applied.
#include <cstring>

#include "codecs/file_owner.h"
#include "codecs/png.h"
#include "codecs/png_common.h"
#include "core/error.h"

namespace tessel {
namespace {

struct AlphaReader {
    std::FILE *file = nullptr;
    PngReadStructs libs;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    bool hasAlpha = false;
    DibPtr dib;
    Array<png_bytep> rows;
};

} // namespace

// Keeps the last byte of each 8-bit grey+alpha or RGBA pixel, packed from the row's start.
void extractAlphaRow(png_structp, png_row_infop row, png_bytep data) {
    if (row->bit_depth != 8) return;
    const unsigned step = row->color_type == PNG_COLOR_TYPE_RGB_ALPHA    ? 4
                          : row->color_type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                         : 0;
    if (step == 0) return;
    for (png_uint_32 i = 0; i < row->width; ++i) data[i] = data[step * i + step - 1];
    row->color_type = PNG_COLOR_TYPE_GRAY;
    row->channels = 1;
    row->pixel_depth = 8;
    row->rowbytes = row->width;
}

namespace {

bool readAlphaHeader(AlphaReader *r) {
    png_structp png = r->libs.png;
    png_infop info = r->libs.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, r->file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &r->width, &r->height, &r->bitDepth, &r->colourType, nullptr, nullptr, nullptr);
    r->hasAlpha = r->bitDepth >= 8 && (r->colourType & PNG_COLOR_MASK_ALPHA);
    if (!r->hasAlpha) return true;
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &x, &y, &unit) && unit == PNG_RESOLUTION_METER) {
        r->xPelsPerMeter = std::int32_t(x);
        r->yPelsPerMeter = std::int32_t(y);
    }
    if (r->bitDepth == 16) png_set_strip_16(png);
    png_set_read_user_transform_fn(png, extractAlphaRow);
    png_set_user_transform_info(png, nullptr, 8, 1);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool allocateAlphaImage(AlphaReader *r) {
    r->dib = allocPngDib(r->width, r->height, 8, 256, r->xPelsPerMeter, r->yPelsPerMeter);
    if (!r->dib) return false;
    greyRamp(8, dibPalette(r->dib.get()), nullptr);
    r->rows = bottomUpRows(r->dib.get());
    return r->rows != nullptr;
}

} // namespace

DibPtr readPngAlpha(const char *fileName) {
    StdioFile file = openNamedFile(fileName, "rb");
    if (!file) return nullptr;
    return readPngAlphaStream(file.get());
}

DibPtr readPngAlphaStream(std::FILE *file) {
    AlphaReader reader;
    reader.file = file;
    if (!createPngRead(&reader.libs) || !readAlphaHeader(&reader)) return fail(ErrPng);
    if (!reader.hasAlpha) return fail(ErrPngNoAlpha);
    if (!allocateAlphaImage(&reader)) return nullptr;
    if (!readPngRows(reader.libs.png, reader.rows.get())) return fail(ErrPng);
    return std::move(reader.dib);
}

} // namespace tessel
