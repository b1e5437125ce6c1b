// The frame and caption the layer draws around top-level windows, in the
// classic look: a raised edge, a gradient caption with the small icon and
// the title in bold, and the caption buttons.
#include "text_font.h"
#include "user_window.h"

#include <algorithm>

namespace tessel::platform {
namespace {

// Created once, on first use, and kept for the life of the process; the negative height asks GDI
// for a 12-pixel character height, and a null result is checked by drawTitle.
HFONT captionFont() {
    static HFONT font =
        CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, VARIABLE_PITCH, "IPAPGothic");
    return font;
}

// Interpolates each of the low three 8-bit channels linearly and leaves the top byte zero;
// blending 0x000000 to 0x0000FF at step 1 of 2 gives blue 255*1/2 = 127. The max guards a
// one-pixel band, where steps is 0.
uint32_t mix(uint32_t a, uint32_t b, int step, int steps) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int from = int((a >> shift) & 0xFF), to = int((b >> shift) & 0xFF);
        out |= uint32_t(from + (to - from) * step / std::max(steps, 1)) << shift;
    }
    return out;
}

void drawCaptionBand(Surface &image, RECT band, bool active) {
    const uint32_t from = sysRgb(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    const uint32_t to = sysRgb(active ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
    const int width = band.right - band.left;
    // Paints one-pixel-wide columns, so the first column is exactly `from` and the last is exactly
    // `to`, because the last step is width-1 of width-1.
    for (int x = 0; x < width; ++x)
        fillRect(image, RECT{band.left + x, band.top, band.left + x + 1, band.bottom}, mix(from, to, x, width - 1));
}

void drawCloseGlyph(Surface &image, int x0, int y0, uint32_t rgb) {
    // Two diagonal strokes, each 2 pixels wide and 7 rows tall: row i fills x0+i..x0+i+1 and
    // x0+6-i..x0+7-i, making an X inside an 8 x 7 box.
    for (int i = 0; i < 7; ++i) {
        fillRect(image, RECT{x0 + i, y0 + i, x0 + i + 2, y0 + i + 1}, rgb);
        fillRect(image, RECT{x0 + 6 - i, y0 + i, x0 + 8 - i, y0 + i + 1}, rgb);
    }
}

void drawFrameButton(Surface &image, RECT r, FramePart part, bool pressed) {
    // frameButtonRect returns an empty RECT for a button the window lacks, so such buttons are
    // skipped here.
    if (r.right <= r.left) return;
    fillRect(image, r, sysRgb(COLOR_BTNFACE));
    // A pressed button swaps the light and dark edges so it looks sunken, and its glyph moves one
    // pixel right and down.
    if (pressed) {
        frameEdge(image, r, sysRgb(COLOR_3DDKSHADOW), sysRgb(COLOR_BTNHIGHLIGHT));
        frameEdge(image, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, sysRgb(COLOR_BTNSHADOW),
                  sysRgb(COLOR_3DLIGHT));
    } else {
        frameEdge(image, r, sysRgb(COLOR_3DLIGHT), sysRgb(COLOR_3DDKSHADOW));
        frameEdge(image, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, sysRgb(COLOR_BTNHIGHLIGHT),
                  sysRgb(COLOR_BTNSHADOW));
    }
    const int shift = pressed ? 1 : 0;
    const uint32_t ink = sysRgb(COLOR_BTNTEXT);
    // Any part other than close gets the minimise glyph: a 6 x 2 bar near the bottom of the
    // button.
    if (part == FrameClose)
        drawCloseGlyph(image, r.left + 4 + shift, r.top + 3 + shift, ink);
    else
        fillRect(image, RECT{r.left + 4 + shift, r.bottom - 5 + shift, r.left + 10 + shift, r.bottom - 3 + shift}, ink);
}

void drawTitle(HWND top, Surface &image, RECT band, bool active) {
    const UserWindow *u = userOf(top);
    int textLeft = band.left + 4;
    const HICON icon = u->windowClass->smallIcon;
    // The class's small icon is shown only for windows with WS_SYSMENU, and the title then starts
    // after it at band.left + 20.
    if (icon && (u->style & WS_SYSMENU)) {
        drawIcon(image, icon, band.left + 1, band.top + 1, 16);
        textLeft = band.left + 20;
    }
    HFONT font = captionFont();
    if (!font) return;
    const std::u32string title = decodeCp932(u->text.data(), u->text.size());
    const RECT minimize = frameButtonRect(top, FrameMinimize);
    const RECT close = frameButtonRect(top, FrameClose);
    // A present button has a positive width; minimise sits left of close, so it bounds the title
    // first, then close, then the band's own right edge. The title stops 2 pixels before that
    // limit.
    const int right = minimize.right > minimize.left ? minimize.left
                      : close.right > close.left     ? close.left
                                                     : band.right;
    const int y = band.top + (band.bottom - band.top - font->ascent - font->descent) / 2;
    drawText(image, RECT{textLeft, band.top, right - 2, band.bottom}, textLeft, y, font, title,
             sysRgb(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
}

} // namespace

void drawFrame(HWND top, Surface &image) {
    const UserWindow *u = userOf(top);
    const RECT outer{0, 0, image.width, image.height};
    // Two nested one-pixel edges around the whole window image, outer then inner, give the raised
    // border.
    frameEdge(image, outer, sysRgb(COLOR_3DLIGHT), sysRgb(COLOR_3DDKSHADOW));
    frameEdge(image, RECT{1, 1, outer.right - 1, outer.bottom - 1}, sysRgb(COLOR_BTNHIGHLIGHT),
              sysRgb(COLOR_BTNSHADOW));
    const RECT inset = frameInsets(u->style);
    // frameInsets makes the top inset exceed the left only by the caption height, so equal insets
    // mean the window has no caption.
    if (inset.top == inset.left) return; // no caption
    // The band starts inset.left in from the top and ends one row above the client area, the same
    // rows frameHit reports as FrameCaption.
    const RECT band{inset.left, inset.left, outer.right - inset.right, inset.top - 1};
    const bool active = activeWindow() == top;
    // The gradient goes down first because the title, icon and buttons are painted over it.
    drawCaptionBand(image, band, active);
    drawTitle(top, image, band, active);
    drawFrameButton(image, frameButtonRect(top, FrameClose), FrameClose, u->framePressed == FrameClose);
    drawFrameButton(image, frameButtonRect(top, FrameMinimize), FrameMinimize, u->framePressed == FrameMinimize);
}

} // namespace tessel::platform
