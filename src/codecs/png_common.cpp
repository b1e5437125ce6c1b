#include "codecs/png_common.h"

#include <cmath>
#include <cstring>

#include "core/error.h"

namespace tessel {
namespace {

[[noreturn]] void jumpBack(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

} // namespace

// Text, colour profiles and suggested palettes are never used here. libpng 1.6 allocates
// whatever length such a chunk claims before it finds the file too short, so a file of a few
// bytes could make it take gigabytes; skipped as unknown, they are read through a small buffer.
constexpr png_byte UnusedChunks[] = "eXIf\0iCCP\0iTXt\0sPLT\0tEXt\0zTXt";

bool createPngRead(PngReadStructs *s) {
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
    if (!s->png) return false;
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, UnusedChunks, sizeof UnusedChunks / 5);
    s->info = png_create_info_struct(s->png);
    return s->info != nullptr;
}

bool createPngWrite(PngWriteStructs *s) {
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning);
    if (!s->png) return false;
    s->info = png_create_info_struct(s->png);
    return s->info != nullptr;
}

DibPtr allocPngDib(png_uint_32 width, png_uint_32 height, int bits, std::uint32_t entries, std::int32_t xPelsPerMeter,
                   std::int32_t yPelsPerMeter) {
    std::uint32_t imageBytes = 0;
    if (width > INT32_MAX || height > INT32_MAX || !dibImageBytes(width, height, bits, &imageBytes))
        return fail(ErrOutOfMemory);
    // Zero pages: libpng writes only the pixels, so the padding of every row is already clear,
    // and the rows of a file that ends early cost nothing.
    DibPtr dib = allocZeroedDib(40 + 4 * entries, imageBytes);
    if (!dib) return nullptr;
    BitmapInfoHeader h{40,
                       std::int32_t(width),
                       std::int32_t(height),
                       1,
                       std::uint16_t(bits),
                       BiRgb,
                       imageBytes,
                       xPelsPerMeter,
                       yPelsPerMeter,
                       entries,
                       0};
    std::memcpy(dib->block, &h, sizeof h);
    return dib;
}

Array<png_bytep> bottomUpRows(DibHandle *dib) {
    const std::int32_t height = dibHeader(dib).biHeight;
    Array<png_bytep> rows = allocArray<png_bytep>(std::size_t(height), false);
    if (!rows) return fail(ErrOutOfMemory);
    for (std::int32_t y = 0; y < height; ++y) rows[y] = dibRow(dib, height - 1 - y);
    return rows;
}

bool readPngRows(png_structp png, png_bytep *rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

void pngPaletteToQuads(const png_color *palette, int count, RgbQuad *quads) {
    for (int i = 0; i < count; ++i) quads[i] = RgbQuad{palette[i].blue, palette[i].green, palette[i].red, 0};
}

void greyRamp(int depth, RgbQuad *quads, png_color *triples) {
    const int n = 1 << depth;
    const int step = 255 / (n - 1);
    for (int i = 0; i < n; ++i) {
        auto v = std::uint8_t(i * step);
        if (quads) quads[i] = RgbQuad{v, v, v, 0};
        if (triples) triples[i] = png_color{v, v, v};
    }
}

// The same arithmetic as libpng's 8-bit gamma table: the exponent is the reciprocal of file
// gamma x screen gamma in fixed point, rounded; entries 0 and 255 stay.
bool pngGammaTable(png_fixed_point fileGamma, std::uint8_t table[256]) {
    const double screen = std::floor(PngScreenGamma * 100000 + .5);
    if (fileGamma <= 0) return false;
    const double product = std::floor(fileGamma * 1e-5 * screen + .5);
    if (std::fabs(product - 100000) <= PNG_GAMMA_THRESHOLD_FIXED) return false;
    const double exponent = std::floor(1e15 / fileGamma / screen + .5);
    if (std::fabs(exponent - 100000) <= PNG_GAMMA_THRESHOLD_FIXED) return false;
    for (int i = 0; i < 256; ++i)
        table[i] = (i > 0 && i < 255) ? std::uint8_t(std::floor(255 * std::pow(i / 255., exponent * 1e-5) + .5))
                                      : std::uint8_t(i);
    return true;
}

void correctQuadsForGamma(RgbQuad *quads, int count, png_fixed_point fileGamma) {
    std::uint8_t table[256];
    if (!pngGammaTable(fileGamma, table)) return;
    for (int i = 0; i < count; ++i) {
        quads[i].blue = table[quads[i].blue];
        quads[i].green = table[quads[i].green];
        quads[i].red = table[quads[i].red];
    }
}

// Works from the last pair of pixels backwards, reading both before writing their byte, so
// no 2-bit pixel is overwritten before it has been read.
void widenTwoBitRow(png_structp, png_row_infop row, png_bytep data) {
    if (row->bit_depth != 2) return;
    const png_uint_32 width = row->width;
    for (png_uint_32 pair = (width + 1) / 2; pair-- > 0;) {
        const png_uint_32 first = 2 * pair;
        unsigned high = (data[first / 4] >> (6 - 2 * (first % 4))) & 3;
        unsigned low = first + 1 < width ? (data[(first + 1) / 4] >> (6 - 2 * ((first + 1) % 4))) & 3 : 0;
        data[pair] = png_byte(high << 4 | low);
    }
    row->bit_depth = 4;
    row->pixel_depth = png_byte(4 * row->channels);
    row->rowbytes = (std::size_t(width) * row->pixel_depth + 7) / 8;
}

void requestTwoBitWidening(png_structp png) {
    png_set_read_user_transform_fn(png, widenTwoBitRow);
    png_set_user_transform_info(png, nullptr, 4, 1);
}

} // namespace tessel
