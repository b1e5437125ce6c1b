// Turn by any angle: the result is just large enough for the turned picture, every pixel is
// sampled bilinearly in 13-bit fixed point, and the background stands in outside the source.
// Results are defined in double precision, so this file is built without contraction into
// fused multiply-adds (see CMakeLists.txt).
#include <cmath>
#include <cstring>

#include "convert/to24bit.h"
#include "geometry/geometry.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

constexpr std::int32_t FullTurn = 360000;
constexpr double PerMilliDegree = 1.0 / 180000.0;
constexpr double Pi10 = 3.1415926536; // the ten-decimal value the results are defined with
constexpr std::int32_t One = 8192;   // 13 fraction bits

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

// floor(v / 8192) and the fraction left.
void split(std::int32_t v, std::int32_t *whole, std::int32_t *fraction) {
    *whole = v >> 13; // arithmetic shift floors
    *fraction = v - *whole * One;
}

void sample(const Sampler &s, std::int32_t x, std::int32_t y, std::uint8_t *out) {
    double X = (s.x0 + x * s.co) - y * s.si;
    double Y = (x * s.si + y * s.co) + s.y0;
    auto fx = std::int32_t(std::trunc(X * One + s.rx)), fy = std::int32_t(std::trunc(Y * One + s.ry));
    std::int32_t gx, gy;
    split(fx, &gx, &fx);
    split(fy, &gy, &fy);
    if (gx < -1 || gx >= s.w || gy < -1 || gy >= s.h) {
        std::memcpy(out, s.background, 3);
        return;
    }
    const std::uint8_t *n00 = neighbour(s, gx, gy), *n10 = neighbour(s, gx + 1, gy);
    const std::uint8_t *n01 = neighbour(s, gx, gy + 1), *n11 = neighbour(s, gx + 1, gy + 1);
    for (int c = 0; c < 3; ++c) {
        std::int32_t top = (n10[c] * fx + n00[c] * (One - fx) + 4096) >> 13;
        std::int32_t bottom = (n11[c] * fx + n01[c] * (One - fx) + 4096) >> 13;
        out[c] = std::uint8_t((bottom * fy + top * (One - fy) + 4096) >> 13);
    }
}

// Source positions are 32-bit fixed point with 13 fraction bits; an image whose positions
// could leave that range (sides in the hundreds of thousands) is refused as too large.
bool inFixedRange(double v) { return v < 200000.0; }

void turnPixels(const Sampler &s, DibHandle *result) {
    const BitmapInfoHeader &r = dibHeader(result);
    for (std::int32_t y = 0; y < r.biHeight; ++y) {
        std::uint8_t *row = dibRow(result, y);
        for (std::int32_t x = 0; x < r.biWidth; ++x) sample(s, x, y, row + 3 * std::size_t(x));
    }
}

std::int32_t turnedSide(double a, double b) {
    double v = std::trunc(a + b + 0.5);
    if (!(v >= 1)) return 1;
    return v > INT32_MAX ? INT32_MAX : std::int32_t(v);
}

} // namespace

bool turnDibByAngle(DibHandle *dib, std::int32_t milliDegrees, std::int32_t background) {
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    std::int32_t a = reduceAngle(milliDegrees);
    if (a == 0) return convertTo24Bit(dib);
    const BitmapInfoHeader before = dibHeader(dib);
    double theta = a * PerMilliDegree * Pi10, co = std::cos(theta), si = std::sin(theta);
    double W = before.biWidth, H = before.biHeight;
    std::int32_t nw = turnedSide(W * std::fabs(co), H * std::fabs(si));
    std::int32_t nh = turnedSide(W * std::fabs(si), H * std::fabs(co));
    double cxn = (nw - 1) * 0.5, cyn = (nh - 1) * 0.5, cxs = (W - 1) * 0.5, cys = (H - 1) * 0.5;
    double x0 = cxs - cxn * co + cyn * si, y0 = cys - cyn * co - cxn * si;
    if (!inFixedRange(W + H + double(nw) + nh)) {
        setError(ErrOutOfMemory);
        return false;
    }
    DibPtr result = blank24Like(before, nw, nh);
    if (!result || !convertTo24Bit(dib)) return false;
    auto bg = std::uint32_t(background);
    Sampler s{dib, before.biWidth, before.biHeight, dibStride(dib), co, si, x0, y0, x0 >= 0 ? 0.5 : -0.5,
              y0 >= 0 ? 0.5 : -0.5, {std::uint8_t(bg), std::uint8_t(bg >> 8), std::uint8_t(bg >> 16)}};
    turnPixels(s, result.get());
    adoptDib(dib, std::move(result));
    return true;
}

} // namespace tessel
