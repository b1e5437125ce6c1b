// The portable repaint kernel: a pixel is looked up only when its green and blue appear
// together in some source.
#include "filters/repaint_rows.h"

namespace tessel {

void repaintRowsPortable(const RepaintOp &op, std::uint8_t *p, std::size_t pixels) {
    for (std::size_t x = 0; x < pixels; ++x, p += 3)
        if (op.mayMatch(p)) op(p[2], p[1], p[0]);
}

} // namespace tessel
