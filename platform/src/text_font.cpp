// Fonts: faces found through fontconfig and opened with FreeType, and the
// HFONT records made of them.  Faces are opened once and kept for the life
// of the process; a font record is a face and a pixel size.
#include "text_font.h"
#include "entry_guard.h"
#include "gdi_stock.h"
#include "text_engine.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>

using namespace tessel::platform;

namespace tessel::platform {
namespace {

constexpr int kDefaultPixelSize = 12; // 9 points at 96 dots per inch

} // namespace

// fontconfig keeps its configuration for the life of the process; it is
// handed back at exit so that nothing it holds outlives the program.
bool initFontconfig() {
    static const bool ready = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    return ready;
}

namespace {

// Japanese text must show whatever face is asked for, so every request
// carries the Japanese language and a sans-serif fallback.
FontFace *faceFor(const std::string &family, bool fixedPitch) {
    static std::mutex lock;
    static auto &chosen = *new std::map<std::pair<std::string, bool>, FontFace *>;
    std::lock_guard<std::mutex> guard(lock);
    auto found = chosen.find({family, fixedPitch});
    if (found != chosen.end()) return found->second;
    if (!initFontconfig()) return nullptr;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(fixedPitch ? "monospace" : "sans-serif"));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8 *>("ja"));
    FontFace *face = matchFace(pattern);
    FcPatternDestroy(pattern);
    chosen[{family, fixedPitch}] = face;
    return face;
}

int describeFont(const GdiObject *self, int bytes, void *out) {
    if (!out) return int(sizeof(LOGFONTA));
    if (bytes < int(sizeof(LOGFONTA))) return 0;
    std::memcpy(out, &reinterpret_cast<const TesselFont *>(self)->logfont, sizeof(LOGFONTA));
    return int(sizeof(LOGFONTA));
}

void destroyFont(GdiObject *self) { delete reinterpret_cast<TesselFont *>(self); }

HFONT makeFont(const LOGFONTA &logfont, bool stock) {
    const std::string family = cp932ToUtf8(logfont.lfFaceName, strnlen(logfont.lfFaceName, LF_FACESIZE));
    FontFace *face = faceFor(family, (logfont.lfPitchAndFamily & 3) == FIXED_PITCH);
    if (!face) return nullptr;
    // Owned here until registered: a failed allocation on the way frees it.
    std::unique_ptr<TesselFont> font(new (std::nothrow) TesselFont{});
    if (!font) return nullptr;
    font->head = objectHeader(Kind::Font, destroyFont, describeFont);
    font->head.stock = stock;
    font->logfont = logfont;
    font->face = face;
    font->bold = logfont.lfWeight >= 600;
    const int height = logfont.lfHeight == INT32_MIN ? kDefaultPixelSize : logfont.lfHeight;
    font->pixelSize = height < 0 ? -height : height == 0 ? kDefaultPixelSize : emForCellHeight(face, height);
    if (font->pixelSize < 1 || font->pixelSize > 1000) return nullptr;
    faceMetrics(face, font->pixelSize, font->ascent, font->descent);
    if (!gdiRegister(font.get(), Kind::Font)) return nullptr;
    return font.release();
}

LOGFONTA logfontOf(int height, int weight, bool fixedPitch, const char *face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = SHIFTJIS_CHARSET;
    lf.lfPitchAndFamily = fixedPitch ? FIXED_PITCH : VARIABLE_PITCH;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

HFONT makeStockFont(int which) {
    switch (which) {
    case DEFAULT_GUI_FONT: return makeFont(logfontOf(-12, FW_NORMAL, false, "IPAPGothic"), true);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return makeFont(logfontOf(16, FW_BOLD, false, "IPAPGothic"), true);
    case ANSI_VAR_FONT: return makeFont(logfontOf(12, FW_NORMAL, false, "IPAPGothic"), true);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return makeFont(logfontOf(12, FW_NORMAL, true, "IPAGothic"), true);
    default: return nullptr;
    }
}

} // namespace

HFONT stockFont(int which) {
    static std::mutex lock;
    static auto &made = *new std::map<int, HFONT>; // stock fonts last to the end
    std::lock_guard<std::mutex> guard(lock);
    auto found = made.find(which);
    if (found != made.end()) return found->second;
    HFONT font = makeStockFont(which);
    if (font) made[which] = font;
    return font;
}

bool fontIsLive(HFONT font) { return gdiIsLive(font, Kind::Font); }

HFONT dcFont(HDC dc) {
    HFONT font = dcIsLive(dc) ? dc->font : nullptr;
    return fontIsLive(font) ? font : stockFont(DEFAULT_GUI_FONT);
}

} // namespace tessel::platform

extern "C" {

WINAPI_EXPORT HFONT WINAPI CreateFontIndirectA(const LOGFONTA *font) try {
    return font ? makeFont(*font, false) : nullptr;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                                       DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                                       DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR face) try {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return makeFont(lf, false);
}
ENTRY_GUARD(nullptr)

} // extern "C"
