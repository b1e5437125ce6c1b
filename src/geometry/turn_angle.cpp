// Turn by any angle: the result is just large enough for the turned picture, every pixel is
// sampled bilinearly in 13-bit fixed point (the kernels of geometry/turn_rows.h), and the
// background stands in outside the source.
// Results are defined in double precision, so this file is built without contraction into
// fused multiply-adds (see CMakeLists.txt).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/to24bit.h"
#include "core/error.h"
#include "geometry/geometry.h"
#include "geometry/turn_rows.h"

namespace tessel {
namespace {

constexpr std::int32_t FullTurn = 360000;
constexpr double PerMilliDegree = 1.0 / 180000.0;
constexpr double Pi10 = 3.1415926536; // the ten-decimal value the results are defined with

std::int32_t reduceAngle(std::int32_t a) {
    if (a >= FullTurn) return a % FullTurn;
    if (a < 0) {
        std::uint32_t turns = 1 + (std::uint32_t(-1 - std::int64_t(a))) / FullTurn;
        return std::int32_t(std::int64_t(a) + std::int64_t(FullTurn) * turns);
    }
    return a;
}

// The sampling of one call: the source, the start position and the steps.
struct Sampler {
    TurnSource source;
    double co, si, x0, y0, rx, ry;
};

// A turned row walks the source diagonally, a new source row (and page) for nearly every
// pixel; square tiles of the output keep the source lines they read in the caches.
constexpr std::int32_t Tile = 32;

// The fixed-point source positions of count pixels of output row y from column first. Each is
// the double-precision value of the turn's formula for that pixel, in the same order of
// operations, truncated: hoisting the row's terms changes no result, and the loop is plain
// enough for the compiler to widen.
TESSEL_LOOP_BODY void rowPositions(const Sampler &s, std::int32_t y, std::int32_t first, std::int32_t count,
                                   std::int32_t *fx, std::int32_t *fy) {
    const double ysi = y * s.si, yco = y * s.co;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t x = first + i;
        double X = (s.x0 + x * s.co) - ysi;
        double Y = (x * s.si + yco) + s.y0;
        fx[i] = std::int32_t(X * TurnOne + s.rx);
        fy[i] = std::int32_t(Y * TurnOne + s.ry);
    }
}

// The positions of rows of a tile (Tile apart in fx and fy), built for the widest instruction
// set: each element's operations are the same at any width, and so are its results.
TESSEL_LOOP_BODY void tilePositions(const Sampler *s, std::int32_t top, std::int32_t left, std::int32_t rows,
                                    std::int32_t count, std::int32_t *fx, std::int32_t *fy) {
    for (std::int32_t y = 0; y < rows; ++y) rowPositions(*s, top + y, left, count, fx + y * Tile, fy + y * Tile);
}

// Source positions are 32-bit fixed point with 13 fraction bits; an image whose positions
// could leave that range (sides in the hundreds of thousands) is refused as too large.
bool inFixedRange(double v) { return v < 200000.0; }

// Where a rectangle of the output samples the source, as a whole.
enum class TileCover { Outside, Inside, Mixed };

// Every position is monotone in x along a row and in y down a column (each step of the formula
// rounds monotonically, and the terms' signs do not change across the image), so over a
// rectangle the whole parts of fx and of fy take their extremes at its corners: the corners'
// own positions tell whether every pixel has all four neighbours inside, or none.
TileCover tileCover(const Sampler &s, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    std::int32_t fx[4], fy[4];
    rowPositions(s, top, left, 1, fx, fy);
    rowPositions(s, top, right, 1, fx + 1, fy + 1);
    rowPositions(s, bottom, left, 1, fx + 2, fy + 2);
    rowPositions(s, bottom, right, 1, fx + 3, fy + 3);
    const std::int32_t gx0 = *std::min_element(fx, fx + 4) >> 13, gx1 = *std::max_element(fx, fx + 4) >> 13;
    const std::int32_t gy0 = *std::min_element(fy, fy + 4) >> 13, gy1 = *std::max_element(fy, fy + 4) >> 13;
    const TurnSource &t = s.source;
    if (gx1 < -1 || gx0 >= t.width || gy1 < -1 || gy0 >= t.height) return TileCover::Outside;
    if (turnInside(t, gx0, gy0) && turnInside(t, gx1, gy1)) return TileCover::Inside;
    return TileCover::Mixed;
}

// count background pixels at out.
void fillBackground(const TurnSource &s, std::uint8_t *out, std::int32_t count) {
    const std::uint8_t *b = s.background;
    if (b[0] == b[1] && b[1] == b[2]) {
        std::memset(out, b[0], 3 * std::size_t(count));
        return;
    }
    for (std::int32_t i = 0; i < count; ++i, out += 3) std::memcpy(out, b, 3);
}

bool blackBackground(const TurnSource &s) { return (s.background[0] | s.background[1] | s.background[2]) == 0; }

// Asks for the source lines a row of positions inside will read, a few rows before the kernel
// reads them: the lines of the bottom neighbours only, as the top neighbours' lines are mostly
// those of the pixel before or of the row above.
void prefetchRow(const TurnSource &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        __builtin_prefetch(s.bits + s.stride * std::size_t((fy[i] >> 13) + 1) + 3 * std::size_t(fx[i] >> 13));
}

// How many rows ahead of the kernel prefetchRow asks (8 measured alike, 2 slower).
constexpr std::int32_t Ahead = 4;

// The result comes zeroed (blank24Like), so on black the pixels outside the source are written
// already, and the pages that hold only such pixels are never touched at all.
void turnPixels(const Sampler &s, DibHandle *result) {
    const BitmapInfoHeader &r = dibHeader(result);
    const TurnRowKernel turnRow = chosenKernel<TurnRowKernels>();
    const bool outsideWritten = blackBackground(s.source);
    std::int32_t fx[Tile][Tile], fy[Tile][Tile];
    for (std::int32_t top = 0; top < r.biHeight; top += Tile)
        for (std::int32_t left = 0; left < r.biWidth; left += Tile) {
            const std::int32_t count = std::min(Tile, r.biWidth - left), rows = std::min(Tile, r.biHeight - top);
            const TileCover cover = tileCover(s, left, top, left + count - 1, top + rows - 1);
            if (cover == TileCover::Outside) {
                if (!outsideWritten)
                    for (std::int32_t y = 0; y < rows; ++y)
                        fillBackground(s.source, dibRow(result, top + y) + 3 * std::size_t(left), count);
                continue;
            }
            WideLoop<tilePositions>::run(&s, top, left, rows, count, &fx[0][0], &fy[0][0]);
            for (std::int32_t y = 0; y < rows; ++y) {
                if (cover == TileCover::Inside && y + Ahead < rows)
                    prefetchRow(s.source, fx[y + Ahead], fy[y + Ahead], count);
                turnRow(s.source, fx[y], fy[y], count, dibRow(result, top + y) + 3 * std::size_t(left));
            }
        }
}

std::int32_t turnedSide(double a, double b) {
    double v = std::trunc(a + b + 0.5);
    if (!(v >= 1)) return 1;
    return v > INT32_MAX ? INT32_MAX : std::int32_t(v);
}

} // namespace

bool turnDibByAngle(DibHandle *dib, std::int32_t milliDegrees, BgrPixel background) {
    if (!dib) return fail(ErrNoImage);
    std::int32_t a = reduceAngle(milliDegrees);
    if (a == 0) return convertTo24Bit(dib);
    const BitmapInfoHeader before = dibHeader(dib);
    double theta = a * PerMilliDegree * Pi10, co = std::cos(theta), si = std::sin(theta);
    double W = before.biWidth, H = before.biHeight;
    std::int32_t nw = turnedSide(W * std::fabs(co), H * std::fabs(si));
    std::int32_t nh = turnedSide(W * std::fabs(si), H * std::fabs(co));
    double cxn = (nw - 1) * 0.5, cyn = (nh - 1) * 0.5, cxs = (W - 1) * 0.5, cys = (H - 1) * 0.5;
    double x0 = cxs - cxn * co + cyn * si, y0 = cys - cyn * co - cxn * si;
    if (!inFixedRange(W + H + double(nw) + nh)) return fail(ErrOutOfMemory);
    DibPtr result = blank24Like(before, nw, nh);
    if (!result || !convertTo24Bit(dib)) return false;
    const TurnSource source{dib->bits,
                            before.biWidth,
                            before.biHeight,
                            dibStride(dib),
                            {background.blue, background.green, background.red}};
    const Sampler s{source, co, si, x0, y0, x0 >= 0 ? 0.5 : -0.5, y0 >= 0 ? 0.5 : -0.5};
    turnPixels(s, result.get());
    adoptDib(dib, std::move(result));
    return true;
}

} // namespace tessel
