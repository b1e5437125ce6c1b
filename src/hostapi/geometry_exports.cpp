// Geometry: resize, quarter turns, turn by angle, paste.
#include <algorithm>

#include "geometry/geometry.h"
#include "hostapi/export.h"
#include "hostapi/script_records.h"

using namespace tessel;

namespace {

using Int = IntArg<>;

// A colour (0x00RRGGBB, default black) as the pixel it stands for.
struct ColourArg {
    using Value = BgrPixel;
    static Value read(ArgReader &r) { return pixelFromScript(fetchIntOr(r.call, 0)); }
};

// The script's mode number (anything unknown copies) and the parameter as its mode reads it: a
// percentage, a 0x00RRGGBB colour, a width or a mask handle (0 for none); false with the error
// set for an unknown mask handle.
bool adjustPaste(std::int32_t mode, std::int32_t param, PasteRequest *r) {
    r->mode = mode >= PasteCopy && mode <= PasteAlphaMask ? PasteMode(mode) : PasteCopy;
    switch (r->mode) {
    case PasteBlend: r->blendPercent = std::clamp(param, 0, 100); break;
    case PasteColourKey: r->colourKey = pixelFromScript(param); break;
    case PasteEdgeFade: r->fadeWidth = std::max(param, 0); break;
    case PasteAlphaMask:
        if (param != 0 && !(r->mask = lookupHandle(param))) return fail(ErrNoImage);
        break;
    case PasteCopy: break;
    }
    return true;
}

} // namespace

TS_EXPORT_FUNCTION(ts_ResizeDIB) { return callExport<resizeDib, ImageArg, IntArg<>, IntArg<>>(call); }
TS_EXPORT_FUNCTION(ts_TurnDIB) { return callExport<turnDib, ImageArg, IntArg<>>(call); }
TS_EXPORT_FUNCTION(ts_TurnDIBex) { return callExport<turnDibByAngle, ImageArg, IntArg<>, ColourArg>(call); }

TS_EXPORT_FUNCTION(ts_PasteDIB) {
    auto [e, destination, x, y, width, height, source, sourceX, sourceY, mode, param] =
        readArgs<ImageArg, Int, Int, Int, Int, ImageArg, Int, Int, Int, Int>(call);
    if (e) return e;
    PasteRequest r{x, y, width, height, sourceX, sourceY, PasteCopy, 0, {}, 0, nullptr};
    return exportResult(adjustPaste(mode, param, &r) && pasteDib(destination, source, r));
}
