// GIF files: the reader of the first image, and the record of what a GIF says about its image
// (logical screen, position, interlacing, transparency, background), which the writer takes
// back as what to say.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/colour_or_index.h"
#include "core/dib.h"

namespace tessel {

struct GifInfo {
    std::uint16_t screenWidth = 0;
    std::uint16_t screenHeight = 0;
    std::uint16_t left = 0; // the image's place on the logical screen
    std::uint16_t top = 0;
    bool placed = false; // the image does not cover its logical screen exactly
    bool interlaced = false;
    ColourOrIndex transparent; // a colour or an index of the image's colour table
    ColourOrIndex background;  // the reader reports one whenever the file has a global colour table
};

// What the reader is asked for: the background and transparent colour as table indices or as
// the colours they index, and the fewest bits per pixel the image is to have (0 for as few as
// its colour table needs).
struct GifReadRequest {
    bool backgroundAsIndex = true;
    bool transparentAsIndex = true;
    std::int32_t minColourBits = 0;
};

// The writer's options: what the file says about the image, the fewest colour-table bits (up
// to 8; 0 for as few as the colours need), a bound on the LZW dictionary's codes (none: the
// usual one), and whether to compress at all (false: literal codes only).
struct GifWriteOptions {
    GifInfo image;
    std::int32_t minColourBits = 0;
    std::optional<std::int32_t> dictionarySize;
    bool compress = true;
};

// Reads the first image of a GIF file into a new 1-, 4- or 8-bit palette DIB at the image's own
// size. On success *info (when given) is replaced by what the file says, its colours in the
// forms the request asks for. On failure the error word is set, null is returned and info is
// untouched.
DibPtr readGif(const char *fileName, GifInfo *info = nullptr, const GifReadRequest &request = {});

// Writes one image as a GIF file: "GIF89a" with a graphic control extension when a transparent
// colour is given, else "GIF87a"; a global colour table, no local one. A placed image is
// written at its position on the given logical screen, any other on a screen of its own size.
// The image is copied and reduced to 8 bits first; the caller's image never changes. False
// with the error word set on failure (a file already created stays, partly written).
bool writeGif(const char *fileName, const DibHandle *dib, const GifWriteOptions &options);

// Writes a looping animation of the frames, each with its own colour table and the same delay in
// hundredths of a second, placed at 0, 0 on a screen as wide and as high as the largest frame.
// No frames is ErrNoFrames; every frame is checked (a null one is ErrNoImage) before the file
// is created.
bool writeGifAnimation(const char *fileName, std::span<const DibHandle *const> frames, std::uint16_t delay);

} // namespace tessel
