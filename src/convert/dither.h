// Error diffusion shared by the 16-bit and the 8-bit converters: the choice (dither_choice.h), the
// three kernels and the engine that runs one or two passes over an image.
//
// The engine knows nothing of pixel formats. A format step supplies them:
//   Cursor cursor(std::int32_t y)                  what the step needs to work on memory row y
//   Bgr start(const Cursor &, std::int32_t column) the colour a pixel starts as
//   Bgr quantise(Cursor &, std::int32_t column, Bgr u, bool write)
//                                                  the quantised colour q of an adjusted colour u
//                                                  (the error is u - q); with write, the value
//                                                  for u also goes into the destination
// Single-pass Floyd-Steinberg (dither_wavefront.h) works on a pixel's three channels as one
// packed word (PackedTables below) and runs several rows at once, so pixels are not quantised
// in memory order. For it a step also supplies
//   const PackedTables &packedTables() const
//   std::uint64_t packedStart(const Cursor &, std::int32_t column)
//                                                  the start colour, b | g << 16 | r << 32
//   std::uint64_t quantisePacked(Cursor &, std::int32_t column, std::uint64_t word)
//                                                  writes the value for the word (the sum of its
//                                                  channels' table entries) and returns what
//                                                  to take from the word's channel fields to
//                                                  leave the biased error
// and a step whose answer depends on the order (one that remembers what it found) supplies
//   void beginRows()                               a group of rows is about to start
//   bool endRows()                                 the group ended: false when the order changed
//                                                  an answer, and the engine runs the group's
//                                                  rows again one after another
//   bool groupRefused() const                      whether endRows will say false (the engine
//                                                  then stops the group early)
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

// A pixel's three channels in one word: blue in bits 0-15, green 16-31, red 32-47, so one
// addition or multiplication by a small weight serves all three. Errors (-255..255) are stored
// biased by 256: a weighted sum of 16 of them stays within 0..8176, and no field borrows from
// the next. Bits 48-63 are the step's own (a table entry's payload).
namespace packed {
constexpr std::uint64_t Ones = 1 | std::uint64_t(1) << 16 | std::uint64_t(1) << 32;
constexpr std::uint64_t Bias = 256;
constexpr std::uint64_t NoError = Bias * Ones;
constexpr std::uint64_t Channels = 0xFFFF * Ones;
constexpr int Span = 768; // adjusted channel values -256 .. 511, biased
constexpr std::uint64_t field(int channel, std::uint64_t value) { return value << (16 * channel); }
constexpr int channelOf(std::uint64_t word, int channel) { return int(word >> (16 * channel) & 0xFFFF); }
} // namespace packed

// Per channel and biased adjusted value u + 256: the channel's part of a pixel's word.
struct PackedTables {
    std::uint64_t entry[3][packed::Span];
};
// Fills the tables with f(channel, u clamped to 0..255).
template <typename F> void fillPackedTables(PackedTables &t, F f) {
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < packed::Span; ++i) {
            const int u = i - int(packed::Bias);
            t.entry[c][i] = f(c, u < 0 ? 0 : u > 255 ? 255 : u);
        }
}

// The buffers of one run: error rows (zeroed) and, for two-pass modes, the pass buffer.
// Single-pass Floyd-Steinberg keeps packed error rows instead, one per row in flight.
struct Diffusion {
    DitherChoice choice{};
    std::int32_t width = 0, height = 0;
    Array<ErrorEntry> errors;
    Array<std::uint64_t> packedErrors; // all packed::NoError at first
    Array<std::uint8_t> passBytes;     // BlendAfterClamp: blue, green, red per pixel
    Array<std::int16_t> passValues;    // BlendBeforeClamp: blue, green, red per pixel
};
// Single-pass Floyd-Steinberg: rows processed together, and how many columns each row runs
// behind the one above it (at least 2: a pixel needs the row above up to one column right).
constexpr int WavefrontRows = 4;
constexpr int WavefrontLag = 2;
constexpr bool runsAsWavefront(DitherChoice c) { return c.kernel == 2 && c.mode == SinglePass; }

// One PackedTables block (not zeroed); null with ErrOutOfMemory.
Array<PackedTables> allocPackedTables();
// For a run on packed words, a step's tables: made by step.fillTables into *owner and lent to
// step.tables. Nothing for other runs. False with ErrOutOfMemory.
template <typename Step> bool attachPackedTables(DitherChoice choice, Step &step, Array<PackedTables> *owner) {
    if (!runsAsWavefront(choice)) return true;
    *owner = allocPackedTables();
    if (!*owner) return false;
    step.fillTables((*owner)[0]);
    step.tables = owner->get();
    return true;
}

// Allocates the buffers for a kernel and mode over an image of width x height. False with
// ErrOutOfMemory.
bool prepareDiffusion(DitherChoice choice, std::int32_t width, std::int32_t height, Diffusion *out);

} // namespace tessel

#include "convert/dither_engine.h"
