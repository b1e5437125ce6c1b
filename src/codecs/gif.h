// GIF files: the reader of the first image, and the record that describes what a GIF says
// about its image (transparency, background, logical screen, position, interlacing). The same
// record is the writer's options, so a script can read a file's record and write it back.
#pragma once

#include <cstdint>
#include <span>

#include "core/dib.h"
#include "tessel/options.h"

namespace tessel {

// flags holds GifFlag bits. Colours are 0x00RRGGBB (red in bits 16-23) unless the matching
// index flag is set.
struct GifInfo {
    std::uint32_t flags = 0;
    std::int32_t transparent = 0;
    std::int32_t background = 0;
    std::uint16_t screenWidth = 0;
    std::uint16_t screenHeight = 0;
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::int32_t dictionarySize = 0;
    std::int32_t minColourBits = 0;
};

// Reads the first image of a GIF file into a new 1-, 4- or 8-bit palette DIB at the image's own
// size. info may be null (the background and transparent colour are then taken as indices);
// when given, its flags (GifBackgroundIndex, GifTransparentIndex, GifMinColourBits) and
// minColourBits are requests, and on success the whole record is replaced by what the file
// says. On failure the error word is set, null is returned and info is untouched.
DibPtr readGif(const char *fileName, GifInfo *info);

// Writes one image as a GIF file: "GIF89a" with a graphic control extension when info asks
// for a transparent colour, else "GIF87a"; a global colour table, no local one. The image is
// copied and reduced to 8 bits first; the caller's image never changes. False with the error
// word set on failure (a file already created stays, partly written).
bool writeGif(const char *fileName, const DibHandle *dib, const GifInfo &info);

// Writes a looping animation of the frames, each with its own colour table and the same delay in
// hundredths of a second, placed at 0, 0 on a screen as wide and as high as the largest frame.
// No frames is ErrNoFrames; every frame is checked (a null one is ErrNoImage) before the file
// is created.
bool writeGifAnimation(const char *fileName, std::span<const DibHandle *const> frames, std::uint16_t delay);

} // namespace tessel
