#include "core/error.h"
#include "filters/filters.h"
#include "filters/for_each_color.h"
#include "simd/cpu.h"

namespace tessel {
namespace {

// pick[n][o] is 0xFF when new channel n takes old channel o (0 red, 1 green, 2 blue): masks
// instead of indexing let the compiler widen the loop over whole 24-bit runs.
struct ChannelPick {
    std::uint8_t pick[3][3];
};

// Built for three instruction sets, the widest usable one chosen on first use.
TESSEL_LOOP_BODY void replaceLoop(std::uint8_t *__restrict p, std::size_t pixels, ChannelPick c) {
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        std::uint8_t b = p[0], g = p[1], r = p[2];
        p[2] = std::uint8_t((r & c.pick[0][0]) | (g & c.pick[0][1]) | (b & c.pick[0][2]));
        p[1] = std::uint8_t((r & c.pick[1][0]) | (g & c.pick[1][1]) | (b & c.pick[1][2]));
        p[0] = std::uint8_t((r & c.pick[2][0]) | (g & c.pick[2][1]) | (b & c.pick[2][2]));
    }
}

struct ReplaceOp {
    unsigned from[3]; // red, green, blue selectors
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        const std::uint8_t old[3] = {r, g, b};
        r = old[from[0]];
        g = old[from[1]];
        b = old[from[2]];
        return true;
    }
    void row24(std::uint8_t *p, std::size_t pixels) const {
        if (from[0] == 0 && from[1] == 1 && from[2] == 2) return;
        ChannelPick c{};
        for (int n = 0; n < 3; ++n) c.pick[n][from[n]] = 0xFF;
        WideLoop<replaceLoop>::run(p, pixels, c);
    }
};

} // namespace

bool replaceChannels(DibHandle *dib, unsigned redFrom, unsigned greenFrom, unsigned blueFrom) {
    if (!dib) return fail(ErrNoImage);
    forEachColor(dib, ReplaceOp{{redFrom % 3, greenFrom % 3, blueFrom % 3}});
    return true;
}

} // namespace tessel
