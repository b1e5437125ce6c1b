// GIF framing: little-endian fields, and the image data of one image (the LZW code stream in
// sub-blocks of up to 255 bytes, then a terminator), which the reader and the writer frame.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tessel {

inline std::uint16_t gifU16(const std::uint8_t *p) { return std::uint16_t(p[0] | p[1] << 8); }

// Decodes the image data at the file's position (from the first length byte to the
// terminator) into bits, the pixel block of a DIB that has width x height pixels and the depth
// gifDibDepth(*depth) (bottom-up rows padded to 4 bytes). interlaced: the stream's rows come in
// the four-pass interlace order. On success the file is positioned after the terminator,
// *depth holds the DIB depth used, and true is returned. On failure (ErrOutOfMemory,
// ErrFileRead) the pixel block is untouched. Corrupt code streams never fail: the rest of the
// sub-blocks is still read and the pixels not produced are index 0.
bool readGifPixels(std::uint8_t *bits, std::int32_t width, std::int32_t height, unsigned *depth, int minCodeSize,
                   std::FILE *file, bool interlaced);

// Encodes bits, the pixel block of an 8-bit DIB of width x height (read only), as image data
// with minimum code size minCodeSize (2 to 8), written at the file's position: sub-blocks of
// 255 bytes, a shorter last one and the terminator. compress and dictionarySize as for
// lzwEncodeStart. Errors: ErrOutOfMemory, ErrFileWrite, ErrNoArgument for a code size or file
// the encoder cannot use, ErrBadSize for a negative side.
bool writeGifPixels(const std::uint8_t *bits, std::int32_t width, std::int32_t height, int minCodeSize, std::FILE *file,
                    bool interlaced, bool compress, std::int32_t dictionarySize);

} // namespace tessel
