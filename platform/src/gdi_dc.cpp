// Device contexts: memory and window DCs, their drawing state and the objects
// selected into them.
#include "entry_guard.h"
#include "gdi_stock.h"
#include "gdi_surface.h"
#include "window_record.h"

#include <new>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

HDC newDc(TesselDc::Type type, HWND window) {
    // nothrow new reports an allocation failure as null instead of throwing.
    auto *dc = new (std::nothrow) TesselDc{};
    if (!dc) return nullptr;
    dc->type = type;
    dc->window = window;
    // A memory DC starts with the stock bitmap, keeping its bitmap slot non-null as dcSurface and
    // dcCompatibleBitCount assume.
    dc->bitmap = type == TesselDc::Type::Memory ? stockBitmap() : nullptr;
    dc->brush = static_cast<HBRUSH>(stockObject(WHITE_BRUSH));
    dc->pen = static_cast<HPEN>(stockObject(BLACK_PEN));
    dc->font = nullptr;
    dc->palette = stockPalette();
    dc->stretchMode = BLACKONWHITE;
    dc->textColor = RGB(0, 0, 0);
    dc->bkColor = RGB(255, 255, 255);
    dc->bkMode = OPAQUE;
    // If registration fails the DC was never visible as a handle, so it is deleted directly.
    if (!gdiRegister(dc, Kind::Dc)) {
        delete dc;
        return nullptr;
    }
    return dc;
}

void freeDc(HDC dc) {
    // A window DC tells the window, through the optional windowDrawn hook, that drawing on it has
    // ended, but only while the window still lives.
    if (dc->type == TesselDc::Type::Window && windowDrawn && windowIsLive(dc->window)) windowDrawn(dc->window);
    // Clearing the back-link lets another DC select this bitmap afterwards; selectBitmap refuses a
    // bitmap linked to a different DC.
    if (dc->bitmap && !dc->bitmap->head.stock) dc->bitmap->selectedInto = nullptr;
    objectRelease(dc->bitmap);
    objectRelease(dc->brush);
    objectRelease(dc->pen);
    objectRelease(dc->font);
    objectRelease(dc->palette);
    // The DC is unregistered before deletion, so its handle is refused from then on.
    gdiUnregister(dc);
    delete dc;
}

HGDIOBJ selectBitmap(HDC dc, HBITMAP bitmap) {
    if (dc->type != TesselDc::Type::Memory) return nullptr;
    // A non-stock bitmap may be selected into one DC at a time; the stock bitmap may be selected
    // into any number.
    if (!bitmap->head.stock && bitmap->selectedInto && bitmap->selectedInto != dc) return nullptr;
    HBITMAP previous = dc->bitmap;
    // Reselecting the current bitmap returns it and changes no reference counts.
    if (previous == bitmap) return previous;
    if (!previous->head.stock) previous->selectedInto = nullptr;
    if (!bitmap->head.stock) bitmap->selectedInto = dc;
    objectRetain(bitmap);
    dc->bitmap = bitmap;
    objectRelease(previous);
    return previous;
}

template <typename Handle> HGDIOBJ swapSelected(Handle &slot, HGDIOBJ object) {
    Handle previous = slot;
    // The new object is retained before the old one is released, so reselecting the same object
    // cannot free it in between.
    objectRetain(object);
    slot = static_cast<Handle>(object);
    objectRelease(previous);
    return previous;
}

} // namespace

bool dcIsLive(HDC dc) { return gdiIsLive(dc, Kind::Dc); }

Surface *dcSurface(HDC dc) {
    if (!dcIsLive(dc)) return nullptr;
    switch (dc->type) {
    case TesselDc::Type::Memory: return &dc->bitmap->surface;
    case TesselDc::Type::Window:
        // A window DC has pixels only while its window lives and has a client surface allocated.
        return windowIsLive(dc->window) && dc->window->surface.bits ? &dc->window->surface : nullptr;
    // Screen DCs have no pixels, so transfers and pixel calls on them fail.
    default: return nullptr;
    }
}

int dcCompatibleBitCount(HDC dc) {
    // Anything but a memory DC, including null, reports 32 bits, matching BITSPIXEL in
    // GetDeviceCaps.
    if (dc && dc->type == TesselDc::Type::Memory) return dc->bitmap->surface.bitCount;
    return 32;
}

} // namespace tessel::platform

extern "C" {

WINAPI_EXPORT HDC WINAPI CreateCompatibleDC(HDC hdc) try {
    // hdc is only validated; every new memory DC starts the same way.
    if ((hdc && !dcIsLive(hdc)) || failInjected("CreateCompatibleDC")) return nullptr;
    return newDc(TesselDc::Type::Memory, nullptr);
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI DeleteDC(HDC hdc) try {
    // Any live DC is accepted here, window and screen DCs included.
    if (!dcIsLive(hdc)) return FALSE;
    freeDc(hdc);
    return TRUE;
}
ENTRY_GUARD(FALSE)

/* A new DC on the window's client area; GetDC(NULL) gives a screen DC that
 * describes the display but has no pixels of its own. */
WINAPI_EXPORT HDC WINAPI GetDC(HWND hwnd) try {
    if (failInjected("GetDC")) return nullptr;
    // A screen DC has a null window, so ReleaseDC(NULL, dc) is what releases it.
    if (!hwnd) return newDc(TesselDc::Type::Screen, nullptr);
    if (!windowIsLive(hwnd)) return nullptr;
    return newDc(TesselDc::Type::Window, hwnd);
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT int WINAPI ReleaseDC(HWND hwnd, HDC hdc) try {
    // Memory DCs are refused, and the window must match the one the DC was made for.
    if (!dcIsLive(hdc) || hdc->type == TesselDc::Type::Memory || hdc->window != hwnd) return 0;
    freeDc(hdc);
    return 1;
}
ENTRY_GUARD(0)

WINAPI_EXPORT HWND WINAPI WindowFromDC(HDC hdc) try {
    if (!dcIsLive(hdc) || hdc->type != TesselDc::Type::Window || !windowIsLive(hdc->window)) return nullptr;
    return hdc->window;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) try {
    // Lookup accepts any GDI kind; the switch below then decides by kind.
    GdiObject *head = gdiLookup(object);
    if (!dcIsLive(hdc) || !head || failInjected("SelectObject")) return nullptr;
    switch (head->kind) {
    case Kind::Bitmap: return selectBitmap(hdc, static_cast<HBITMAP>(object));
    case Kind::Brush: return swapSelected(hdc->brush, object);
    case Kind::Pen: return swapSelected(hdc->pen, object);
    case Kind::Font: return swapSelected(hdc->font, object);
    default: return nullptr; // palettes go through SelectPalette
    }
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) try {
    if (!dcIsLive(hdc)) return nullptr;
    switch (type) {
    // DCs without a selected bitmap report the stock bitmap rather than null.
    case OBJ_BITMAP: return hdc->type == TesselDc::Type::Memory ? hdc->bitmap : stockBitmap();
    case OBJ_BRUSH: return hdc->brush;
    case OBJ_PEN: return hdc->pen;
    case OBJ_FONT: return hdc->font;
    case OBJ_PAL: return hdc->palette;
    default: return nullptr;
    }
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT int WINAPI GetDeviceCaps(HDC hdc, int index) try {
    if (!dcIsLive(hdc)) return 0;
    switch (index) {
    case HORZRES: return screenWidth();
    case VERTRES: return screenHeight();
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
    }
}
ENTRY_GUARD(0)

WINAPI_EXPORT int WINAPI SetStretchBltMode(HDC hdc, int mode) try {
    // 0 signals failure, since it is below BLACKONWHITE; the stored mode is what StretchBlt uses.
    if (!dcIsLive(hdc) || mode < BLACKONWHITE || mode > HALFTONE || failInjected("SetStretchBltMode")) return 0;
    int previous = hdc->stretchMode;
    hdc->stretchMode = mode;
    return previous;
}
ENTRY_GUARD(0)

WINAPI_EXPORT int WINAPI GetStretchBltMode(HDC hdc) try { return dcIsLive(hdc) ? hdc->stretchMode : 0; }
ENTRY_GUARD(0)

WINAPI_EXPORT COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) try {
    if (!dcIsLive(hdc)) return CLR_INVALID;
    COLORREF previous = hdc->textColor;
    // Only the low 24 bits are kept, and the previous value is returned in that stored form.
    hdc->textColor = color & 0xFFFFFF;
    return previous;
}
ENTRY_GUARD(CLR_INVALID)

WINAPI_EXPORT COLORREF WINAPI GetTextColor(HDC hdc) try { return dcIsLive(hdc) ? hdc->textColor : CLR_INVALID; }
ENTRY_GUARD(CLR_INVALID)

WINAPI_EXPORT COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) try {
    if (!dcIsLive(hdc)) return CLR_INVALID;
    COLORREF previous = hdc->bkColor;
    hdc->bkColor = color & 0xFFFFFF;
    return previous;
}
ENTRY_GUARD(CLR_INVALID)

WINAPI_EXPORT COLORREF WINAPI GetBkColor(HDC hdc) try { return dcIsLive(hdc) ? hdc->bkColor : CLR_INVALID; }
ENTRY_GUARD(CLR_INVALID)

WINAPI_EXPORT int WINAPI SetBkMode(HDC hdc, int mode) try {
    // Only the two modes are accepted; 0 reports failure.
    if (!dcIsLive(hdc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = hdc->bkMode;
    hdc->bkMode = mode;
    return previous;
}
ENTRY_GUARD(0)

WINAPI_EXPORT int WINAPI GetBkMode(HDC hdc) try { return dcIsLive(hdc) ? hdc->bkMode : 0; }
ENTRY_GUARD(0)

WINAPI_EXPORT BOOL WINAPI SetBrushOrgEx(HDC hdc, int x, int y, POINT *previous) try {
    if (!dcIsLive(hdc)) return FALSE;
    // The old origin is written out before it is replaced.
    if (previous) *previous = hdc->brushOrigin;
    hdc->brushOrigin = POINT{x, y};
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) try {
    Surface *s = dcSurface(hdc);
    // Coordinates are checked against the surface alone; off-surface pixels fail with CLR_INVALID.
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return CLR_INVALID;
    PixelCodec codec;
    codecInit(codec, *s);
    // The colour is converted to the surface's raw value. The return is that value converted back,
    // so it can differ from the colour requested, for example on an indexed surface.
    uint32_t raw = codec.fromRgb(rgbFromColorref(color));
    writeRaw(rowAt(*s, y), x, s->bitCount, raw);
    return colorrefFromRgb(codec.toRgb(raw));
}
ENTRY_GUARD(CLR_INVALID)

WINAPI_EXPORT COLORREF WINAPI GetPixel(HDC hdc, int x, int y) try {
    Surface *s = dcSurface(hdc);
    if (!s || x < 0 || y < 0 || x >= s->width || y >= s->height) return CLR_INVALID;
    PixelCodec codec;
    codecInit(codec, *s);
    // The raw value is converted through the surface's own table or masks.
    return colorrefFromRgb(codec.toRgb(readRaw(rowAt(*s, y), x, s->bitCount)));
}
ENTRY_GUARD(CLR_INVALID)

} // extern "C"
