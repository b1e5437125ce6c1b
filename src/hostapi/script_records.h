// The script's records: the integer arrays, colours and option words a script holds, and the
// library types they stand for. This file is the only code that knows their layouts; the
// exports translate through it and the workers see typed records only. It sees neither the
// host interface nor the handle table, so the static library carries it for tests and
// benchmarks too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/gif.h"
#include "codecs/png.h"
#include "convert/dither_choice.h"
#include "convert/to8bit.h"
#include "core/colour.h"
#include "core/dib.h"

namespace tessel {

// The header array: nine integers, the BITMAPINFOHEADER fields from biWidth on, less biPlanes.
enum HeaderIndex { HWidth, HHeight, HBitCount, HCompression, HSizeImage, HXRes, HYRes, HClrUsed, HClrImportant };
constexpr std::int32_t HeaderElements = 9;
// biSize 40 and one plane; the rest from the array.
BitmapInfoHeader headerFromInts(const std::int32_t in[HeaderElements]);
void headerToInts(const BitmapInfoHeader &h, std::int32_t out[HeaderElements]);
// What the PNG query reports of a file's header: no compression, image size or important count.
void pngHeaderToInts(const BitmapInfoHeader &h, std::int32_t out[HeaderElements]);

// Palette arrays: one 0x00RRGGBB integer per colour-table entry. The script's array may sit at
// any address, so entries are copied, never accessed in place.
void paletteFromScript(const void *colours, std::int32_t count, RgbQuad *out);
void paletteToScript(const std::uint8_t *quads, std::int32_t count, void *colours);

// A script colour (an 0x00RRGGBB integer) as the 0x00BBGGRR colour reference workers take, and back.
std::uint32_t colourRefFromScript(std::int32_t colour);
std::int32_t scriptFromColourRef(std::uint32_t colour);
// A script colour as the pixel it stands for.
BgrPixel pixelFromScript(std::int32_t colour);

// A GifInfo array: nine integers in field order; elements 3 to 6 are taken as their low 16 bits.
constexpr std::int32_t GifInfoElements = 9;
void gifInfoToInts(const GifInfo &info, std::int32_t out[GifInfoElements]);
GifInfo gifInfoFromInts(const std::int32_t in[GifInfoElements]);
// What the reader takes as requests from the array: the flags and the minimum colour bits.
GifInfo gifRequestFromInts(const std::int32_t in[GifInfoElements]);

// The 8-bit reduction's paletteOption word: bits 0-7 == 1 weigh the extents; bits 8-15 are 1
// for the mean of the cells, 2 for the mean by pixels, anything else the middle.
PaletteChoice decodePaletteOption(std::int32_t option);
// A conversion's ditherOption word: 1-3 a kernel in one pass, 0x101-0x103 two passes blended
// after clamping, 0x201-0x203 two passes blended before clamping, DitherNone none; anything
// else is Floyd-Steinberg in one pass.
DitherChoice decodeDitherOption(std::int32_t option);

// A PngInfo array: flags, compression level (its low 16 bits), filter, gamma, transparent and
// background colour; the query reports the level as 0.
constexpr std::int32_t PngInfoElements = 6;
PngInfo pngInfoFromInts(const std::int32_t in[PngInfoElements]);
void pngInfoToInts(const PngInfo &info, std::int32_t out[PngInfoElements]);

} // namespace tessel
