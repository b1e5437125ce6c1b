#include "core/error.h"
#include "filters/filters.h"
#include "filters/for_each_color.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

// Whole 24-bit runs in one loop the compiler can widen: built for three instruction sets and
// chosen on first use.
TESSEL_LOOP_BODY void grayLoop(std::uint8_t *__restrict p, std::size_t pixels, std::uint32_t a) {
    const std::uint32_t keep = 255 - a;
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        std::uint32_t b = p[0], g = p[1], r = p[2];
        std::uint32_t grey = a * ((306u * r + 601u * g + 117u * b + 512u) >> 10) + 127;
        p[0] = std::uint8_t((keep * b + grey) / 255);
        p[1] = std::uint8_t((keep * g + grey) / 255);
        p[2] = std::uint8_t((keep * r + grey) / 255);
    }
}

struct GrayOp {
    std::uint32_t a; // strength 0 ... 255
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        std::uint32_t y = (306u * r + 601u * g + 117u * b + 512u) >> 10;
        std::uint32_t grey = a * y + 127;
        r = std::uint8_t(((255 - a) * r + grey) / 255);
        g = std::uint8_t(((255 - a) * g + grey) / 255);
        b = std::uint8_t(((255 - a) * b + grey) / 255);
        return true;
    }
    void row24(std::uint8_t *p, std::size_t pixels) const {
        if (a) WideLoop<grayLoop>::run(p, pixels, a);
    }
};

} // namespace

bool grayDib(DibHandle *dib, std::int32_t strength) {
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    std::uint32_t a = strength <= 0 ? 0 : strength >= 255 ? 255 : std::uint32_t(strength);
    forEachColor(dib, GrayOp{a});
    return true;
}

} // namespace tessel
