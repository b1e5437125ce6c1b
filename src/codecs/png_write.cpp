// PNG writer: 1-, 4- and 8-bit images as palette files, every other depth of 16 bits or more as
// 8-bit RGB, with the extended writer's options. The plain writer is the extended one with
// no options.
// libpng reads the rows straight out of the image (palette rows are already packed the way
// PNG stores them, colour rows are swapped from BGR by libpng), so nothing is copied per row.
#include <cstring>
#include <ctime>

#include "codecs/codec_source.h"
#include "codecs/png.h"
#include "codecs/png_common.h"
#include "codecs/replace_file.h"
#include "core/colour.h"
#include "core/error.h"
#include "dib/pixel.h"
#include "dib/rle.h"

namespace tessel {
namespace {

struct PngWriter {
    std::FILE *file = nullptr;
    PngWriteStructs libs;
    const DibHandle *source = nullptr;
    Array<png_bytep> rows;
    Array<png_color> palette;
    int paletteCount = 0;
    PngWriteOptions options;
    char *comment = nullptr;  // normalised, or null for none
    png_byte alpha[256] = {}; // tRNS table for palette images
};

bool isPaletteDepth(unsigned bits) { return bits == 1 || bits == 4 || bits == 8; }

// The writer's table: palette depths as they are (RLE expanded on a copy), 16 and 32 bits
// converted on a copy, 24 bits and every other count as they are. A colour row is read as three
// bytes a pixel, which a row of fewer than 24 bits a pixel does not hold: such counts are refused.
bool prepareSource(const DibHandle *image, CodecSource *out) {
    const BitmapInfoHeader &h = dibHeader(image);
    if (!isDibBitCount(h.biBitCount) && h.biBitCount < 24) return fail(ErrBadBitCount);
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
    w->paletteCount = int(std::min<std::uint32_t>(colourTableEntries(w->source), 1u << h.biBitCount));
    w->palette = allocArray<png_color>(std::size_t(w->paletteCount));
    if (!w->palette) return false;
    const RgbQuad *quads = dibPalette(w->source);
    for (int i = 0; i < w->paletteCount; ++i) w->palette[i] = png_color{quads[i].red, quads[i].green, quads[i].blue};
    return true;
}

bool sameColour(const png_color &c, BgrPixel colour) { return BgrPixel{c.blue, c.green, c.red} == colour; }

void setHeader(PngWriter *w) {
    const BitmapInfoHeader &h = dibHeader(w->source);
    const int interlace = w->options.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;
    const bool palette = isPaletteDepth(h.biBitCount);
    png_set_IHDR(w->libs.png, w->libs.info, png_uint_32(h.biWidth), png_uint_32(h.biHeight), palette ? h.biBitCount : 8,
                 palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette)
        png_set_PLTE(w->libs.png, w->libs.info, w->palette.get(), w->paletteCount);
    else
        png_set_bgr(w->libs.png);
    if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0)
        png_set_pHYs(w->libs.png, w->libs.info, png_uint_32(h.biXPelsPerMeter), png_uint_32(h.biYPelsPerMeter),
                     PNG_RESOLUTION_METER);
}

void setTextAndTime(PngWriter *w) {
    if (w->comment) {
        png_text text{};
        text.compression =
            w->options.comment == PngText::Compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<png_charp>("Comment");
        text.text = w->comment;
        text.text_length = std::strlen(w->comment);
        png_set_text(w->libs.png, w->libs.info, &text, 1);
    }
    if (w->options.timeStamp) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        if (localtime_r(&now, &local)) {
            png_time t{png_uint_16(local.tm_year + 1900), png_byte(local.tm_mon + 1), png_byte(local.tm_mday),
                       png_byte(local.tm_hour),           png_byte(local.tm_min),     png_byte(local.tm_sec)};
            png_set_tIME(w->libs.png, w->libs.info, &t);
        }
    }
}

// An index as given, or the first palette entry of a colour (the palette's size when none is).
std::uint32_t paletteEntry(const PngWriter *w, const ColourOrIndex &c) {
    if (c.kind == ColourOrIndex::Index) return c.index;
    int i = 0;
    while (i < w->paletteCount && !sameColour(w->palette[i], c.colour)) ++i;
    return std::uint32_t(i);
}

// bKGD and tRNS of a palette image: by index (within the palette) or by colour.
void setPaletteExtras(PngWriter *w) {
    const PngWriteOptions &o = w->options;
    const int n = w->paletteCount;
    if (o.background.kind != ColourOrIndex::None) {
        const std::uint32_t index = paletteEntry(w, o.background);
        if (index < std::uint32_t(n)) {
            png_color_16 bkgd{png_byte(index), 0, 0, 0, 0};
            png_set_bKGD(w->libs.png, w->libs.info, &bkgd);
        }
    }
    if (o.transparent.kind == ColourOrIndex::None) return;
    int count = n;
    if (o.transparent.kind == ColourOrIndex::Index) {
        const std::uint32_t p = o.transparent.index;
        if (p >= std::uint32_t(n)) return;
        count = int(p) + 1;
        for (int i = 0; i < count; ++i) w->alpha[i] = i == int(p) ? 0 : 255;
    } else {
        for (int i = 0; i < n; ++i) w->alpha[i] = sameColour(w->palette[i], o.transparent.colour) ? 0 : 255;
    }
    png_set_tRNS(w->libs.png, w->libs.info, w->alpha, count, nullptr);
}

// bKGD and tRNS of a colour image: only the colour forms write anything.
void setColourExtras(PngWriter *w) {
    const PngWriteOptions &o = w->options;
    auto colour16 = [](BgrPixel p) { return png_color_16{0, p.red, p.green, p.blue, 0}; };
    if (o.background.kind == ColourOrIndex::Colour) {
        png_color_16 bkgd = colour16(o.background.colour);
        png_set_bKGD(w->libs.png, w->libs.info, &bkgd);
    }
    if (o.transparent.kind == ColourOrIndex::Colour) {
        png_color_16 trns = colour16(o.transparent.colour);
        png_set_tRNS(w->libs.png, w->libs.info, nullptr, 1, &trns);
    }
}

// The libpng calls, with the jump buffer armed. Keeps no owners in its own frame.
bool encodePng(PngWriter *w) {
    png_structp png = w->libs.png;
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, w->file);
    setHeader(w);
    const PngWriteOptions &o = w->options;
    if (o.compressionLevel) png_set_compression_level(png, *o.compressionLevel);
    if (o.filter) png_set_filter(png, PNG_FILTER_TYPE_BASE, *o.filter);
    if (o.gamma) png_set_gAMA(png, w->libs.info, *o.gamma * 0.00001);
    setTextAndTime(w);
    if (isPaletteDepth(dibHeader(w->source).biBitCount))
        setPaletteExtras(w);
    else
        setColourExtras(w);
    png_write_info(png, w->libs.info);
    png_write_image(png, w->rows.get());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

void normaliseLineEnds(char *text) {
    if (!text) return;
    char *out = text;
    for (const char *in = text; *in; ++in)
        if (!(in[0] == '\r' && in[1] == '\n')) *out++ = *in;
    *out = '\0';
}

bool writePng(const char *fileName, const DibHandle *dib, int interlaced) {
    PngWriteOptions options;
    options.interlaced = interlaced != 0;
    return writePngEx(fileName, dib, options, nullptr);
}

bool writePngEx(const char *fileName, const DibHandle *dib, const PngWriteOptions &options, char *comment) {
    if (!fileName) return fail(ErrNoFileName);
    if (!dib) return fail(ErrNoImage);
    CodecSource source;
    if (!prepareSource(dib, &source)) return false;
    PngWriter writer;
    writer.source = source.dib;
    writer.options = options;
    if (options.comment != PngText::None && comment) {
        normaliseLineEnds(comment);
        writer.comment = comment;
    }
    if (!prepareRows(&writer)) return fail(ErrOutOfMemory);
    if (!createPngWrite(&writer.libs)) return fail(ErrPng);
    ReplacedFile out;
    if (!openReplacement(fileName, &out)) return false;
    writer.file = out.file.get();
    if (!encodePng(&writer)) return fail(ErrPng);
    return finishReplacement(&out);
}

} // namespace tessel
