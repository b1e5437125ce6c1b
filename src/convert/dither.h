// Error diffusion shared by the 16-bit and the 8-bit converters: the choice (dither_choice.h), the
// three kernels and the engine that runs one or two passes over an image.
//
// The engine knows nothing of pixel formats. A format step supplies them:
//   void row(std::int32_t y)                       the memory row about to be processed
//   Bgr start(std::int32_t column)                 the colour a pixel starts as
//   Bgr quantise(std::int32_t column, Bgr u, bool write)
//                                                  the quantised colour q of an adjusted colour u
//                                                  (the error is u - q); with write, the value
//                                                  for u also goes into the destination
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/dither_choice.h"
#include "core/alloc.h"

namespace tessel {

struct Bgr {
    int b, g, r;
};

// One error-row entry: the errors of one pixel.
struct ErrorEntry {
    std::int16_t b, g, r;
};

// The weights of a kernel over the pixels processed before the current one (positions in
// processing order), and the error rows it keeps: rows of width + extraEntries entries, each
// earlier row preceded by leadEntries zero entries that stand for the columns left of the row.
struct KernelShape {
    int current[2];  // previous pixel, the one before
    int previous[5]; // previous row, columns -2 .. +2
    int before[5];   // the row before that, columns -2 .. +2
    int half, divisor;
    int rows, extraEntries, leadEntries;
};
inline constexpr KernelShape kernelShapes[3] = {
    {{3, 0}, {0, 0, 3, 2, 0}, {0, 0, 0, 0, 0}, 4, 8, 1, 2, 0},
    {{7, 0}, {0, 1, 5, 3, 0}, {0, 0, 0, 0, 0}, 8, 16, 1, 3, 0},  // Floyd-Steinberg
    {{7, 5}, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}, 24, 48, 3, 2, 2}, // Jarvis-Judice-Ninke
};

// The buffers of one run: error rows (zeroed) and, for two-pass modes, the pass buffer.
struct Diffusion {
    DitherChoice choice{};
    std::int32_t width = 0, height = 0;
    Array<ErrorEntry> errors;
    Array<std::uint8_t> passBytes;  // BlendAfterClamp: blue, green, red per pixel
    Array<std::int16_t> passValues; // BlendBeforeClamp: blue, green, red per pixel
};
// Allocates the buffers for a kernel and mode over an image of width x height. False with
// ErrOutOfMemory.
bool prepareDiffusion(DitherChoice choice, std::int32_t width, std::int32_t height, Diffusion *out);

} // namespace tessel

#include "convert/dither_engine.h"
