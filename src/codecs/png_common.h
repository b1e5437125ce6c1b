// What the PNG reader, writer and information query share: owners for libpng's structures,
// the silent error handlers, colour tables and the row transformation for 2-bit files.
//
// libpng reports errors by longjmp to the buffer armed with setjmp(png_jmpbuf(png)). Functions
// that arm it keep no owners in their own frame: owners live in a record in the caller's frame,
// so the jump never skips a destructor.
#pragma once

#include <cstdint>

#include <png.h>

#include "core/alloc.h"
#include "core/dib.h"

namespace tessel {

// The screen gamma every reader corrects for.
constexpr double PngScreenGamma = 2.2;

struct PngReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadStructs() = default;
    PngReadStructs(const PngReadStructs &) = delete;
    PngReadStructs &operator=(const PngReadStructs &) = delete;
    ~PngReadStructs() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct PngWriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriteStructs() = default;
    PngWriteStructs(const PngWriteStructs &) = delete;
    PngWriteStructs &operator=(const PngWriteStructs &) = delete;
    ~PngWriteStructs() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// Creates both structures with handlers that print nothing (errors still jump back to the
// armed buffer); false when libpng could not make them.
bool createPngRead(PngReadStructs *s);
bool createPngWrite(PngWriteStructs *s);

// count RGBQUADs (blue, green, red, 0) from PNG (red, green, blue) triples.
void pngPaletteToQuads(const png_color *palette, int count, RgbQuad *quads);
// The grey ramp of 2^depth entries (entry i = i * (255 / (2^depth - 1))), into whichever of
// quads and triples is non-null.
void greyRamp(int depth, RgbQuad *quads, png_color *triples);

// libpng's palette gamma correction for a file gamma (libpng's fixed point, 1.0 = 100000)
// and the screen gamma, applied to count colour-table entries. A no-op when libpng would not
// correct (gamma product within its threshold of 1).
void correctQuadsForGamma(RgbQuad *quads, int count, png_fixed_point fileGamma);
// The 8-bit correction table libpng builds for that case; false when it would not correct.
bool pngGammaTable(png_fixed_point fileGamma, std::uint8_t table[256]);

// A DIB for a PNG of width x height: header filled (biSize 40, bits, the colour-table entry
// count and resolution), everything else zero (libpng writes only the pixels, so each row's
// unused bits and padding stay clear); colour table and pixels not yet. Null with ErrOutOfMemory when the size is
// beyond what the library allocates.
DibPtr allocPngDib(png_uint_32 width, png_uint_32 height, int bits, std::uint32_t entries, std::int32_t xPelsPerMeter,
                   std::int32_t yPelsPerMeter);

// One row pointer per image row for libpng, the first at the DIB's last row (DIB rows are
// stored bottom-up); null with ErrOutOfMemory when the array cannot be had.
Array<png_bytep> bottomUpRows(DibHandle *dib);
// png_read_image into those rows, then png_read_end; false when libpng failed.
bool readPngRows(png_structp png, png_bytep *rows);

// Registered for 2-bit files: widens each row to 4 bits per pixel in place. The caller also
// declares the output depth with png_set_user_transform_info so libpng's row buffer has room.
void widenTwoBitRow(png_structp png, png_row_infop row, png_bytep data);
void requestTwoBitWidening(png_structp png);

} // namespace tessel

namespace tessel {
// Registered by the alpha reader: keeps only the alpha byte of each 8-bit pixel.
void extractAlphaRow(png_structp png, png_row_infop row, png_bytep data);
} // namespace tessel
