// Device contexts: capture from and drawing onto the host's screens.
#include "gdi/capture.h"
#include "gdi/draw.h"
#include "hostapi/export.h"
#include "tessel/host_screen.h"

using namespace tessel;

namespace {

// The screen id (default: the current screen), looked up at once.
struct ScreenArg {
    using Value = HostScreen *;
    static Value read(ArgReader &r) {
        std::int32_t id = fetchIntOr(r.call, r.call->currentScreenId ? *r.call->currentScreenId : 0);
        return r.call->lookupScreen(r.call, id);
    }
};

// x, y, width, height, each defaulting to 0.
struct RectArg {
    using Value = DcRect;
    static Value read(ArgReader &r) {
        DcRect rect;
        rect.x = IntArg<>::read(r);
        rect.y = IntArg<>::read(r);
        rect.width = IntArg<>::read(r);
        rect.height = IntArg<>::read(r);
        return rect;
    }
};

using RopArg = IntArg<std::int32_t(SRCCOPY)>;
using RefreshArg = IntArg<1>;

// The host's screen record as the drawing layer takes it; a missing screen has no picture and
// no refresh, and display mode 2 refreshes the palette alone.
ScreenTarget screenTarget(const HostScreen *screen) {
    if (!screen) return {};
    return {screen->memoryDc,        screen->windowHandle,     screen->paletteHandle,
            screen->redrawFlag != 0, screen->displayMode != 2, screen->viewWidth,
            screen->viewHeight,      screen->scrollX,          screen->scrollY};
}

} // namespace

// The last argument is read and ignored.
TS_EXPORT_FUNCTION(ts_DCtoDIB) {
    auto [e, screen, area, result, unused] = readArgs<ScreenArg, RectArg, IntOutArg, IntArg<>>(call);
    if (e) return e;
    return storeHandle(call, result, captureScreen(screenTarget(screen), area));
}

// The source rectangle has the target's size.
TS_EXPORT_FUNCTION(ts_DIBtoDC) {
    auto [e, screen, target, dib, sourceX, sourceY, rop, refresh] =
        readArgs<ScreenArg, RectArg, ImageArg, IntArg<>, IntArg<>, RopArg, RefreshArg>(call);
    if (e) return e;
    const DcRect source{sourceX, sourceY, target.width, target.height};
    const DrawRequest request{target, source, std::uint32_t(rop), DrawScale::Unscaled};
    return exportResult(drawOnScreen(screenTarget(screen), dib, request, refresh != 0));
}

TS_EXPORT_FUNCTION(ts_DIBtoDCex) {
    auto [e, screen, target, dib, source, rop, refresh] =
        readArgs<ScreenArg, RectArg, ImageArg, RectArg, RopArg, RefreshArg>(call);
    if (e) return e;
    const DrawRequest request{target, source, std::uint32_t(rop), DrawScale::Stretched};
    return exportResult(drawOnScreen(screenTarget(screen), dib, request, refresh != 0));
}

TS_EXPORT_FUNCTION(ts_DIBtoDCex2) {
    auto [e, screen, target, dib, source, rop, mode, refresh] =
        readArgs<ScreenArg, RectArg, ImageArg, RectArg, RopArg, IntArg<HALFTONE>, RefreshArg>(call);
    if (e) return e;
    const DrawRequest request{target, source, std::uint32_t(rop), DrawScale::StretchedWithMode, mode};
    return exportResult(drawOnScreen(screenTarget(screen), dib, request, refresh != 0));
}
