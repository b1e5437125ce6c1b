// Filling: FillRect and Rectangle.
#include "entry_guard.h"
#include "gdi_surface.h"

#include <utility>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

/* Paints [left, right) x [top, bottom), clipped to the surface. */
void fillSolid(Surface &s, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) {
    left = left < 0 ? 0 : left;
    top = top < 0 ? 0 : top;
    right = right > s.width ? s.width : right;
    bottom = bottom > s.height ? s.height : bottom;
    if (left >= right || top >= bottom) return;
    PixelCodec codec;
    codecInit(codec, s);
    uint32_t raw = codec.fromRgb(rgbFromColorref(color));
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t *row = rowAt(s, y);
        for (int32_t x = left; x < right; ++x) writeRaw(row, x, s.bitCount, raw);
    }
}

/* A brush value below 32 names a system colour (index + 1), as window
 * classes give their backgrounds. */
bool brushColor(HBRUSH brush, COLORREF &color) {
    auto value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= 31) {
        color = sysColor(int(value) - 1);
        return true;
    }
    if (!gdiIsLive(brush, Kind::Brush) || brush->style == BS_NULL) return false;
    color = brush->color;
    return true;
}

} // namespace
} // namespace tessel::platform

extern "C" {

WINAPI_EXPORT int WINAPI FillRect(HDC hdc, const RECT *rect, HBRUSH brush) try {
    Surface *s = dcSurface(hdc);
    COLORREF color;
    if (!s || !rect || !brush) return 0;
    if (brushColor(brush, color)) fillSolid(*s, rect->left, rect->top, rect->right, rect->bottom, color);
    return 1;
}
ENTRY_GUARD(0)

/* The outline is drawn with the pen inside [left, right) x [top, bottom),
 * the inside filled with the brush; without a pen the filled area loses its
 * right column and bottom row, as GDI draws it. */
WINAPI_EXPORT BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) try {
    Surface *s = dcSurface(hdc);
    if (!s) return FALSE;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    COLORREF fill;
    bool filled = brushColor(hdc->brush, fill);
    if (hdc->pen->style == PS_NULL) {
        if (filled) fillSolid(*s, left, top, right - 1, bottom - 1, fill);
        return TRUE;
    }
    int w = hdc->pen->width;
    if (filled) fillSolid(*s, left + w, top + w, right - w, bottom - w, fill);
    COLORREF line = hdc->pen->color;
    fillSolid(*s, left, top, right, top + w < bottom ? top + w : bottom, line);
    fillSolid(*s, left, bottom - w > top ? bottom - w : top, right, bottom, line);
    fillSolid(*s, left, top, left + w < right ? left + w : right, bottom, line);
    fillSolid(*s, right - w > left ? right - w : left, top, right, bottom, line);
    return TRUE;
}
ENTRY_GUARD(FALSE)

} // extern "C"
