#include "filters/filters.h"
#include "filters/for_each_color.h"
#include "hostapi/error_state.h"

namespace tessel {
namespace {

struct ReplaceOp {
    unsigned from[3]; // red, green, blue selectors
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        const std::uint8_t old[3] = {r, g, b};
        r = old[from[0]];
        g = old[from[1]];
        b = old[from[2]];
        return true;
    }
};

} // namespace

bool replaceChannels(DibHandle *dib, unsigned redFrom, unsigned greenFrom, unsigned blueFrom) {
    if (!dib) {
        setError(ErrNoImage);
        return false;
    }
    forEachColor(dib, ReplaceOp{{redFrom % 3, greenFrom % 3, blueFrom % 3}});
    return true;
}

} // namespace tessel
