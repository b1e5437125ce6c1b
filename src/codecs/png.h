// PNG files through libpng: a reader that maps every colour type onto 1-, 4-, 8- or 24-bit
// images, and a writer for palette and RGB files.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/dib.h"
#include "tessel/options.h"

namespace tessel {

// A new image from a PNG file; alpha is dropped, 16-bit samples keep their high byte, a gAMA
// chunk is honoured for a screen gamma of 2.2. Null with the error word set.
DibPtr readPng(const char *fileName);
// The same on an open stream positioned at the start of the file (the caller closes it).
DibPtr readPngStream(std::FILE *file);
// Writes 1/4/8-bit images as palette PNGs and every other depth as 8-bit RGB; interlaced
// non-zero writes Adam7. The image is never changed.
bool writePng(const char *fileName, const DibHandle *dib, int interlaced);

// What a PNG says about its image, and the extended writer's options; flags holds PngFlag bits,
// shared by the extended writer (options) and the information query (request and result bits).
// Colours are 0x00RRGGBB unless the matching index flag is set.
struct PngInfo {
    std::uint32_t flags = 0;
    std::int32_t compressionLevel = 0;
    std::int32_t filter = 0;
    std::uint32_t gamma = 0;
    std::int32_t transparent = 0;
    std::int32_t background = 0;
};

// writePng with options: zlib level, row filters, gAMA, a "Comment" text chunk (tEXt, or zTXt
// with PngCommentCompressed), tIME, tRNS and bKGD by colour or palette index, interlacing.
// comment may be null. The image is never changed; a comment that is written has its CR LF
// pairs made LF in place, so the caller's text (a script's string) shows what was stored.
bool writePngEx(const char *fileName, const DibHandle *dib, const PngInfo &options, char *comment);
// Removes every carriage return directly followed by a line feed, in place.
void normaliseLineEnds(char *text);

// What a PNG's header chunks say, without decoding the image: info (may be null) holds the
// request bits on entry and the result on return; header (may be null) receives the 40-byte
// header readPng would make (biSizeImage 0) and as much of its colour table as headerBytes
// holds. The colour table is the one readPng makes (gamma-corrected for palette images).
bool readPngInfo(const char *fileName, PngInfo *info, std::uint8_t *header, std::size_t headerBytes);
bool readPngInfoStream(std::FILE *file, PngInfo *info, std::uint8_t *header, std::size_t headerBytes);

// The alpha channel of a PNG that has one (colour types 4 and 6, 8 or 16 bits) as an 8-bit
// grey image; ErrPngNoAlpha for any other file.
DibPtr readPngAlpha(const char *fileName);
DibPtr readPngAlphaStream(std::FILE *file);

} // namespace tessel
