// Internal interface of the text part of the layer: fonts (the HFONT
// record), code page 932 decoding and drawing text onto a surface.
#ifndef TESSEL_PLATFORM_TEXT_FONT_H
#define TESSEL_PLATFORM_TEXT_FONT_H

#include "gdi_object.h"
#include "tessel/platform/text.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::platform {
struct FontFace; // one FreeType face, shared by every font made of it
}

struct TesselFont {
    tessel::platform::GdiObject head;
    LOGFONTA logfont;
    tessel::platform::FontFace *face;
    int pixelSize; // em height in pixels
    bool bold;
    int ascent;  // pixels above the baseline in a text cell
    int descent; // pixels below it
};

namespace tessel::platform {

/* SYSTEM_FONT, DEFAULT_GUI_FONT and the other stock fonts; null for another
 * index or when no font can be loaded. */
PLATFORM_INTERNAL HFONT stockFont(int which);
/* The font a DC draws with: its selected font, or DEFAULT_GUI_FONT. */
HFONT dcFont(HDC dc);
PLATFORM_INTERNAL bool fontIsLive(HFONT font);
/* Starts fontconfig once (and ends it at exit); false when it cannot start. */
bool initFontconfig();

/* Code page 932 to Unicode; a byte sequence that is not valid becomes
 * U+FFFD and decoding goes on after its first byte. */
PLATFORM_INTERNAL std::u32string decodeCp932(const char *text, size_t length);
PLATFORM_INTERNAL std::string cp932ToUtf8(const char *text, size_t length);

/* A glyph's coverage (0 = none, 255 = full) placed relative to the pen
 * position on the baseline. */
struct GlyphImage {
    int left = 0;
    int top = 0; // rows above the baseline
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

PLATFORM_INTERNAL int textWidth(HFONT font, std::u32string_view text);
/* Draws text with its cell's top left at (x, y) in colour rgb (0x00RRGGBB),
 * blending partly covered pixels, inside clip. */
PLATFORM_INTERNAL void drawText(Surface &surface, const RECT &clip, int x, int y, HFONT font, std::u32string_view text,
                                uint32_t rgb);

} // namespace tessel::platform

#endif
