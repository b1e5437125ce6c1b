// FreeType faces and a cache of rendered glyphs.  Glyphs are rendered with
// 8-bit anti-aliasing; bold fonts are emboldened from the regular outline.
#include "text_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <map>
#include <string>
#include <tuple>

namespace tessel::platform {

// Records come from openFace and are never freed, so their addresses can key the glyph and
// fallback maps.
struct FontFace {
    FT_Face face;
};

namespace {

// Recursive because glyphFor holds the lock while fallbackFor reaches openFace, which locks again.
// Failed lookups are cached as null in `faces` and `fallbacks`, so they are not retried.
struct Engine {
    std::recursive_mutex lock;
    FT_Library library = nullptr;
    std::map<std::pair<std::string, int>, FontFace *> faces;
    std::map<std::tuple<FontFace *, int, bool, char32_t>, GlyphImage> glyphs;
    std::map<char32_t, FontFace *> fallbacks;
};

// When FreeType cannot start, `library` stays null and openFace refuses every file.
Engine &engine() {
    static Engine *instance = [] {
        auto *e = new Engine;
        if (FT_Init_FreeType(&e->library) != 0) e->library = nullptr;
        return e;
    }();
    return *instance;
}

// The pixel size is state of the shared face, so each metrics or render call sets it under the
// engine lock before use.
void setSize(FontFace *face, int pixelSize) { FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelSize)); }

// A face that has the character, found by fontconfig; null if none has it.
FontFace *fallbackFor(Engine &e, char32_t c) {
    auto found = e.fallbacks.find(c);
    if (found != e.fallbacks.end()) return found->second;
    FontFace *face = nullptr;
    if (!initFontconfig()) return nullptr;
    FcPattern *pattern = FcPatternCreate();
    FcCharSet *set = FcCharSetCreate();
    if (pattern && set && FcCharSetAddChar(set, c)) {
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        face = matchFace(pattern);
    }
    if (set) FcCharSetDestroy(set);
    if (pattern) FcPatternDestroy(pattern);
    // fontconfig returns its best match even when no face has the character, so the match is
    // checked and a miss is cached as null.
    if (face && FT_Get_Char_Index(face->face, c) == 0) face = nullptr;
    e.fallbacks[c] = face;
    return face;
}

GlyphImage render(FontFace *face, int pixelSize, bool bold, char32_t c) {
    GlyphImage image;
    setSize(face, pixelSize);
    const FT_UInt index = FT_Get_Char_Index(face->face, c);
    // A missing character has index 0 and renders the face's placeholder glyph. NO_BITMAP forces
    // an outline so emboldening can apply.
    if (FT_Load_Glyph(face->face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return image;
    FT_GlyphSlot slot = face->face->glyph;
    // Strength is in 26.6 units: a 16-pixel font gets 32/64 = 0.5 pixel.
    if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, pixelSize * 2); // 1/32 em
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return image;
    const FT_Bitmap &bitmap = slot->bitmap;
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.width = static_cast<int>(bitmap.width);
    image.height = static_cast<int>(bitmap.rows);
    // Rounds the 26.6 advance: 600 gives (600+32)>>6 = 9. Bold widens it by one pixel.
    image.advance = static_cast<int>((slot->advance.x + 32) >> 6) + (bold ? 1 : 0);
    image.coverage.resize(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.coverage[size_t(y) * size_t(image.width) + size_t(x)] = bitmap.buffer[y * bitmap.pitch + x];
    return image;
}

} // namespace

FontFace *openFace(const char *file, int index) {
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> guard(e.lock);
    auto key = std::make_pair(std::string(file), index);
    auto found = e.faces.find(key);
    if (found != e.faces.end()) return found->second;
    FT_Face face = nullptr;
    // Bitmap-only faces are refused; the failure is cached under the file and index.
    if (!e.library || FT_New_Face(e.library, file, index, &face) != 0 || !FT_IS_SCALABLE(face)) {
        if (face) FT_Done_Face(face);
        e.faces[key] = nullptr;
        return nullptr;
    }
    auto *record = new FontFace{face};
    e.faces[key] = record;
    return record;
}

FontFace *matchFace(FcPattern *pattern) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FontFace *face = nullptr;
    FcChar8 *file = nullptr;
    int index = 0;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = openFace(reinterpret_cast<const char *>(file), index);
    }
    if (match) FcPatternDestroy(match);
    return face;
}

int emForCellHeight(FontFace *face, int cellHeight) {
    const FT_Face f = face->face;
    const long cell = long(f->ascender) - long(f->descender);
    if (cell <= 0) return cellHeight;
    // The cell is ascender minus the negative descender in font units. With units_per_EM 1000,
    // ascender 1100 and descender -300 (cell 1400), a 14-pixel cell gives (14000+700)/1400 = 10
    // pixels.
    return static_cast<int>((long(cellHeight) * f->units_per_EM + cell / 2) / cell);
}

void faceMetrics(FontFace *face, int pixelSize, int &ascent, int &descent) {
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> guard(e.lock);
    setSize(face, pixelSize);
    const FT_Size_Metrics &m = face->face->size->metrics;
    // Both are rounded up to whole pixels; the descender is negative in FreeType, hence the
    // negation.
    ascent = static_cast<int>((m.ascender + 63) >> 6);
    descent = static_cast<int>((-m.descender + 63) >> 6);
}

const GlyphImage &glyphFor(const TesselFont &font, char32_t c) {
    Engine &e = engine();
    std::lock_guard<std::recursive_mutex> guard(e.lock);
    FontFace *face = font.face;
    // If no fallback has the character either, the font's own face is kept.
    if (FT_Get_Char_Index(face->face, c) == 0) {
        if (FontFace *other = fallbackFor(e, c)) face = other;
    }
    auto key = std::make_tuple(face, font.pixelSize, font.bold, c);
    auto found = e.glyphs.find(key);
    // std::map references survive later inserts, so the returned reference stays valid; a failed
    // render is cached as an empty image.
    if (found != e.glyphs.end()) return found->second;
    return e.glyphs.emplace(key, render(face, font.pixelSize, font.bold, c)).first->second;
}

} // namespace tessel::platform
