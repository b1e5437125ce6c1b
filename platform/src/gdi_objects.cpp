// GDI objects: stock objects, brushes, pens, selection into device contexts,
// deletion and description.
#include "entry_guard.h"
#include "gdi_stock.h"
#include "gdi_surface.h"
#include "text_font.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

/* Objects deleted while a DC still used them; freed on the last release. */
std::unordered_set<const void *> pendingDeletes;

// A null buffer asks only for the size needed, and a buffer smaller than LOGBRUSH gets nothing and
// 0, so a caller never receives part of a record. The hatch field is always written as 0.
int describeBrush(const GdiObject *self, int bytes, void *out) {
    if (!out) return int(sizeof(LOGBRUSH));
    if (bytes < int(sizeof(LOGBRUSH))) return 0;
    auto *brush = reinterpret_cast<const TesselBrush *>(self);
    LOGBRUSH lb{brush->style, brush->color, 0};
    std::memcpy(out, &lb, sizeof lb);
    return int(sizeof lb);
}

// Uses the same size-query rules as describeBrush; the pen width goes into the x of the width
// point and y stays 0.
int describePen(const GdiObject *self, int bytes, void *out) {
    if (!out) return int(sizeof(LOGPEN));
    if (bytes < int(sizeof(LOGPEN))) return 0;
    auto *pen = reinterpret_cast<const TesselPen *>(self);
    LOGPEN lp{pen->style, POINT{pen->width, 0}, pen->color};
    std::memcpy(out, &lp, sizeof lp);
    return int(sizeof lp);
}

// The size reported for a null buffer depends on the record: DIBSECTION for a DIB section, BITMAP
// otherwise. The pixel pointer is exposed only for DIB sections. Example: a DIB section described
// into sizeof(BITMAP) bytes returns sizeof(BITMAP) and copies only dsBm.
int describeBitmap(const GdiObject *self, int bytes, void *out) {
    auto *bitmap = reinterpret_cast<const TesselBitmap *>(self);
    const Surface &s = bitmap->surface;
    int need = bitmap->dibSection ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
    if (!out) return need;
    if (bytes < int(sizeof(BITMAP))) return 0;
    DIBSECTION ds{};
    ds.dsBm = BITMAP{0, s.width, s.height, LONG(s.stride), 1, s.bitCount, bitmap->dibSection ? s.bits : nullptr};
    if (!bitmap->dibSection || bytes < int(sizeof(DIBSECTION))) {
        std::memcpy(out, &ds.dsBm, sizeof(BITMAP));
        return int(sizeof(BITMAP));
    }
    // The info header and the three channel masks are filled only on this full DIBSECTION path.
    ds.dsBmih = bitmap->header;
    std::memcpy(ds.dsBitfields, s.masks, sizeof ds.dsBitfields);
    std::memcpy(out, &ds, sizeof ds);
    return int(sizeof ds);
}

// Shared destroy hook for brushes and pens: it casts by the kind stored in the header so the
// matching type is deleted, and leaves other kinds alone.
void destroyPlain(GdiObject *self) {
    switch (self->kind) {
    case Kind::Brush: delete reinterpret_cast<TesselBrush *>(self); break;
    case Kind::Pen: delete reinterpret_cast<TesselPen *>(self); break;
    default: break;
    }
}

// The bitmap owns its surface, so the pixel memory is freed before the record.
void destroyBitmap(GdiObject *self) {
    auto *bitmap = reinterpret_cast<TesselBitmap *>(self);
    surfaceFree(bitmap->surface);
    delete bitmap;
}

// Unregistering first makes the handle fail every later lookup before the memory goes away.
// Erasing the pending entry keeps a reused address from being taken for a deferred delete.
void destroyObject(GdiObject *object) {
    gdiUnregister(object);
    pendingDeletes.erase(object);
    if (object->destroy) object->destroy(object);
}

// Returns null both when allocation fails and when registration fails; in the second case the
// unregistered brush is freed here.
TesselBrush *newBrush(UINT style, COLORREF color, bool stock) {
    auto *brush = new (std::nothrow) TesselBrush{objectHeader(Kind::Brush, destroyPlain, describeBrush), style, color};
    if (!brush) return nullptr;
    brush->head.stock = stock;
    if (!gdiRegister(brush, Kind::Brush)) {
        delete brush;
        return nullptr;
    }
    return brush;
}

// Same creation and failure path as newBrush, with the pen's style, width and colour.
TesselPen *newPen(UINT style, int width, COLORREF color, bool stock) {
    auto *pen = new (std::nothrow) TesselPen{objectHeader(Kind::Pen, destroyPlain, describePen), style, width, color};
    if (!pen) return nullptr;
    pen->head.stock = stock;
    if (!gdiRegister(pen, Kind::Pen)) {
        delete pen;
        return nullptr;
    }
    return pen;
}

// Builds one stock object on its first request. DC_BRUSH and DC_PEN get fixed white and black
// values here. An in-range index that matches no case yields null, which stockObject stores, so
// that index is tried again on each call.
HGDIOBJ makeStock(int which) {
    switch (which) {
    case WHITE_BRUSH: return newBrush(BS_SOLID, RGB(255, 255, 255), true);
    case LTGRAY_BRUSH: return newBrush(BS_SOLID, RGB(192, 192, 192), true);
    case GRAY_BRUSH: return newBrush(BS_SOLID, RGB(128, 128, 128), true);
    case DKGRAY_BRUSH: return newBrush(BS_SOLID, RGB(64, 64, 64), true);
    case BLACK_BRUSH: return newBrush(BS_SOLID, RGB(0, 0, 0), true);
    case NULL_BRUSH: return newBrush(BS_NULL, 0, true);
    case DC_BRUSH: return newBrush(BS_SOLID, RGB(255, 255, 255), true);
    case WHITE_PEN: return newPen(PS_SOLID, 1, RGB(255, 255, 255), true);
    case BLACK_PEN: return newPen(PS_SOLID, 1, RGB(0, 0, 0), true);
    case NULL_PEN: return newPen(PS_NULL, 1, 0, true);
    case DC_PEN: return newPen(PS_SOLID, 1, RGB(0, 0, 0), true);
    case DEFAULT_PALETTE: return stockPalette();
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case SYSTEM_FIXED_FONT:
    case DEFAULT_GUI_FONT: return stockFont(which);
    default: return nullptr;
    }
}

} // namespace

// The returned header is not yet registered; the object becomes visible to lookups only after
// gdiRegister succeeds.
GdiObject objectHeader(Kind kind, void (*destroy)(GdiObject *), int (*describe)(const GdiObject *, int, void *)) {
    return GdiObject{kind, false, 0, destroy, describe};
}

// Creates each stock object once under the lock and keeps the handle in a table of DC_PEN + 1
// slots. The range check comes before the lock, so an out-of-range index never touches the table.
HGDIOBJ stockObject(int which) {
    static HGDIOBJ stock[DC_PEN + 1] = {};
    static std::mutex lock;
    if (which < 0 || which > DC_PEN) return nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (!stock[which]) stock[which] = makeStock(which);
    return stock[which];
}

// The function-local static runs this initialiser once: a 1 x 1, 1-bit top-down surface with a
// two-entry colour table whose entry 1 is white. If allocation or adoption fails, null is kept and
// returned from then on.
HBITMAP stockBitmap() {
    static HBITMAP bitmap = [] {
        Surface s;
        if (!surfaceAllocate(s, 1, 1, 1, true)) return HBITMAP(nullptr);
        s.colorCount = 2;
        s.colors[1] = RGBQUAD{255, 255, 255, 0};
        HBITMAP b = bitmapAdopt(s, false, nullptr);
        if (b) b->head.stock = true;
        return b;
    }();
    return bitmap;
}

// The Surface descriptor is copied into the record, which then owns its pixel memory. The header
// is copied only when given; otherwise it stays value-initialised.
HBITMAP bitmapAdopt(const Surface &surface, bool dibSection, const BITMAPINFOHEADER *header) {
    auto *bitmap = new (std::nothrow) TesselBitmap{};
    if (!bitmap) return nullptr;
    bitmap->head = objectHeader(Kind::Bitmap, destroyBitmap, describeBitmap);
    bitmap->surface = surface;
    bitmap->dibSection = dibSection;
    if (header) bitmap->header = *header;
    if (!gdiRegister(bitmap, Kind::Bitmap)) {
        delete bitmap; // the surface stays the caller's, as on any failure
        return nullptr;
    }
    return bitmap;
}

// Unknown handles, DCs and windows are ignored because gdiLookup returns null for them.
void objectRetain(HGDIOBJ object) {
    if (auto *head = gdiLookup(object)) ++head->selections;
}

// Frees the object only when all three hold: no DC still selects it, it is not stock, and
// DeleteObject deferred it. The count never drops below zero, so an extra release leaves it at
// zero.
void objectRelease(HGDIOBJ object) {
    auto *head = gdiLookup(object);
    if (!head) return;
    if (head->selections > 0) --head->selections;
    if (head->selections == 0 && !head->stock && pendingDeletes.count(head)) destroyObject(head);
}

} // namespace tessel::platform

extern "C" {

WINAPI_EXPORT HGDIOBJ WINAPI GetStockObject(int which) try { return stockObject(which); }
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color) try { return newBrush(BS_SOLID, color & 0xFFFFFF, false); }
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HPEN WINAPI CreatePen(int style, int width, COLORREF color) try {
    // Styles other than solid and null become solid and widths below 1 become 1. Example:
    // CreatePen(PS_DASH, 0, c) gives a 1-pixel solid pen. The top byte of the COLORREF is cleared.
    if (style != PS_SOLID && style != PS_NULL) style = PS_SOLID;
    return newPen(UINT(style), width < 1 ? 1 : width, color & 0xFFFFFF, false);
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT DWORD WINAPI GetObjectType(HGDIOBJ object) try {
    // DCs are checked first because gdiLookup refuses them; a memory DC reports OBJ_MEMDC. For
    // other objects the Kind value itself is returned as the type.
    if (gdiIsLive(object, Kind::Dc))
        return static_cast<HDC>(object)->type == TesselDc::Type::Memory ? OBJ_MEMDC : OBJ_DC;
    GdiObject *head = gdiLookup(object);
    return head ? DWORD(head->kind) : 0;
}
ENTRY_GUARD(0)

WINAPI_EXPORT int WINAPI GetObjectA(HGDIOBJ object, int bytes, LPVOID out) try {
    // A negative size is refused, but a null buffer with any non-negative size reaches describe,
    // which then returns the size needed.
    GdiObject *head = gdiLookup(object);
    if (!head || !head->describe || bytes < 0) return 0;
    return head->describe(head, bytes, out);
}
ENTRY_GUARD(0)

/* A bitmap in use by a DC is refused; other objects in use are freed when
 * the last DC lets go of them.  Stock objects are never freed. */
WINAPI_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ object) try {
    // A deferred delete returns TRUE although the object stays live until its last release.
    // Deleting the same selected object twice leaves a single entry in the set.
    GdiObject *head = gdiLookup(object);
    if (!head) return FALSE;
    if (head->stock) return TRUE;
    if (head->selections > 0) {
        if (head->kind == Kind::Bitmap) return FALSE;
        pendingDeletes.insert(head);
        return TRUE;
    }
    destroyObject(head);
    return TRUE;
}
ENTRY_GUARD(FALSE)

} // extern "C"
