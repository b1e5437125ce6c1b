// Information query: the reader's header and colour table, and what the file's gAMA, tRNS,
// bKGD, filter method and interlacing say, in the form the extended writer takes back.
//
// Background and transparency are reported by colour or, on request, by colour-table index.
// Grey images have no palette in the file: their index is the grey level in the DIB's ramp
// (16-bit levels reduced to their high byte, as the reader reduces the samples), and the
// transparent grey level is the one transparent entry. Nothing is read beyond a table.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/file_owner.h"
#include "codecs/png.h"
#include "codecs/png_layout.h"
#include "core/colour.h"
#include "core/error.h"

namespace tessel {
namespace {

// A chunk's colour as the image's pixels load: a 16-bit sample by its high byte, as the reader
// reduces the samples, so that a reported transparent colour is the one its pixels hold.
BgrPixel chunkColour(const png_color_16 &c, int bitDepth) {
    const int shift = bitDepth == 16 ? 8 : 0;
    return {std::uint8_t(c.blue >> shift), std::uint8_t(c.green >> shift), std::uint8_t(c.red >> shift)};
}

// The table index a grey level or palette value stands for.
int greyIndex(const PngReader &r, unsigned level) { return r.bitDepth == 16 ? int(level >> 8) : int(level); }

void reportPlainChunks(const PngReader &r, const PngInfoRequest &request, PngInfo *out) {
    png_structp png = r.libs.png;
    png_infop info = r.libs.info;
    out->interlaced = r.interlace != PNG_INTERLACE_NONE;
    if (request.filter && r.filter != 0) out->filter = r.filter;
    double gamma = 0;
    if (request.gamma && png_get_gAMA(png, info, &gamma)) out->gamma = std::uint32_t(std::floor(gamma * 100000 + .5));
    png_color_16p background = nullptr;
    if (request.background && png_get_bKGD(png, info, &background))
        out->background = byColour(chunkColour(*background, r.bitDepth));
    png_bytep alpha = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    if (request.transparent && png_get_tRNS(png, info, &alpha, &count, &colour))
        out->transparent = byColour(colour ? chunkColour(*colour, r.bitDepth) : BgrPixel{0, 0, 0});
}

// The first transparent table entry, or -1: a palette's first alpha of 0, a grey image's
// transparent level.
int transparentEntry(const PngReader &r, int entries) {
    png_bytep alpha = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    if (!png_get_tRNS(r.libs.png, r.libs.info, &alpha, &count, &colour)) return -1;
    if (r.colourType == PNG_COLOR_TYPE_PALETTE) {
        for (int j = 0; alpha && j < count && j < entries; ++j)
            if (alpha[j] == 0) return j;
        return -1;
    }
    const int j = colour ? greyIndex(r, colour->gray) : -1;
    return j < entries ? j : -1;
}

// Background and transparent colour in terms of the colour table.
// An entry past the table reads as black.
void reportByTable(const PngReader &r, const PngInfoRequest &request, const RgbQuad *table, int entries, PngInfo *out) {
    png_color_16p background = nullptr;
    if (out->background.kind != ColourOrIndex::None && png_get_bKGD(r.libs.png, r.libs.info, &background)) {
        const int index = r.colourType == PNG_COLOR_TYPE_PALETTE ? background->index : greyIndex(r, background->gray);
        out->background = request.backgroundAsIndex
                              ? byIndex(std::uint32_t(index))
                              : byColour(index < entries ? toBgr(table[index]) : BgrPixel{0, 0, 0});
    }
    if (out->transparent.kind == ColourOrIndex::None) return;
    const int j = transparentEntry(r, entries);
    out->transparent = j < 0                        ? ColourOrIndex{}
                       : request.transparentAsIndex ? byIndex(std::uint32_t(j))
                                                    : byColour(toBgr(table[j]));
}

void writeHeader(const PngReader &r, const RgbQuad *table, std::uint32_t entries, std::uint8_t *header,
                 std::size_t bytes) {
    if (!header || bytes < 40) return;
    BitmapInfoHeader h{40,
                       std::int32_t(r.width),
                       std::int32_t(r.height),
                       1,
                       std::uint16_t(r.dibBits),
                       BiRgb,
                       0,
                       r.xPelsPerMeter,
                       r.yPelsPerMeter,
                       entries,
                       0};
    std::memcpy(header, &h, sizeof h);
    std::memcpy(header + 40, table, std::min<std::size_t>(4 * std::size_t(entries), (bytes - 40) / 4 * 4));
}

} // namespace

bool readPngInfo(const char *fileName, const PngInfoRequest &request, PngInfo *info, std::uint8_t *header,
                 std::size_t headerBytes) {
    if (!fileName) return fail(ErrNoFileName);
    StdioFile file = openFile(fileName, "rb");
    if (!file) {
        if (info) *info = PngInfo{};
        if (header) std::memset(header, 0, headerBytes);
        return fail(ErrFileOpen);
    }
    return readPngInfoStream(file.get(), request, info, header, headerBytes);
}

bool readPngInfoStream(std::FILE *file, const PngInfoRequest &request, PngInfo *info, std::uint8_t *header,
                       std::size_t headerBytes) {
    PngInfo out;
    if (info) *info = out;
    if (header) std::memset(header, 0, headerBytes);
    PngReader reader;
    reader.file = file;
    if (!createPngRead(&reader.libs) || !readPngHeader(&reader)) return fail(ErrPng);
    RgbQuad table[256] = {};
    const std::uint32_t entries = std::min<std::uint32_t>(pngTableEntries(reader), 256);
    fillPngColourTable(reader, table);
    reportPlainChunks(reader, request, &out);
    if (entries) reportByTable(reader, request, table, int(entries), &out);
    writeHeader(reader, table, entries, header, headerBytes);
    if (info) *info = out;
    return true;
}

} // namespace tessel
