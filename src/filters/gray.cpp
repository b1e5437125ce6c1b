#include "core/error.h"
#include "filters/filters.h"
#include "filters/for_each_color.h"
#include "filters/gray_rows.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

struct GrayOp {
    std::uint32_t a; // strength 0 ... 255
    GrayRowKernel kernel;
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        std::uint32_t y = (306u * r + 601u * g + 117u * b + 512u) >> 10;
        std::uint32_t grey = a * y + 127;
        r = std::uint8_t(((255 - a) * r + grey) / 255);
        g = std::uint8_t(((255 - a) * g + grey) / 255);
        b = std::uint8_t(((255 - a) * b + grey) / 255);
        return true;
    }
    void row24(std::uint8_t *p, std::size_t pixels) const {
        if (a) kernel(p, pixels, a);
    }
};

} // namespace

bool grayDib(DibHandle *dib, std::int32_t strength) {
    if (!dib) return fail(ErrNoImage);
    std::uint32_t a = strength <= 0 ? 0 : strength >= 255 ? 255 : std::uint32_t(strength);
    forEachColor(dib, GrayOp{a, chosenKernel<GrayRowKernels>()});
    return true;
}

} // namespace tessel
