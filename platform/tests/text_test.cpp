// Text: code page 932 strings drawn with FreeType through fontconfig's
// Japanese-capable face, measured, coloured, clipped and filled behind.
#include <tessel/platform.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A memory DC with a white top-down DIB section of the given depth.
struct Canvas {
    // Tests text drawing into off-screen canvases. Each Canvas makes a memory DC, selects a DIB
    // section into it and fills it white. Its count() reads pixels with GetPixel over a rectangle,
    // so a test can check where ink landed and in which colour. The destructor puts the original
    // object back before deleting the bitmap and then the DC, the usual GDI order for releasing a
    // selected bitmap. The kConnect bytes are measured and drawn at several positions, fonts and
    // depths.
    Canvas(int width, int height, int bits = 32) : width(width), height(height) {
        // Sized for the header plus 256 palette entries, so depths up to 8 bits have room for
        // their colour table.
        std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto *bmi = reinterpret_cast<BITMAPINFO *>(info.data());
        bmi->bmiHeader =
            BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, WORD(bits), BI_RGB, 0, 0, 0, 0, 0};
        for (int i = 0; bits <= 8 && i < (1 << bits); ++i) {
            // A grey ramp: at 8 bits entry i is i*255/255 = i, and at 1 bit the two entries are 0
            // and 255.
            const BYTE v = BYTE(i * 255 / ((1 << bits) - 1));
            bmi->bmiColors[i] = RGBQUAD{v, v, v, 0};
        }
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, bmi, DIB_RGB_COLORS, &bits_, nullptr, 0);
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // A right or bottom of -1 means the canvas edge, and the ranges are half-open, so (0, 0, 4,
    // 32) covers 4 columns by 32 rows.
    int count(COLORREF colour, int left = 0, int top = 0, int right = -1, int bottom = -1) const {
        int n = 0;
        for (int y = top; y < (bottom < 0 ? height : bottom); ++y)
            for (int x = left; x < (right < 0 ? width : right); ++x) n += GetPixel(dc, x, y) == colour;
        return n;
    }
    int notWhite() const { return width * height - count(RGB(255, 255, 255)); }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    // Receives the pixel memory CreateDIBSection reports.
    void *bits_ = nullptr;
};

const char kConnect[] = "\x90\xDA\x91\xB1"; // 接続

TEST(Text, DefaultGuiFontIsANinePointJapaneseFace) {
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectType(font), DWORD(OBJ_FONT));
    LOGFONTA lf{};
    ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), int(sizeof lf));
    // At 96 dots per inch nine points is 9 * 96 / 72 = 12 pixels, stored as a negative character
    // height.
    EXPECT_EQ(lf.lfHeight, -12);
    // Deleting a stock object reports success and leaves it in place, so the same handle comes
    // back.
    EXPECT_TRUE(DeleteObject(font)); // stock: deleting changes nothing
    EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), font);
    Canvas canvas(64, 32);
    SelectObject(canvas.dc, font);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc, kConnect, 4, &size));
    EXPECT_EQ(size.cx, 24); // two full-width characters of 12 pixels
    EXPECT_GE(size.cy, 12);
    EXPECT_LE(size.cy, 16);
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc, &tm));
    // The extent's height is the font's full line height, split into ascent and descent.
    EXPECT_EQ(tm.tmHeight, size.cy);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
}

TEST(Text, JapaneseGlyphsAreDrawnInTheTextColour) {
    Canvas canvas(64, 32);
    SelectObject(canvas.dc, GetStockObject(DEFAULT_GUI_FONT));
    // Transparent mode leaves the background white, so red pixels can only be glyph ink.
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutA(canvas.dc, 4, 4, kConnect, 4));
    const int red = canvas.count(RGB(255, 0, 0));
    EXPECT_GT(red, 30);
    // Nothing left of or above the text cell, nothing beyond its width.
    EXPECT_EQ(canvas.count(RGB(255, 255, 255), 0, 0, 4, 32), 4 * 32);
    // Rows 0 to 3 lie above the text origin at y 4.
    EXPECT_EQ(canvas.count(RGB(255, 255, 255), 0, 0, 64, 4), 64 * 4);
    // The text starts at x 4 and is 24 wide, so it ends before x 28; columns 29 to 63 are 35
    // columns of 32 rows.
    EXPECT_EQ(canvas.count(RGB(255, 255, 255), 29, 0, 64, 32), 35 * 32);
}

TEST(Text, OpaqueModeFillsTheCellTransparentDoesNot) {
    Canvas opaque(64, 32), transparent(64, 32);
    for (Canvas *c : {&opaque, &transparent}) {
        SetBkColor(c->dc, RGB(0, 0, 255));
        SetTextColor(c->dc, RGB(0, 0, 0));
    }
    SetBkMode(opaque.dc, OPAQUE);
    SetBkMode(transparent.dc, TRANSPARENT);
    // The same two characters are drawn at (2, 2) on both canvases, and only the opaque one should
    // paint blue behind them.
    TextOutA(opaque.dc, 2, 2, "Ab", 2);
    TextOutA(transparent.dc, 2, 2, "Ab", 2);
    SIZE size{};
    GetTextExtentPoint32A(opaque.dc, "Ab", 2, &size);
    // Blue must cover over half the cell's area, the rest being black glyph ink.
    EXPECT_GT(opaque.count(RGB(0, 0, 255)), size.cx * size.cy / 2);
    // No blue may appear from the cell's right edge, 2 + cx, onward.
    EXPECT_EQ(opaque.count(RGB(0, 0, 255), 2 + size.cx, 0, 64, 32), 0);
    EXPECT_EQ(transparent.count(RGB(0, 0, 255)), 0);
    // Transparent mode still draws the glyphs: more than 20 pixels are inked and none of them is
    // blue.
    EXPECT_GT(transparent.notWhite(), 20);
}

TEST(Text, BadBytesAndEdgesAreSafe) {
    Canvas canvas(20, 10);
    SetBkMode(canvas.dc, TRANSPARENT);
    const char broken[] = "\x81\x82\xFF\xA0\x80\xFD\x83"; // invalid and cut-off sequences
    // Invalid and cut-off byte sequences drawn partly above and left of the canvas must still
    // succeed.
    EXPECT_TRUE(TextOutA(canvas.dc, -7, -5, broken, int(sizeof broken - 1)));
    EXPECT_TRUE(TextOutA(canvas.dc, 15, 6, kConnect, 4));
    // An origin far outside the canvas draws nothing but still reports success.
    EXPECT_TRUE(TextOutA(canvas.dc, 100000, -100000, kConnect, 4));
    // A null string is allowed only with count 0; a null string with a count, a negative count or
    // a null DC fails.
    EXPECT_TRUE(TextOutA(canvas.dc, 0, 0, nullptr, 0));
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, nullptr, 3));
    EXPECT_FALSE(TextOutA(canvas.dc, 0, 0, "x", -1));
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, "x", 1));
    SIZE size{};
    // Invalid bytes still take up width when measured.
    EXPECT_TRUE(GetTextExtentPoint32A(canvas.dc, broken, int(sizeof broken - 1), &size));
    EXPECT_GT(size.cx, 0);
}

TEST(Text, PaletteSurfacesGetTheNearestColour) {
    // The 8-bit canvas has the grey ramp palette, so black text must map onto an entry and leave
    // over 30 non-white pixels.
    Canvas canvas(40, 20, 8);
    SetBkMode(canvas.dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(canvas.dc, 2, 2, kConnect, 4));
    EXPECT_GT(canvas.notWhite(), 30);
}

TEST(Text, CreatedFontsFollowHeightAndWeight) {
    // Two fonts from the same request differ only in weight, at 24 pixels high.
    HFONT large = CreateFontA(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
    HFONT bold = CreateFontA(-24, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "MS UI Gothic");
    ASSERT_NE(large, nullptr);
    ASSERT_NE(bold, nullptr);
    Canvas canvas(100, 40);
    SetBkMode(canvas.dc, TRANSPARENT);
    SelectObject(canvas.dc, large);
    SIZE size{};
    GetTextExtentPoint32A(canvas.dc, kConnect, 4, &size);
    // Two characters of 24 pixels give 48, twice the default font's 24.
    EXPECT_EQ(size.cx, 48);
    TextOutA(canvas.dc, 0, 0, kConnect, 4);
    const int regularInk = canvas.notWhite();
    const RECT all{0, 0, 100, 40};
    // The canvas is refilled white so the bold ink count is compared on the same ground.
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(canvas.dc, bold);
    TextOutA(canvas.dc, 0, 0, kConnect, 4);
    EXPECT_GT(canvas.notWhite(), regularInk);
    // The created fonts are swapped out of the DC before being deleted.
    SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(large));
    EXPECT_TRUE(DeleteObject(bold));
    LOGFONTA absurd{};
    absurd.lfHeight = -100000;
    // A height of -100000 and a null description are both refused with null.
    EXPECT_EQ(CreateFontIndirectA(&absurd), nullptr);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
}

} // namespace
