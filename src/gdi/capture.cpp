// Capture from a device context into a new 24-bit DIB.
#include "gdi/capture.h"

#include <cstring>

#include "core/error.h"
#include "gdi/gdi_owners.h"

namespace tessel {
namespace {

struct Extent {
    std::int32_t width = 0, height = 0;
};

// The client area of the context's window, else the size of its selected bitmap. A size that
// cannot be found, or is empty, is refused: there is nothing to capture.
bool sourceExtent(HDC dc, Extent &size) {
    RECT client{};
    HWND window = WindowFromDC(dc);
    BITMAP bm{};
    if (window && GetClientRect(window, &client)) {
        size = Extent{client.right - client.left, client.bottom - client.top};
    } else {
        HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) < int(sizeof bm)) return false;
        size = Extent{bm.bmWidth, bm.bmHeight};
    }
    return size.width > 0 && size.height > 0;
}

// One axis of the source rectangle as StretchBlt takes it: a mirrored copy starts at the far
// edge with a negative extent.
struct Span {
    std::int32_t start, extent;
};

Span clampSpan(std::int32_t position, std::int32_t size, std::int32_t limit) {
    std::int64_t start = position % limit;
    if (start < 0) start += limit;
    std::int64_t rest = limit - start, extent = size;
    if (extent == 0 || extent > rest)
        extent = rest;
    else if (extent < -rest)
        extent = -rest;
    if (extent < 0) return Span{std::int32_t(start - extent), std::int32_t(extent)};
    return Span{std::int32_t(start), std::int32_t(extent)};
}

// A bottom-up 24-bit image with a plain header; null with ErrOutOfMemory.
DibPtr newCaptureDib(std::int32_t width, std::int32_t height) {
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(width, height, 24, &imageBytes)) return fail(ErrOutOfMemory);
    DibPtr dib = allocDib(sizeof(BitmapInfoHeader), imageBytes);
    if (!dib) return nullptr;
    BitmapInfoHeader h{sizeof(BitmapInfoHeader), width, height, 1, 24, BiRgb, imageBytes, 0, 0, 0, 0};
    std::memcpy(dib->block, &h, sizeof h);
    return dib;
}

// Copies the source rectangle through a DIB section of the image's own layout.
bool copyFromDc(HDC source, Span x, Span y, DibHandle *dib) {
    OwnedDc memory{CreateCompatibleDC(source)};
    if (!memory.dc) return fail(ErrMemoryDc);
    void *bits = nullptr;
    OwnedBitmap section{
        CreateDIBSection(source, reinterpret_cast<const BITMAPINFO *>(dib->block), DIB_RGB_COLORS, &bits, nullptr, 0)};
    if (!section.bitmap || !bits) return fail(ErrDibSection);
    Selection selected{memory.dc, SelectObject(memory.dc, section.bitmap)};
    if (!selected.previous) return fail(ErrSelectBitmap);
    const BitmapInfoHeader &h = dibHeader(dib);
    if (!StretchBlt(memory.dc, 0, 0, h.biWidth, h.biHeight, source, x.start, y.start, x.extent, y.extent, SRCCOPY))
        return fail(ErrStretchBlt);
    std::memcpy(dib->bits, bits, dib->imageBytes);
    return true;
}

} // namespace

DibPtr captureDc(HDC dc, const DcRect &area) {
    Extent size;
    if (!dc || !sourceExtent(dc, size)) return fail(ErrNoArgument);
    Span x = clampSpan(area.x, area.width, size.width);
    Span y = clampSpan(area.y, area.height, size.height);
    DibPtr dib = newCaptureDib(x.extent < 0 ? -x.extent : x.extent, y.extent < 0 ? -y.extent : y.extent);
    if (!dib || !copyFromDc(dc, x, y, dib.get())) return nullptr;
    return dib;
}

DibPtr captureScreen(const ScreenTarget &screen, const DcRect &area) { return captureDc(screen.picture, area); }

} // namespace tessel
