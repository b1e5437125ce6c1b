// How the PNG reader and the information query see a file: the image header, the DIB depth
// and colour table each colour type maps to, and libpng's transformations for it.
//
// Grey files of 2 and 4 bits become palette images whose table is the grey ramp: libpng keeps
// the grey samples unchanged (a grey level is its own index). For palette images (the recast
// ones included) the gamma correction belongs to the colour table, not to the indices; libpng
// 1.6 corrects a palette only while expanding it to RGB, so the table is corrected here with
// libpng's own gamma arithmetic.
#pragma once

#include <cstdio>

#include "codecs/png_common.h"

namespace tessel {

struct PngReader {
    std::FILE *file = nullptr;
    PngReadStructs libs;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0, filter = 0;
    std::int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
    unsigned dibBits = 0;
    bool recastGrey = false;
    png_fixed_point tableGamma = 0;     // file gamma to apply to the colour table, 0 = none
    const png_color *palette = nullptr; // libpng's palette, after its gamma correction
    int paletteCount = 0;
    DibPtr dib;
    Array<png_bytep> rows;
};

bool pngHasColour(int colourType);
// png_read_info, the layout, the transformations and png_read_update_info, with libpng's jump
// buffer armed; false when libpng reported an error.
bool readPngHeader(PngReader *r);
// Colour-table entries of the DIB: the palette's count for palette images (grey ramps count
// as palettes), 2^bits for other grey images, none for colour.
std::uint32_t pngTableEntries(const PngReader &r);
// The DIB's colour table (pngTableEntries entries).
void fillPngColourTable(const PngReader &r, RgbQuad *quads);

} // namespace tessel
