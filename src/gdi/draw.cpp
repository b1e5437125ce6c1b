// Drawing a DIB onto a device context through a DIB section of the cut.
#include "gdi/draw.h"

#include <algorithm>
#include <cstring>

#include "core/error.h"
#include "dib/cut.h"
#include "dib/rle.h"
#include "gdi/gdi_owners.h"
#include "gdi/refresh_screen.h"

namespace tessel {
namespace {

std::int32_t magnitude(std::int32_t v) { return v == INT32_MIN ? INT32_MAX : (v < 0 ? -v : v); }

// The cut with plain pixels: a compressed cut is expanded, since a DIB section holds no
// run-length data.
DibPtr plainCut(const DibHandle *dib, const DcRect &source) {
    DibPtr cut = cutDib(dib, source.x, source.y, source.width, source.height);
    if (cut && dibIsRle(cut.get()) && !expandRle(cut.get())) return nullptr;
    return cut;
}

bool blit(HDC dc, HDC memory, const DibHandle *cut, const DrawRequest &r) {
    const BitmapInfoHeader &h = dibHeader(cut);
    std::int32_t width = h.biWidth, height = magnitude(h.biHeight);
    if (r.scale == DrawScale::Unscaled) {
        if (BitBlt(dc, r.target.x, r.target.y, width, height, memory, 0, 0, r.rop)) return true;
        return fail(ErrBitBlt);
    }
    if (StretchBlt(dc, r.target.x, r.target.y, magnitude(r.target.width), magnitude(r.target.height), memory, 0, 0,
                   width, height, r.rop))
        return true;
    return fail(ErrStretchBlt);
}

bool drawCut(HDC dc, const DibHandle *dib, const DrawRequest &r) {
    DibPtr cut = plainCut(dib, r.source);
    if (!cut) return false;
    void *bits = nullptr;
    OwnedBitmap section{
        CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO *>(cut->block), DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!section.bitmap || !bits) return fail(ErrDibSection);
    const BitmapInfoHeader &h = dibHeader(cut.get());
    std::size_t rows = std::size_t(dibStride(cut.get())) * std::size_t(magnitude(h.biHeight));
    std::memcpy(bits, cut->bits, std::min<std::size_t>(rows, cut->imageBytes));
    OwnedDc memory{CreateCompatibleDC(dc)};
    if (!memory.dc) return fail(ErrMemoryDc);
    Selection selected{memory.dc, SelectObject(memory.dc, section.bitmap)};
    if (!selected.previous) return fail(ErrSelectBitmap);
    return blit(dc, memory.dc, cut.get(), r);
}

bool checkAndDraw(HDC dc, const DibHandle *dib, const DrawRequest &request) {
    if (!dib) return fail(ErrNoImage);
    if (!dc) return fail(ErrNoArgument);
    return drawCut(dc, dib, request);
}

} // namespace

// With a stretch mode the mode is set before anything else is looked at (no device context
// fails there too), and once set the previous mode comes back on every path.
bool drawDib(HDC dc, const DibHandle *dib, const DrawRequest &request) {
    if (request.scale != DrawScale::StretchedWithMode) return checkAndDraw(dc, dib, request);
    int previous = SetStretchBltMode(dc, request.mode);
    if (!previous) return fail(ErrStretchMode);
    bool drawn = checkAndDraw(dc, dib, request);
    SetStretchBltMode(dc, previous);
    return drawn;
}

bool drawOnScreen(const ScreenTarget &screen, const DibHandle *dib, const DrawRequest &request, bool refresh) {
    if (!drawDib(screen.picture, dib, request)) return false;
    if (refresh) refreshScreen(screen);
    return true;
}

} // namespace tessel
