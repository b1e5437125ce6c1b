// Drawing and measuring text on device contexts.
#include "entry_guard.h"
#include "gdi_surface.h"
#include "text_engine.h"
#include "text_font.h"

#include <algorithm>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

// Works on the three colour bytes of 0x00RRGGBB one at a time (shifts 0, 8 and 16) and leaves the
// top byte zero. Each channel is (f*alpha + b*(255-alpha) + 127) / 255, rounded to nearest; for
// example f=255, b=0, alpha=128 gives (32640+127)/255 = 128.
uint32_t blend(uint32_t fg, uint32_t bg, unsigned alpha) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned f = (fg >> shift) & 0xFF;
        const unsigned b = (bg >> shift) & 0xFF;
        out |= ((f * alpha + b * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}

void plot(Surface &s, PixelCodec &codec, int x, int y, uint32_t rgb, unsigned alpha) {
    uint8_t *row = rowAt(s, y);
    // Only a partly covered pixel reads back the pixel already there; full coverage (255)
    // overwrites it without a read.
    if (alpha < 255) rgb = blend(rgb, codec.toRgb(readRaw(row, x, s.bitCount)), alpha);
    writeRaw(row, x, s.bitCount, codec.fromRgb(rgb));
}

void drawGlyph(Surface &s, PixelCodec &codec, const RECT &clip, int penX, int baseline, const GlyphImage &glyph,
               uint32_t rgb) {
    // Coverage is stored row by row, width bytes per row; glyph.top counts rows above the
    // baseline, so row gy lands at baseline - top + gy.
    for (int gy = 0; gy < glyph.height; ++gy) {
        const int y = baseline - glyph.top + gy;
        // Whole rows outside the clip are skipped before any column is looked at.
        if (y < clip.top || y >= clip.bottom) continue;
        for (int gx = 0; gx < glyph.width; ++gx) {
            const int x = penX + glyph.left + gx;
            const unsigned alpha = glyph.coverage[size_t(gy) * size_t(glyph.width) + size_t(gx)];
            // Pixels with zero coverage are never touched, so the background between strokes stays
            // as it was.
            if (alpha && x >= clip.left && x < clip.right) plot(s, codec, x, y, rgb, alpha);
        }
    }
}

// Intersects the clip with the surface; the result can be empty (right <= left), and then the
// loops that use it draw nothing.
RECT clipToSurface(const Surface &s, const RECT &clip) {
    return RECT{std::max<LONG>(clip.left, 0), std::max<LONG>(clip.top, 0), std::min<LONG>(clip.right, s.width),
                std::min<LONG>(clip.bottom, s.height)};
}

void fillCell(Surface &s, const RECT &clip, const RECT &cell, uint32_t rgb) {
    PixelCodec codec;
    codecInit(codec, s);
    // Clip first to the given clip, then to the surface, so only pixels that exist are written.
    const RECT r = clipToSurface(s, RECT{std::max(cell.left, clip.left), std::max(cell.top, clip.top),
                                         std::min(cell.right, clip.right), std::min(cell.bottom, clip.bottom)});
    const uint32_t raw = codec.fromRgb(rgb);
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) writeRaw(rowAt(s, y), x, s.bitCount, raw);
}

// Callers reject a negative length before this, so the cast cannot turn one into a huge size.
std::u32string decodeArgument(LPCSTR text, int length) { return decodeCp932(text, static_cast<size_t>(length)); }

} // namespace

// Sums glyph advances with no kerning; empty text measures 0. Each decoded character counts once,
// so a two-byte code page 932 character is one glyph.
int textWidth(HFONT font, std::u32string_view text) {
    int width = 0;
    for (char32_t c : text) width += glyphFor(*font, c).advance;
    return width;
}

void drawText(Surface &surface, const RECT &clip, int x, int y, HFONT font, std::u32string_view text, uint32_t rgb) {
    // A surface with no pixel memory draws nothing.
    if (!surface.bits) return;
    PixelCodec codec;
    codecInit(codec, surface);
    const RECT bounds = clipToSurface(surface, clip);
    int penX = x;
    for (char32_t c : text) {
        const GlyphImage &glyph = glyphFor(*font, c);
        // y is the top of the text cell, so the baseline sits ascent pixels below it.
        drawGlyph(surface, codec, bounds, penX, y + font->ascent, glyph, rgb);
        penX += glyph.advance;
    }
}

} // namespace tessel::platform

extern "C" {

WINAPI_EXPORT BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) try {
    // Bad handle, negative length, or a null pointer with a positive length fail; a null pointer
    // with length 0 is allowed.
    if (!dcIsLive(hdc) || length < 0 || (!text && length > 0)) return FALSE;
    HFONT font = dcFont(hdc);
    if (!font) return FALSE;
    Surface *surface = dcSurface(hdc);
    // No surface or an empty string still succeeds, just without drawing.
    if (!surface || length == 0) return TRUE;
    const std::u32string line = decodeArgument(text, length);
    // A rectangle far larger than any surface, so only the surface's own edges clip.
    const RECT all{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    if (hdc->bkMode == OPAQUE) {
        // In OPAQUE mode the whole cell (text width by ascent + descent) is filled with the
        // background colour before the text is blended over it.
        const RECT cell{x, y, x + textWidth(font, line), y + font->ascent + font->descent};
        fillCell(*surface, all, cell, rgbFromColorref(hdc->bkColor));
    }
    drawText(*surface, all, x, y, font, line, rgbFromColorref(hdc->textColor));
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE *size) try {
    if (!dcIsLive(hdc) || length < 0 || (!text && length > 0) || !size) return FALSE;
    HFONT font = dcFont(hdc);
    if (!font) return FALSE;
    size->cx = textWidth(font, decodeArgument(text, length));
    // Height is the cell height, the same for every string in this font, including an empty one.
    size->cy = font->ascent + font->descent;
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI GetTextMetricsA(HDC hdc, TEXTMETRICA *metrics) try {
    if (!dcIsLive(hdc) || !metrics) return FALSE;
    HFONT font = dcFont(hdc);
    if (!font) return FALSE;
    // Fields in order: height, ascent, descent, internal leading, external leading 0, average
    // width, maximum width, weight. With pixelSize 12, ascent 11 and descent 3: height 14,
    // internal leading 2, average width (12+1)/2 = 6.
    const int height = font->ascent + font->descent;
    *metrics = TEXTMETRICA{height,
                           font->ascent,
                           font->descent,
                           height - font->pixelSize,
                           0,
                           (font->pixelSize + 1) / 2,
                           font->pixelSize,
                           font->bold ? FW_BOLD : FW_NORMAL};
    return TRUE;
}
ENTRY_GUARD(FALSE)

} // extern "C"
