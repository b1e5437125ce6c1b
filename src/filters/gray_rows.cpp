// The portable grey kernel: one loop the compiler can widen, built for the instruction sets
// WideLoop knows and chosen on first use.
#include "filters/gray_rows.h"

#include "simd/cpu.h"

namespace tessel {
namespace {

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

} // namespace

void grayRowsPortable(std::uint8_t *p, std::size_t pixels, std::uint32_t a) { WideLoop<grayLoop>::run(p, pixels, a); }

} // namespace tessel
