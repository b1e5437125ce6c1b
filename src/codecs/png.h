// PNG files through libpng: a reader that maps every colour type onto 1-, 4-, 8- or 24-bit
// images, and a writer for palette and RGB files.
#pragma once

#include <cstdint>
#include <cstdio>

#include <optional>

#include "codecs/colour_or_index.h"
#include "core/dib.h"

namespace tessel {

// A new image from a PNG file; alpha is dropped, 16-bit samples keep their high byte, a gAMA
// chunk is honoured for a screen gamma of 2.2. Null with the error word set.
DibPtr readPng(const char *fileName);
// The same on an open stream positioned at the start of the file (the caller closes it).
DibPtr readPngStream(std::FILE *file);
// Writes 1/4/8-bit images as palette PNGs and every other depth as 8-bit RGB; interlaced
// non-zero writes Adam7. The image is never changed.
bool writePng(const char *fileName, const DibHandle *dib, int interlaced);

// How the extended writer stores its comment, if it writes one.
enum class PngText : std::uint8_t { None, Plain, Compressed }; // none, tEXt, zTXt

// The extended writer's options: the zlib level, the row filters (libpng's filter bits) and
// gamma x 100000 (gAMA), each when given; a transparent colour (tRNS) and a background (bKGD),
// each a colour or a palette index (an index past the palette writes nothing, and a colour
// image writes colours only); a "Comment" text chunk; Adam7; a time stamp (tIME) of now.
struct PngWriteOptions {
    std::optional<std::int32_t> compressionLevel;
    std::optional<std::int32_t> filter;
    std::optional<std::uint32_t> gamma;
    ColourOrIndex transparent;
    ColourOrIndex background;
    PngText comment = PngText::None;
    bool interlaced = false;
    bool timeStamp = false;
};

// writePng with options; comment may be null. The image is never changed; a comment that is
// written has its CR LF pairs made LF in place, so the caller's text (a script's string) shows
// what was stored.
bool writePngEx(const char *fileName, const DibHandle *dib, const PngWriteOptions &options, char *comment);
// Removes every carriage return directly followed by a line feed, in place.
void normaliseLineEnds(char *text);

// What the information query reports beside interlacing (always): the filter method, gamma,
// the background and the transparent colour, each only when asked for; the last two as indices
// of the image's colour table when asked so and the image has one.
struct PngInfoRequest {
    bool filter = false;
    bool gamma = false;
    bool background = false;
    bool transparent = false;
    bool backgroundAsIndex = false;
    bool transparentAsIndex = false;
};

// What a PNG says about its image, as far as the request asked: a filter method other than 0,
// gamma x 100000 (gAMA), the background (bKGD) and the transparent colour (tRNS; for an image
// with a colour table, its first transparent entry, none when no entry is).
struct PngInfo {
    bool interlaced = false;
    std::optional<std::int32_t> filter;
    std::optional<std::uint32_t> gamma;
    ColourOrIndex transparent;
    ColourOrIndex background;
};

// What a PNG's header chunks say, without decoding the image: info (may be null) receives what
// the request asks for; header (may be null) receives the 40-byte header readPng would make
// (biSizeImage 0) and as much of its colour table as headerBytes holds. The colour table is the
// one readPng makes (gamma-corrected for palette images).
bool readPngInfo(const char *fileName, const PngInfoRequest &request, PngInfo *info, std::uint8_t *header,
                 std::size_t headerBytes);
bool readPngInfoStream(std::FILE *file, const PngInfoRequest &request, PngInfo *info, std::uint8_t *header,
                       std::size_t headerBytes);

// The alpha channel of a PNG that has one (colour types 4 and 6, 8 or 16 bits) as an 8-bit
// grey image; ErrPngNoAlpha for any other file.
DibPtr readPngAlpha(const char *fileName);
DibPtr readPngAlphaStream(std::FILE *file);

} // namespace tessel
