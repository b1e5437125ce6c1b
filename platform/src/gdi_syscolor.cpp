// The classic system colours, for brushes given as a colour index + 1.
#include "gdi_object.h"

namespace tessel::platform {

// Looks up index in a fixed table of 31 COLORREF values and returns black for any index outside 0
// to 30, so a bad index never reads past the table.
COLORREF sysColor(int index) {
    static const COLORREF colors[31] = {RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
                                        RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
                                        RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
                                        RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
                                        RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
                                        RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
                                        RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
                                        RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216)};
    // A negative index or one of 31 or more falls back to RGB(0, 0, 0); for example, sysColor(-1)
    // and sysColor(31) both give black.
    return index >= 0 && index < 31 ? colors[index] : RGB(0, 0, 0);
}

} // namespace tessel::platform
