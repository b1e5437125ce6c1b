/*
 * Reads a PNG's header through libpng and decides how the file maps to a DIB: its depth, its
 * colour table and the libpng transformations to request. readPngHeader must run first, on
 * structures from createPngRead; it fills the PngReader fields that pngTableEntries and
 * fillPngColourTable then read. Gamma is applied either by libpng to the samples or, through
 * tableGamma, to the colour table.
 */
#include "codecs/png_layout.h"

#include <cstring>

namespace tessel {

bool pngHasColour(int colourType) { return colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA; }

namespace {

void readResolution(PngReader *r) {
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    // Only a metre unit is kept; a pHYs giving just an aspect ratio leaves both resolutions at 0.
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
        // Here the pixels are table indices, so correcting them would change which entry they
        // select; the gamma goes to the table instead.
        if (r->recastGrey || r->colourType == PNG_COLOR_TYPE_PALETTE)
            png_get_gAMA_fixed(png, r->libs.info, &r->tableGamma);
        else
            png_set_gamma(png, PngScreenGamma, gamma);
    }
    if (r->bitDepth == 2) requestTwoBitWidening(png);
    if (r->bitDepth == 16) png_set_strip_16(png);
    if (pngHasColour(r->colourType)) png_set_bgr(png);
    png_set_interlace_handling(png);
}

} // namespace

// Header, transformations and palette, with libpng's jump buffer armed.
bool readPngHeader(PngReader *r) {
    png_structp png = r->libs.png;
    png_infop info = r->libs.info;
    // Any libpng error longjmps back here and returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, r->file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &r->width, &r->height, &r->bitDepth, &r->colourType, &r->interlace, nullptr, &r->filter);
    readResolution(r);
    if (pngHasColour(r->colourType))
        r->dibBits = 24;
    else
        r->dibBits = r->bitDepth == 2 ? 4 : r->bitDepth == 16 ? 8 : unsigned(r->bitDepth);
    r->recastGrey = r->colourType == PNG_COLOR_TYPE_GRAY && (r->bitDepth == 2 || r->bitDepth == 4);
    requestTransformations(r);
    // Must come after the transformation requests, so that libpng's row layout includes them.
    png_read_update_info(png, info);
    png_colorp palette = nullptr;
    if (r->colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &palette, &r->paletteCount)) {
        r->palette = palette;
    }
    return true;
}

std::uint32_t pngTableEntries(const PngReader &r) {
    if (pngHasColour(r.colourType)) return 0;
    if (r.colourType == PNG_COLOR_TYPE_PALETTE && r.paletteCount > 0) return std::uint32_t(r.paletteCount);
    // A 2-bit recast file gives 4 entries, though its 4-bit DIB could index 16.
    if (r.recastGrey) return 1u << r.bitDepth;
    return 1u << r.dibBits;
}

void fillPngColourTable(const PngReader &reader, RgbQuad *quads) {
    const PngReader *r = &reader;
    if (pngHasColour(r->colourType)) return;
    if (r->palette) {
        pngPaletteToQuads(r->palette, r->paletteCount, quads);
        correctQuadsForGamma(quads, r->paletteCount, r->tableGamma);
    } else if (r->colourType != PNG_COLOR_TYPE_PALETTE) {
        greyRamp(r->bitDepth == 16 ? 8 : r->bitDepth, quads, nullptr);
        if (r->recastGrey) correctQuadsForGamma(quads, 1 << r->bitDepth, r->tableGamma);
    } else {
        // A palette image without a readable PLTE gets an all-black table of 2^dibBits entries.
        std::memset(quads, 0, sizeof(RgbQuad) << r->dibBits);
    }
}

} // namespace tessel
