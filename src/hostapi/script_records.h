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
#include "tessel/options.h"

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
ColourRef colourRefFromScript(std::int32_t colour);
std::int32_t scriptFromColourRef(std::uint32_t colour);
// A script colour as the pixel it stands for.
BgrPixel pixelFromScript(std::int32_t colour);

// A GIF info array: nine integers, the GifFlag word, the transparent and background colour
// (0x00RRGGBB, or a colour-table index where the flag says so), the logical screen's width and
// height and the image's left and top (each its low 16 bits), the dictionary size and the
// minimum colour bits. A colour, the dictionary size or the minimum bits whose flag is clear is
// not read, and is reported as 0.
constexpr std::int32_t GifInfoElements = 9;
// What the reader found.
void gifInfoToInts(const GifInfo &info, std::int32_t out[GifInfoElements]);
// The writer's options; an index is clamped to 0 ... 255.
GifWriteOptions gifInfoFromInts(const std::int32_t in[GifInfoElements]);
// What the reader is asked for: the index flags and the minimum colour bits.
GifReadRequest gifRequestFromInts(const std::int32_t in[GifInfoElements]);

// The 8-bit reduction's paletteOption word: bits 0-7 == 1 weigh the extents; bits 8-15 are 1
// for the mean of the cells, 2 for the mean by pixels, anything else the middle.
PaletteChoice decodePaletteOption(std::int32_t option);
// A conversion's ditherOption word: 1-3 a kernel in one pass, 0x101-0x103 two passes blended
// after clamping, 0x201-0x203 two passes blended before clamping, DitherNone none; anything
// else is Floyd-Steinberg in one pass.
DitherChoice decodeDitherOption(std::int32_t option);

// A PNG info array: six integers, the PngFlag word, the compression level (its low 16 bits),
// the filter, gamma x 100000, the transparent and the background colour (0x00RRGGBB, or a
// palette index where the flag says so). A value whose flag is clear is not read, and is
// reported as 0; the query reports the level as 0.
constexpr std::int32_t PngInfoElements = 6;
// The extended writer's options: a background index is the value's low byte, a transparent
// index the whole value taken as unsigned.
PngWriteOptions pngInfoFromInts(const std::int32_t in[PngInfoElements]);
// What the query is asked for, from the flag word alone.
PngInfoRequest pngRequestFromInt(std::int32_t flags);
// What the query found.
void pngInfoToInts(const PngInfo &info, std::int32_t out[PngInfoElements]);

} // namespace tessel
