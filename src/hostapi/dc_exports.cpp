// Device contexts: capture from and drawing onto the host's screens.
#include "gdi/capture.h"
#include "gdi/draw.h"
#include "hostapi/export.h"

using namespace tessel;

namespace {

// The screen id (default: the current screen), looked up at once.
HostScreen *fetchScreen(HostCallInfo *call) {
    std::int32_t id = fetchIntOr(call, call->currentScreenId ? *call->currentScreenId : 0);
    return call->lookupScreen(call, id);
}

// x, y, width, height, each defaulting to 0.
DcRect fetchRect(HostCallInfo *call) {
    DcRect r;
    r.x = fetchIntOr(call, 0);
    r.y = fetchIntOr(call, 0);
    r.width = fetchIntOr(call, 0);
    r.height = fetchIntOr(call, 0);
    return r;
}

} // namespace

TS_EXPORT_FUNCTION(ts_DCtoDIB) {
    HostScreen *screen = fetchScreen(call);
    DcRect area = fetchRect(call);
    VarArg result = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    markInt(result);
    fetchIntOr(call, 0);
    if (std::int32_t e = hostError(call)) return e;
    return storeHandle(call, result, captureScreen(screen, area));
}

TS_EXPORT_FUNCTION(ts_DIBtoDC) {
    HostScreen *screen = fetchScreen(call);
    DrawRequest r;
    r.target = fetchRect(call);
    DibHandle *dib = fetchImage(call);
    r.source = r.target;
    r.source.x = fetchIntOr(call, 0);
    r.source.y = fetchIntOr(call, 0);
    r.rop = std::uint32_t(fetchIntOr(call, std::int32_t(SRCCOPY)));
    std::int32_t refresh = fetchIntOr(call, 1);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(drawOnScreen(screen, dib, r, refresh));
}

namespace {

// The two stretched draws: target, image, source and raster operation; the second also takes
// the stretch mode.
std::int32_t stretchedDraw(HostCallInfo *call, DrawScale scale) {
    HostScreen *screen = fetchScreen(call);
    DrawRequest r;
    r.scale = scale;
    r.target = fetchRect(call);
    DibHandle *dib = fetchImage(call);
    r.source = fetchRect(call);
    r.rop = std::uint32_t(fetchIntOr(call, std::int32_t(SRCCOPY)));
    if (scale == DrawScale::StretchedWithMode) r.mode = fetchIntOr(call, HALFTONE);
    std::int32_t refresh = fetchIntOr(call, 1);
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(drawOnScreen(screen, dib, r, refresh));
}

} // namespace

TS_EXPORT_FUNCTION(ts_DIBtoDCex) { return stretchedDraw(call, DrawScale::Stretched); }
TS_EXPORT_FUNCTION(ts_DIBtoDCex2) { return stretchedDraw(call, DrawScale::StretchedWithMode); }
