// Turn by any angle: the result is just large enough for the turned picture, every pixel is
// sampled bilinearly in 13-bit fixed point, and the background stands in outside the source.
// Results are defined in double precision, so this file is built without contraction into
// fused multiply-adds (see CMakeLists.txt).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "convert/to24bit.h"
#include "core/error.h"
#include "geometry/geometry.h"

namespace tessel {
namespace {

constexpr std::int32_t FullTurn = 360000;
constexpr double PerMilliDegree = 1.0 / 180000.0;
constexpr double Pi10 = 3.1415926536; // the ten-decimal value the results are defined with
constexpr std::int32_t One = 8192;    // 13 fraction bits

std::int32_t reduceAngle(std::int32_t a) {
    if (a >= FullTurn) return a % FullTurn;
    if (a < 0) {
        std::uint32_t turns = 1 + (std::uint32_t(-1 - std::int64_t(a))) / FullTurn;
        return std::int32_t(std::int64_t(a) + std::int64_t(FullTurn) * turns);
    }
    return a;
}

// The sampling of one call: the source, its size, the start position and the steps.
struct Sampler {
    const DibHandle *src;
    std::int32_t w, h;
    std::size_t stride;
    double co, si, x0, y0, rx, ry;
    std::uint8_t background[3]; // blue, green, red
};

const std::uint8_t *neighbour(const Sampler &s, std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= s.w || y < 0 || y >= s.h) return s.background;
    return s.src->bits + s.stride * std::size_t(y) + 3 * std::size_t(x);
}

// The bilinear blend of four neighbours at fractions fx, fy (0..8191), rounded per step.
inline void blend(const std::uint8_t *n00, const std::uint8_t *n10, const std::uint8_t *n01, const std::uint8_t *n11,
                  std::int32_t fx, std::int32_t fy, std::uint8_t *out) {
    for (int c = 0; c < 3; ++c) {
        std::int32_t top = (n10[c] * fx + n00[c] * (One - fx) + 4096) >> 13;
        std::int32_t bottom = (n11[c] * fx + n01[c] * (One - fx) + 4096) >> 13;
        out[c] = std::uint8_t((bottom * fy + top * (One - fy) + 4096) >> 13);
    }
}

// A position on the source's border, some neighbours inside and some out: the background
// stands in for those outside.
void sampleAtEdge(const Sampler &s, std::int32_t gx, std::int32_t gy, std::int32_t fx, std::int32_t fy,
                  std::uint8_t *out) {
    blend(neighbour(s, gx, gy), neighbour(s, gx + 1, gy), neighbour(s, gx, gy + 1), neighbour(s, gx + 1, gy + 1), fx,
          fy, out);
}

// The fixed-point source positions of count pixels of output row y from column first. Each is
// the double-precision value of the turn's formula for that pixel, in the same order of
// operations, truncated: hoisting the row's terms changes no result, and the loop is plain
// enough for the compiler to widen.
void rowPositions(const Sampler &s, std::int32_t y, std::int32_t first, std::int32_t count, std::int32_t *fx,
                  std::int32_t *fy) {
    const double ysi = y * s.si, yco = y * s.co;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t x = first + i;
        double X = (s.x0 + x * s.co) - ysi;
        double Y = (x * s.si + yco) + s.y0;
        fx[i] = std::int32_t(X * One + s.rx);
        fy[i] = std::int32_t(Y * One + s.ry);
    }
}

// A run of output pixels; most positions have all four neighbours inside and read them directly.
void turnRow(const Sampler &s, const std::int32_t *fx, const std::int32_t *fy, std::int32_t width, std::uint8_t *out) {
    const auto innerW = std::uint32_t(s.w - 1), innerH = std::uint32_t(s.h - 1);
    for (std::int32_t x = 0; x < width; ++x, out += 3) {
        std::int32_t gx = fx[x] >> 13, gy = fy[x] >> 13; // arithmetic shifts floor
        std::int32_t px = fx[x] & (One - 1), py = fy[x] & (One - 1);
        if (std::uint32_t(gx) < innerW && std::uint32_t(gy) < innerH) {
            const std::uint8_t *p = s.src->bits + s.stride * std::size_t(gy) + 3 * std::size_t(gx);
            blend(p, p + 3, p + s.stride, p + s.stride + 3, px, py, out);
        } else if (gx < -1 || gx >= s.w || gy < -1 || gy >= s.h) {
            std::memcpy(out, s.background, 3); // no neighbour inside
        } else {
            sampleAtEdge(s, gx, gy, px, py, out);
        }
    }
}

// Source positions are 32-bit fixed point with 13 fraction bits; an image whose positions
// could leave that range (sides in the hundreds of thousands) is refused as too large.
bool inFixedRange(double v) { return v < 200000.0; }

// A turned row walks the source diagonally, a new source row (and page) for nearly every
// pixel; square tiles of the output keep the source lines they read in the caches.
constexpr std::int32_t Tile = 32;

void turnPixels(const Sampler &s, DibHandle *result) {
    const BitmapInfoHeader &r = dibHeader(result);
    std::int32_t fx[Tile], fy[Tile];
    for (std::int32_t top = 0; top < r.biHeight; top += Tile)
        for (std::int32_t left = 0; left < r.biWidth; left += Tile) {
            const std::int32_t count = std::min(Tile, r.biWidth - left), bottom = std::min(top + Tile, r.biHeight);
            for (std::int32_t y = top; y < bottom; ++y) {
                rowPositions(s, y, left, count, fx, fy);
                turnRow(s, fx, fy, count, dibRow(result, y) + 3 * std::size_t(left));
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
    Sampler s{dib,
              before.biWidth,
              before.biHeight,
              dibStride(dib),
              co,
              si,
              x0,
              y0,
              x0 >= 0 ? 0.5 : -0.5,
              y0 >= 0 ? 0.5 : -0.5,
              {background.blue, background.green, background.red}};
    turnPixels(s, result.get());
    adoptDib(dib, std::move(result));
    return true;
}

} // namespace tessel
