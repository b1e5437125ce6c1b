// Small drawing helpers for the layer's own pictures (frames, buttons,
// message boxes) on 32-bit top-down surfaces.
#include "text_font.h"
#include "user_window.h"

#include <algorithm>

namespace tessel::platform {
namespace {

// Writes one 32-bit pixel and silently drops points outside the surface, so callers such as
// dottedFrame may pass edges that lie partly off it.
void put(Surface &s, int x, int y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < s.width && y < s.height) reinterpret_cast<uint32_t *>(rowAt(s, y))[x] = rgb;
}

} // namespace

void fillRect(Surface &s, RECT r, uint32_t rgb) {
    // Clips to the surface before filling: a rectangle wholly outside leaves top >= bottom, so the
    // loop does not run, or right <= left, which the max with 0 turns into a zero-length fill.
    r = RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0), std::min<LONG>(r.right, s.width),
             std::min<LONG>(r.bottom, s.height)};
    for (LONG y = r.top; y < r.bottom; ++y)
        std::fill_n(reinterpret_cast<uint32_t *>(rowAt(s, y)) + r.left, std::max<LONG>(0, r.right - r.left), rgb);
}

// A one-pixel edge: top and left in one colour, bottom and right in the other.
void frameEdge(Surface &s, RECT r, uint32_t topLeft, uint32_t bottomRight) {
    // The top and left strips stop one pixel short, so the bottom-right colour owns both far
    // corners; for RECT{0,0,10,5}, pixels (9,0) and (0,4) take bottomRight.
    fillRect(s, RECT{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    fillRect(s, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    fillRect(s, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    fillRect(s, RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void dottedFrame(Surface &s, RECT r, uint32_t rgb) {
    // Marks every second pixel along each edge, counted from the left or top, which gives a dotted
    // outline one pixel thick.
    for (LONG x = r.left; x < r.right; x += 2) {
        put(s, x, r.top, rgb);
        put(s, x, r.bottom - 1, rgb);
    }
    for (LONG y = r.top; y < r.bottom; y += 2) {
        put(s, r.left, y, rgb);
        put(s, r.right - 1, y, rgb);
    }
}

// Centres the text using the font's ascent plus descent as the line height; text wider than r gets
// a start left of r.left, and r itself is also passed to drawText. Nothing is drawn without a
// font.
void drawCentredText(Surface &s, RECT r, HFONT font, const std::string &text, uint32_t rgb) {
    if (!font) return;
    const std::u32string line = decodeCp932(text.data(), text.size());
    const int width = textWidth(font, line);
    const int height = font->ascent + font->descent;
    const int x = r.left + (r.right - r.left - width) / 2;
    const int y = r.top + (r.bottom - r.top - height) / 2;
    drawText(s, r, x, y, font, line, rgb);
}

} // namespace tessel::platform
