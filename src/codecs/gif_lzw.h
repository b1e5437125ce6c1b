// The variable-length LZW coding of GIF image data, apart from any GIF framing: the decoder
// reads the data sub-blocks of one image from an open file (starting at the first length byte,
// ending after the block terminator) into a palette DIB's pixel block; the encoder writes an
// 8-bit pixel block as data sub-blocks and terminator. Both work on one whole-image buffer of
// indices (one byte per pixel, rows in stream order); neither closes the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tessel {

// Dictionary bound the writer uses unless told otherwise: codes up to 4094, so 12-bit codes
// never reach 4095.
constexpr std::int32_t GifDefaultDictionarySize = 4095;
// Codes are at most 12 bits wide.
constexpr int GifMaxCodeBits = 12;
constexpr std::int32_t GifMaxCodes = 1 << GifMaxCodeBits;

// The DIB depth the decoder packs into for a colour-table bit count (or a DIB depth):
// 0-1 -> 1, 2-4 -> 4, 5 and more -> 8.
unsigned gifDibDepth(unsigned tableBits);

// Decodes the image data at the file's position into bits, the pixel block of a DIB that has
// width x height pixels and the depth gifDibDepth(*depth) (bottom-up rows padded to 4 bytes).
// interlaced: the stream's rows come in the four-pass interlace order. On success the file is
// positioned after the block terminator, *depth holds the DIB depth used, and true is returned.
// On failure (ErrOutOfMemory, ErrFileRead) the pixel block is untouched. Corrupt code streams
// never fail: decoding stops at the first impossible code and the pixels not produced are 0.
bool gifLzwDecode(std::uint8_t *bits, std::int32_t width, std::int32_t height, unsigned *depth, int minCodeSize,
                  std::FILE *file, bool interlaced);

// Encodes bits, the pixel block of an 8-bit DIB of width x height (read only), as GIF image
// data with minimum code size minCodeSize (2 to 8), written at the file's position: sub-blocks
// of up to 255 bytes and the terminator. compress false writes literal codes only (no code ever
// grows past minCodeSize + 1 bits); otherwise dictionarySize bounds the number of codes
// (GifDefaultDictionarySize normally, at most 4096). Errors: ErrOutOfMemory, ErrFileWrite,
// ErrNoArgument for a code size or image the encoder cannot code.
bool gifLzwEncode(const std::uint8_t *bits, std::int32_t width, std::int32_t height, int minCodeSize, std::FILE *file,
                  bool interlaced, bool compress, std::int32_t dictionarySize);

// Copies count bits from bit (srcByte, srcBit) of src to bit (dstByte, dstBit) of dst. Bits are
// numbered from the least significant bit of each byte upward, then into the next byte; bit
// offsets of 8 or more are folded into the byte offsets. Destination bits outside the run keep
// their values. A count of 0 or less copies nothing.
void copyBits(std::uint8_t *dst, std::size_t dstByte, std::size_t dstBit, const std::uint8_t *src, std::size_t srcByte,
              std::size_t srcBit, std::int32_t count);

// Writes the width indices of row indexRow of indexBuffer (width bytes per row) into row dibRow
// of a pixel block of the given stride and depth (1, 4 or 8): each index keeps its low depth bits
// and pixels are placed most significant first. Other bits of the bytes written keep their values.
void packIndexRow(std::int32_t dibRow, std::uint8_t *bits, unsigned depth, std::int32_t width, std::uint32_t stride,
                  std::int32_t indexRow, const std::uint8_t *indexBuffer);

} // namespace tessel
