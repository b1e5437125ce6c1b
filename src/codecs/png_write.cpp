// PNG writer: 1-, 4- and 8-bit images as palette files, every other depth as 8-bit RGB.
// libpng reads the rows straight out of the image (palette rows are already packed the way
// PNG stores them, colour rows are swapped from BGR by libpng), so nothing is copied per row.
#include <cstring>

#include "codecs/codec_source.h"
#include "codecs/file_owner.h"
#include "codecs/png.h"
#include "codecs/png_common.h"
#include "dib/rle.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

struct PngWriter {
    std::FILE *file = nullptr;
    PngWriteStructs libs;
    const DibHandle *source = nullptr;
    Array<png_bytep> rows;
    Array<png_color> palette;
    int paletteCount = 0;
    int interlaced = 0;
};

bool isPaletteDepth(unsigned bits) { return bits == 1 || bits == 4 || bits == 8; }

// The writer's table: palette depths as they are (RLE expanded on a copy), 16 and 32 bits
// converted on a copy, 24 bits as they are.
bool prepareSource(const DibHandle *image, CodecSource *out) {
    const BitmapInfoHeader &h = dibHeader(image);
    if (h.biBitCount == 16 || h.biBitCount == 32) return sourceAs24Bit(image, out);
    if (isRle(h)) {
        out->owned = plainCopy(image);
        out->dib = out->owned.get();
        return out->dib != nullptr;
    }
    out->dib = image;
    return true;
}

// Row pointers into the image, top row first, and the PNG palette for palette depths; a table
// longer than the depth can index is cut to 2^bits entries (PNG allows no more).
bool prepareRows(PngWriter *w) {
    const BitmapInfoHeader &h = dibHeader(w->source);
    w->rows = allocArray<png_bytep>(std::size_t(h.biHeight), false);
    if (!w->rows) return false;
    for (std::int32_t y = 0; y < h.biHeight; ++y)
        w->rows[y] = const_cast<png_bytep>(dibRow(w->source, h.biHeight - 1 - y));
    if (!isPaletteDepth(h.biBitCount)) return true;
    w->paletteCount = int(std::min<std::uint32_t>(paletteEntries(h), 1u << h.biBitCount));
    w->palette = allocArray<png_color>(std::size_t(w->paletteCount));
    if (!w->palette) return false;
    const RgbQuad *quads = dibPalette(w->source);
    for (int i = 0; i < w->paletteCount; ++i) w->palette[i] = png_color{quads[i].red, quads[i].green, quads[i].blue};
    return true;
}

// The libpng calls, with the jump buffer armed. Keeps no owners in its own frame.
bool encodePng(PngWriter *w) {
    png_structp png = w->libs.png;
    png_infop info = w->libs.info;
    if (setjmp(png_jmpbuf(png))) return false;
    const BitmapInfoHeader &h = dibHeader(w->source);
    const int interlace = w->interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    png_init_io(png, w->file);
    if (isPaletteDepth(h.biBitCount)) {
        png_set_IHDR(png, info, png_uint_32(h.biWidth), png_uint_32(h.biHeight), h.biBitCount, PNG_COLOR_TYPE_PALETTE,
                     interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, w->palette.get(), w->paletteCount);
    } else {
        png_set_IHDR(png, info, png_uint_32(h.biWidth), png_uint_32(h.biHeight), 8, PNG_COLOR_TYPE_RGB, interlace,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_bgr(png);
    }
    if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0)
        png_set_pHYs(png, info, png_uint_32(h.biXPelsPerMeter), png_uint_32(h.biYPelsPerMeter), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, w->rows.get());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool writePng(const char *fileName, const DibHandle *dib, int interlaced) {
    if (!fileName) {
        setError(ErrNoFileName);
        return false;
    }
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    CodecSource source;
    if (!prepareSource(dib, &source)) return false;
    PngWriter writer;
    writer.source = source.dib;
    writer.interlaced = interlaced;
    if (!prepareRows(&writer)) {
        setError(ErrOutOfMemory);
        return false;
    }
    if (!createPngWrite(&writer.libs)) {
        setError(ErrPng);
        return false;
    }
    StdioFile file = openFile(fileName, "wb");
    if (!file) {
        setError(ErrFileOpen);
        return false;
    }
    writer.file = file.get();
    if (!encodePng(&writer)) {
        setError(ErrPng);
        return false;
    }
    if (!closeWritten(std::move(file))) {
        setError(ErrFileWrite);
        return false;
    }
    return true;
}

} // namespace tessel
