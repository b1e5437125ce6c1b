// The system icons message boxes show, drawn by the layer: a round badge in
// the icon's colour with its sign in bold.
#include "text_font.h"
#include "user_window.h"

#include <map>

namespace tessel::platform {
namespace {

// Colours are 0x00RRGGBB. ink is the colour of the sign.
struct Badge {
    uint32_t colour; // 0x00RRGGBB
    uint32_t ink;
    char32_t sign;
};

Badge badgeFor(UINT bits) {
    // Only the icon bits choose a badge; any other value gives a grey badge with a blank sign.
    switch (bits & 0xF0) {
    case MB_ICONHAND: return Badge{0xC81E1E, 0xFFFFFF, U'\u00D7'};
    case MB_ICONQUESTION: return Badge{0x1E5AC8, 0xFFFFFF, U'?'};
    case MB_ICONEXCLAMATION: return Badge{0xF0C020, 0x000000, U'!'};
    case MB_ICONINFORMATION: return Badge{0x1E5AC8, 0xFFFFFF, U'i'};
    default: return Badge{0x808080, 0xFFFFFF, U' '};
    }
}

// Coverage of the round badge at a pixel, from 4 x 4 samples.
uint32_t coverage(int x, int y, int size) {
    // The radius is half a pixel short of half the size, keeping the edge samples inside the
    // image.
    const double centre = size / 2.0, radius = size / 2.0 - 0.5;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double dx = x + (sx + 0.5) / 4 - centre, dy = y + (sy + 0.5) / 4 - centre;
            inside += dx * dx + dy * dy <= radius * radius;
        }
    // Counts how many of the 16 sub-pixel samples fall in the circle, scaled to 0..255: 16 inside
    // gives 255, 8 gives 127.
    return uint32_t(inside * 255 / 16);
}

uint32_t lighter(uint32_t rgb, int amount) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t c = (rgb >> shift) & 0xFF;
        // Each channel is raised by amount and clamped at 255.
        out |= std::min<uint32_t>(255, c + uint32_t(amount)) << shift;
    }
    return out;
}

IconImage drawBadge(const Badge &badge, int size) {
    IconImage image{size, size, std::vector<uint32_t>(size_t(size) * size_t(size), 0)};
    std::vector<uint32_t> alpha(image.argb.size());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const size_t i = size_t(y) * size_t(size) + size_t(x);
            alpha[i] = coverage(x, y, size);
            // A vertical gradient, lightest at the top: for size 32, row 0 gains 48 and row 31
            // gains 31 * 0 + 48 / 32 = 1.
            image.argb[i] = lighter(badge.colour, (size - y) * 48 / size);
        }
    static auto &fonts = *new std::map<int, HFONT>; // kept to the end
    // One font per badge size is kept for the whole run. The height -(size * 3 / 4) is -24 for
    // size 32.
    HFONT &font = fonts[size];
    if (!font)
        font = CreateFontA(-(size * 3 / 4), 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, VARIABLE_PITCH,
                           "IPAPGothic");
    // If the font cannot be made, the badge is drawn without its sign.
    if (font) {
        Surface view = surfaceView(image.argb, size, size);
        const std::u32string sign(1, badge.sign);
        const int x = (size - textWidth(font, sign)) / 2;
        const int y = (size - font->ascent - font->descent) / 2;
        drawText(view, RECT{0, 0, size, size}, x, y, font, sign, badge.ink);
    }
    // The circle's coverage becomes the alpha only after the sign is drawn, so the sign is masked
    // by the badge shape too.
    for (size_t i = 0; i < alpha.size(); ++i) image.argb[i] = (image.argb[i] & 0xFFFFFF) | alpha[i] << 24;
    return image;
}

} // namespace

HICON systemIcon(UINT bits) {
    static auto &made = *new std::map<UINT, HICON>; // kept to the end
    // Icons are cached per icon bits, so each kind is drawn once, at 32 and 16 pixels.
    const UINT key = bits & 0xF0;
    auto found = made.find(key);
    if (found != made.end()) return found->second;
    const Badge badge = badgeFor(key);
    HICON icon = systemIconFromImages({drawBadge(badge, 32), drawBadge(badge, 16)});
    made[key] = icon;
    return icon;
}

} // namespace tessel::platform
