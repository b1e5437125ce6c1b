// Logical palettes.  The display is true-colour, so a realised palette maps
// nothing on screen; palettes still give DIB_PAL_COLORS tables their colours.
#include "entry_guard.h"
#include "gdi_stock.h"

#include <cstring>
#include <new>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

// Reports only the entry count as a WORD; a null buffer asks for its two-byte size.
int describePalette(const GdiObject *self, int bytes, void *out) {
    if (!out) return int(sizeof(WORD));
    if (bytes < int(sizeof(WORD))) return 0;
    WORD count = WORD(reinterpret_cast<const TesselPalette *>(self)->count);
    std::memcpy(out, &count, sizeof count);
    return int(sizeof count);
}

void destroyPalette(GdiObject *self) { delete reinterpret_cast<TesselPalette *>(self); }

// Copies count entries from the caller's array into the record, so the caller supplies at least
// count entries; CreatePalette limits count to 1 to 256.
TesselPalette *newPalette(const PALETTEENTRY *entries, uint32_t count) {
    auto *palette = new (std::nothrow) TesselPalette{};
    if (!palette) return nullptr;
    palette->head = objectHeader(Kind::Palette, destroyPalette, describePalette);
    palette->count = count;
    std::memcpy(palette->entries, entries, count * sizeof(PALETTEENTRY));
    if (!gdiRegister(palette, Kind::Palette)) {
        delete palette;
        return nullptr;
    }
    return palette;
}

} // namespace

// The palette is built once from the static table and flagged stock so DeleteObject never frees
// it. Null is kept if creation fails.
HPALETTE stockPalette() {
    static const PALETTEENTRY system[20] = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
    static HPALETTE palette = [] {
        TesselPalette *p = newPalette(system, 20);
        if (p) p->head.stock = true;
        return p;
    }();
    return palette;
}

} // namespace tessel::platform

extern "C" {

// Accepts only version 0x300 and 1 to 256 entries; a null pointer or anything else gives null
// without creating an object.
WINAPI_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE *palette) try {
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 || palette->palNumEntries > 256)
        return nullptr;
    return newPalette(palette->palPalEntry, palette->palNumEntries);
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE palette, BOOL background) try {
    (void)background;
    // The new palette is retained before the old one is released. When both are the same handle,
    // the count goes up and then down, so a pending delete is not triggered during the swap. The
    // background flag has no effect.
    if (!dcIsLive(hdc) || !gdiIsLive(palette, Kind::Palette)) return nullptr;
    HPALETTE previous = hdc->palette;
    objectRetain(palette);
    hdc->palette = palette;
    objectRelease(previous);
    return previous;
}
ENTRY_GUARD(nullptr)

/* The entries of the selected palette that were mapped: on a true-colour
 * display every colour is shown as it is. */
WINAPI_EXPORT UINT WINAPI RealizePalette(HDC hdc) try {
    if (!dcIsLive(hdc)) return GDI_ERROR;
    // The 0 case is decided by comparing with the cached stock handle; any other palette reports
    // all its entries.
    return hdc->palette == stockPalette() ? 0 : hdc->palette->count;
}
ENTRY_GUARD(GDI_ERROR)

WINAPI_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY *entries) try {
    if (!gdiIsLive(palette, Kind::Palette)) return 0;
    // A null buffer returns the palette's total size whatever start and count are.
    if (!entries) return palette->count;
    if (start >= palette->count) return 0;
    // Copies only up to the end of the palette: with 20 entries, start 16 and count 10 copy and
    // return 4.
    UINT n = count < palette->count - start ? count : palette->count - start;
    std::memcpy(entries, palette->entries + start, n * sizeof(PALETTEENTRY));
    return n;
}
ENTRY_GUARD(0)

} // extern "C"
