#include "filters/tone_table.h"

#include "filters/for_each_color.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

struct ToneOp {
    const ToneTable *t;
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        r = t->red[r];
        g = t->green[g];
        b = t->blue[b];
        return true;
    }
    // Four pixels (twelve bytes) per step keep the loads independent of one another.
    void row24(std::uint8_t *p, std::int32_t width) const {
        const std::uint8_t *B = t->blue, *G = t->green, *R = t->red;
        std::int32_t x = 0;
        for (; x + 4 <= width; x += 4, p += 12) {
            std::uint8_t b0 = B[p[0]], g0 = G[p[1]], r0 = R[p[2]], b1 = B[p[3]], g1 = G[p[4]], r1 = R[p[5]];
            std::uint8_t b2 = B[p[6]], g2 = G[p[7]], r2 = R[p[8]], b3 = B[p[9]], g3 = G[p[10]], r3 = R[p[11]];
            p[0] = b0, p[1] = g0, p[2] = r0, p[3] = b1, p[4] = g1, p[5] = r1;
            p[6] = b2, p[7] = g2, p[8] = r2, p[9] = b3, p[10] = g3, p[11] = r3;
        }
        for (; x < width; ++x, p += 3) p[0] = B[p[0]], p[1] = G[p[1]], p[2] = R[p[2]];
    }
};

} // namespace

void buildToneTable(ToneTable *table, ChannelBuilder build, std::int32_t red, std::int32_t green, std::int32_t blue) {
    build(table->red, red);
    build(table->green, green);
    build(table->blue, blue);
}

bool applyToneTable(DibHandle *dib, const ToneTable *table) {
    if (!table) {
        setError(ErrNoArgument);
        return false;
    }
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    forEachColor(dib, ToneOp{table});
    return true;
}

} // namespace tessel
