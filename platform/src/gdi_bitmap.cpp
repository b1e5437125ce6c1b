// Bitmaps: DIB sections in every layout, device-compatible bitmaps and
// bitmaps from raw bits.
#include "entry_guard.h"
#include "gdi_stock.h"
#include "gdi_surface.h"

#include <cstring>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

// The only bit counts accepted anywhere in this file; planes are checked separately.
bool validBitCount(UINT bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

bool validDibHeader(const BITMAPINFOHEADER &h) {
    // biSize only needs to reach the 40-byte header, so longer headers pass. INT32_MIN is refused
    // because CreateDIBSection negates a negative height, and that value has no positive
    // counterpart.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biPlanes != 1 || !validBitCount(h.biBitCount))
        return false;
    if (h.biCompression == BI_RGB) return true;
    // Bit fields are accepted only at 16 and 32 bits; every other compression is refused.
    return h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32);
}

/* Masks follow a 40-byte header, or sit inside a longer (V4, V5) one at the
 * same place. */
void readMasks(Surface &s, const BITMAPINFO *info) {
    const BITMAPINFOHEADER &h = info->bmiHeader;
    // Without BI_BITFIELDS the masks come from the bit count, since the header carries none.
    if (h.biCompression != BI_BITFIELDS) {
        surfaceSetDefaultMasks(s, h.biBitCount);
        return;
    }
    std::memcpy(s.masks, reinterpret_cast<const uint8_t *>(info) + sizeof(BITMAPINFOHEADER), sizeof s.masks);
}

bool readColorTable(Surface &s, const BITMAPINFO *info, UINT usage, HDC hdc) {
    const BITMAPINFOHEADER &h = info->bmiHeader;
    // Example: at 8 bits full is 256. biClrUsed 20 gives 20 entries, while 0 or anything from 256
    // up gives 256.
    uint32_t full = 1u << h.biBitCount;
    s.colorCount = h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
    // The table follows the whole header as sized by biSize, so it sits after a V4 or V5 header
    // too.
    const uint8_t *table = reinterpret_cast<const uint8_t *>(info) + h.biSize;
    if (usage == DIB_RGB_COLORS) {
        std::memcpy(s.colors, table, s.colorCount * sizeof(RGBQUAD));
        // The reserved byte is cleared whatever the caller passed.
        for (uint32_t i = 0; i < s.colorCount; ++i) s.colors[i].rgbReserved = 0;
        return true;
    }
    // Any other usage, or DIB_PAL_COLORS without a live DC, fails, and CreateDIBSection then
    // returns null.
    if (usage != DIB_PAL_COLORS || !dcIsLive(hdc)) return false;
    HPALETTE palette = hdc->palette;
    for (uint32_t i = 0; i < s.colorCount; ++i) {
        uint16_t index;
        // Each entry is a 16-bit index into the DC's palette, copied bytewise so no aligned read
        // is needed.
        std::memcpy(&index, table + 2 * i, 2);
        // An index past the palette's count falls back to entry 0 instead of reading outside the
        // palette.
        const PALETTEENTRY &e = palette->entries[index < palette->count ? index : 0];
        s.colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    return true;
}

/* The colour table a device-dependent bitmap of the bit count gets. */
void ddbColors(Surface &s) {
    // Entry 0 keeps the zeroed default of Surface::colors, so a monochrome bitmap is black on 0
    // and white on 1.
    if (s.bitCount == 1) {
        s.colorCount = 2;
        s.colors[1] = RGBQUAD{255, 255, 255, 0};
    } else if (s.bitCount == 4) {
        static const uint8_t vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                           {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                           {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        s.colorCount = 16;
        // Each table row is written reversed into RGBQUAD, whose fields run blue, green, red.
        for (int i = 0; i < 16; ++i) s.colors[i] = RGBQUAD{vga[i][2], vga[i][1], vga[i][0], 0};
    } else if (s.bitCount == 8) {
        s.colorCount = 256; // a 3-3-2 colour cube
        // RGBQUAD's fields are blue, green, red, so the low 2 bits give blue and the top 3 give
        // red. Example: i = 0x24 gives blue 0, green 36, red 36.
        for (int i = 0; i < 256; ++i)
            s.colors[i] =
                RGBQUAD{uint8_t((i & 3) * 85), uint8_t((i >> 2 & 7) * 255 / 7), uint8_t((i >> 5 & 7) * 255 / 7), 0};
    } else {
        // 16, 24 and 32 bits have no table and get the default masks instead.
        surfaceSetDefaultMasks(s, s.bitCount);
    }
}

} // namespace
} // namespace tessel::platform

extern "C" {

WINAPI_EXPORT HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section,
                                              DWORD offset) try {
    (void)offset;
    // Cleared first so the caller sees null in *bits on every failure path.
    if (bits) *bits = nullptr;
    // hdc may be null here; only DIB_PAL_COLORS later needs a live DC to read its palette.
    if (!info || section || !validDibHeader(info->bmiHeader) || (hdc && !dcIsLive(hdc)) ||
        failInjected("CreateDIBSection"))
        return nullptr;
    const BITMAPINFOHEADER &h = info->bmiHeader;
    Surface s;
    if (h.biBitCount <= 8 && !readColorTable(s, info, usage, hdc)) return nullptr;
    if (h.biBitCount > 8) readMasks(s, info);
    // A negative height marks top-down rows; the magnitude is the row count, and the sign becomes
    // the topDown flag passed below.
    int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (!surfaceAllocate(s, h.biWidth, height, h.biBitCount, h.biHeight < 0)) return nullptr;
    BITMAPINFOHEADER kept = h;
    kept.biSize = sizeof(BITMAPINFOHEADER);
    // The kept header is normalised to 40 bytes, and biSizeImage is recomputed from the allocated
    // stride, whatever the caller supplied.
    kept.biSizeImage = s.stride * uint32_t(height);
    HBITMAP bitmap = bitmapAdopt(s, true, &kept);
    // On failure bitmapAdopt has not taken the pixels, so they are freed here.
    if (!bitmap) {
        surfaceFree(s);
        return nullptr;
    }
    if (bits) *bits = bitmap->surface.bits;
    return bitmap;
}
ENTRY_GUARD(nullptr)

/* A bitmap in the DC's own format: a memory DC's selected bitmap's layout,
 * the display's 32 bits otherwise.  A zero size gives the default 1 x 1
 * monochrome bitmap. */
WINAPI_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int width, int height) try {
    // Unlike CreateDIBSection, a live DC is required here, because the format is taken from it.
    if (!dcIsLive(hdc) || width < 0 || height < 0 || failInjected("CreateCompatibleBitmap")) return nullptr;
    if (width == 0 || height == 0) return stockBitmap();
    Surface s;
    // A memory DC's colour table and masks are copied so that equal raw values mean equal colours
    // in both bitmaps.
    if (hdc->type == TesselDc::Type::Memory) {
        const Surface &model = hdc->bitmap->surface;
        s.colorCount = model.colorCount;
        std::memcpy(s.colors, model.colors, sizeof s.colors);
        std::memcpy(s.masks, model.masks, sizeof s.masks);
    }
    int bitCount = dcCompatibleBitCount(hdc);
    // A memory DC already copied its model's masks; window and screen DCs get defaults for the bit
    // count, which is 32.
    if (hdc->type != TesselDc::Type::Memory) surfaceSetDefaultMasks(s, bitCount);
    if (!surfaceAllocate(s, width, height, bitCount, true)) return nullptr;
    // false marks a device-dependent bitmap, which keeps no header.
    HBITMAP bitmap = bitmapAdopt(s, false, nullptr);
    if (!bitmap) surfaceFree(s);
    return bitmap;
}
ENTRY_GUARD(nullptr)

/* Rows of `bits` are top-down and padded to 2 bytes, as device-dependent
 * bitmaps are. */
WINAPI_EXPORT HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void *bits) try {
    // No DC is involved; the format comes from the arguments alone.
    if (width < 0 || height < 0 || planes != 1 || !validBitCount(bitCount)) return nullptr;
    if (width == 0 || height == 0) return stockBitmap();
    Surface s;
    // The surface is top-down, so rowAt(s, y) lines up with source row y.
    if (!surfaceAllocate(s, width, height, int(bitCount), true)) return nullptr;
    ddbColors(s);
    if (bits) {
        // Example: width 3 at 24 bits gives 72 bits per row, so 10-byte source rows of which 9
        // bytes are used. Only the used bytes are copied, leaving the destination padding
        // untouched.
        size_t rowBytes = (size_t(width) * bitCount + 15) / 16 * 2;
        size_t used = (size_t(width) * bitCount + 7) / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(rowAt(s, y), static_cast<const uint8_t *>(bits) + rowBytes * size_t(y), used);
    }
    HBITMAP bitmap = bitmapAdopt(s, false, nullptr);
    if (!bitmap) surfaceFree(s);
    return bitmap;
}
ENTRY_GUARD(nullptr)

} // extern "C"
