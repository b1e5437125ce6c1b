// Brushes, pens, filling, palettes, object description and the failure switch.
#include "canvas.h"
#include "tessel/platform/testing.h"
#include "window_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using Row = std::vector<uint32_t>;

// The left edge at -2 and bottom at 9 are clipped to the 5 x 3 canvas, and right and bottom are
// exclusive. So columns 0..2 of rows 1..2 turn red.
TEST(GdiObjects, FillRectPaintsHalfOpenRectangleClipped) {
    Canvas c(5, 3, 24);
    c.fill(0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT r{-2, 1, 3, 9};
    EXPECT_NE(FillRect(c.dc, &r, red), 0);
    EXPECT_EQ(c.rowValues(0), (Row{0, 0, 0, 0, 0}));
    EXPECT_EQ(c.rowValues(1), (Row{0xFF0000, 0xFF0000, 0xFF0000, 0, 0}));
    EXPECT_EQ(c.rowValues(2), (Row{0xFF0000, 0xFF0000, 0xFF0000, 0, 0}));
    RECT all{0, 0, 5, 3};
    // The handle value COLOR_WINDOW + 1 is taken as a system colour, not as an object.
    EXPECT_NE(FillRect(c.dc, &all, HBRUSH(uintptr_t(5 + 1))), 0) << "system colour COLOR_WINDOW";
    EXPECT_EQ(c.get(4, 2), 0xFFFFFFu);
    EXPECT_TRUE(DeleteObject(red));
}

// The default black pen outlines columns and rows 0..3, right and bottom exclusive, and the brush
// fills the inside.
TEST(GdiObjects, RectangleOutlinesWithPenAndFillsWithBrush) {
    Canvas c(5, 4, 24);
    c.fill(0x111111);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldBrush = SelectObject(c.dc, blue);
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH)) << "the default brush";
    EXPECT_TRUE(Rectangle(c.dc, 0, 0, 4, 4));
    EXPECT_EQ(c.rowValues(0), (Row{0, 0, 0, 0, 0x111111}));
    EXPECT_EQ(c.rowValues(1), (Row{0, 0xFF, 0xFF, 0, 0x111111}));
    EXPECT_EQ(c.rowValues(3), (Row{0, 0, 0, 0, 0x111111}));
    // With no pen, 1,1,4,3 fills only column 1..2 of row 1: the fill also stops one short on the
    // right and bottom.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    c.fill(0x111111);
    EXPECT_TRUE(Rectangle(c.dc, 1, 1, 4, 3));
    EXPECT_EQ(c.rowValues(1), (Row{0x111111, 0xFF, 0xFF, 0x111111, 0x111111}));
    EXPECT_EQ(c.rowValues(2), (Row{0x111111, 0x111111, 0x111111, 0x111111, 0x111111}));
    EXPECT_EQ(SelectObject(c.dc, oldBrush), blue);
    EXPECT_TRUE(DeleteObject(blue));
}

TEST(GdiObjects, BrushIsThePatternOfPatternOperations) {
    Canvas c(3, 1, 32);
    c.fill(0x00F0F0F0);
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    SelectObject(c.dc, brush);
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 2, 1, PATCOPY));
    EXPECT_EQ(c.rowValues(0), (Row{0x123456, 0x123456, 0xF0F0F0}));
    // Deletion reports success but waits until the brush leaves the DC.
    EXPECT_TRUE(DeleteObject(brush)) << "deleting a selected brush is deferred";
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH)) << "still alive while selected";
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(GetObjectType(brush), 0u) << "freed when deselected";
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(PatBlt(c.dc, 0, 0, 3, 1, PATCOPY));
    EXPECT_EQ(c.get(2, 0), 0xF0F0F0u) << "a hollow brush paints nothing";
}

// Deleting a stock object reports success yet the same handle stays usable; 99 is no stock index.
TEST(GdiObjects, StockObjectsSurviveDeletion) {
    HGDIOBJ white = GetStockObject(WHITE_BRUSH);
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), white);
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectA(white, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(255, 255, 255));
    EXPECT_EQ(GetStockObject(99), nullptr);
}

// A 3 x 2 top-down 5-6-5 section. dsBm reports the height as positive while dsBmih keeps the -2 it
// was made with.
TEST(GdiObjects, DibSectionDescription) {
    Canvas c(3, -2, 16, {}, {0xF800, 0x07E0, 0x001F});
    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(c.bitmap, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 3);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 8);
    EXPECT_EQ(ds.dsBm.bmBits, c.bits);
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
    EXPECT_EQ(GetObjectA(c.bitmap, 3, &ds), 0) << "too small a buffer";
    EXPECT_EQ(GetObjectType(c.dc), DWORD(OBJ_MEMDC));
}

TEST(GdiObjects, DibSectionRejectsBadHeaders) {
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 1024, 0);
    auto *h = reinterpret_cast<BITMAPINFOHEADER *>(info.data());
    auto make = [&](LONG w, LONG hgt, WORD bpp, DWORD comp) {
        *h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, hgt, 1, bpp, comp, 0, 0, 0, 0, 0};
        // Set non-null first, so a failed creation shows that it cleared bits.
        void *bits = reinterpret_cast<void *>(1);
        HBITMAP b =
            CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(info.data()), DIB_RGB_COLORS, &bits, nullptr, 0);
        bool made = b != nullptr;
        EXPECT_EQ(made, bits != nullptr) << "bits are null exactly when creation fails";
        DeleteObject(b);
        return made;
    };
    EXPECT_TRUE(make(2, 2, 8, BI_RGB));
    // Each case breaks one rule: zero width or height, a depth of 7, compression, bitfields at 24
    // bits, 100000 x 100000 x 4 bytes, and a height whose negation overflows.
    EXPECT_FALSE(make(0, 2, 8, BI_RGB));
    EXPECT_FALSE(make(2, 0, 8, BI_RGB));
    EXPECT_FALSE(make(2, 2, 7, BI_RGB));
    EXPECT_FALSE(make(2, 2, 8, BI_RLE8)) << "no compressed sections";
    EXPECT_FALSE(make(2, 2, 24, BI_BITFIELDS));
    EXPECT_FALSE(make(100000, 100000, 32, BI_RGB)) << "too large";
    EXPECT_FALSE(make(2, INT32_MIN, 8, BI_RGB));
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(GdiObjects, PalettesSelectRealiseAndColourSections) {
    // LOGPALETTE holds one entry itself, so two more make room for three.
    LOGPALETTE *lp = static_cast<LOGPALETTE *>(malloc(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY)));
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    PALETTEENTRY entries[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    memcpy(lp->palPalEntry, entries, sizeof entries);
    HPALETTE palette = CreatePalette(lp);
    free(lp);
    ASSERT_NE(palette, nullptr);
    WORD count = 0;
    // A palette describes itself as its WORD entry count, 2 bytes.
    EXPECT_EQ(GetObjectA(palette, sizeof count, &count), 2);
    EXPECT_EQ(count, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    EXPECT_EQ(previous, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc), 3u);
    // Deletion succeeds but is deferred while the palette is selected.
    EXPECT_FALSE(DeleteObject(palette) == FALSE);
    EXPECT_EQ(GetObjectType(palette), DWORD(OBJ_PAL)) << "kept while selected";

    // DIB_PAL_COLORS: the table holds indices into the selected palette.
    std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 8, 0);
    *reinterpret_cast<BITMAPINFOHEADER *>(info.data()) =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 1, BI_RGB, 0, 0, 0, 2, 0};
    // Colour 0 is palette entry 2 (70, 80, 90) and colour 1 is entry 0 (10, 20, 30).
    uint16_t indices[2] = {2, 0};
    memcpy(info.data() + sizeof(BITMAPINFOHEADER), indices, sizeof indices);
    void *bits = nullptr;
    HBITMAP section =
        CreateDIBSection(dc, reinterpret_cast<BITMAPINFO *>(info.data()), DIB_PAL_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    static_cast<uint8_t *>(bits)[0] = 0x40; // pixel 0 = index 0, pixel 1 = index 1
    HGDIOBJ old = SelectObject(dc, section);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(70, 80, 90));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
    SelectObject(dc, old);
    DeleteObject(section);
    // Putting the old palette back deselects this one, and its deferred deletion then frees it.
    EXPECT_EQ(SelectPalette(dc, previous, FALSE), palette);
    EXPECT_EQ(GetObjectType(palette), 0u) << "freed once deselected";
    DeleteDC(dc);
}

TEST(GdiObjects, FailureSwitchFailsTheNamedCallOnce) {
    // Only the second call after arming fails: the first and third succeed.
    TesselPlatformFailCall("CreateCompatibleDC", 2);
    HDC first = CreateCompatibleDC(nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    HDC third = CreateCompatibleDC(nullptr);
    EXPECT_NE(third, nullptr);
    DeleteDC(first);
    DeleteDC(third);
    TesselPlatformFailCall("BitBlt", 1);
    Canvas c(1, 1, 24);
    // BLACKNESS takes no source, so a null source DC is accepted. Only the first BitBlt after
    // arming fails.
    EXPECT_FALSE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
    EXPECT_TRUE(BitBlt(c.dc, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
}

TEST(GdiObjects, CompatibleBitmapsFollowTheDc) {
    HWND window = tessel::platform::windowCreate(nullptr, 8, 8);
    HDC wdc = GetDC(window);
    // Compatible with a window DC means a 32-bit device bitmap.
    HBITMAP screenLike = CreateCompatibleBitmap(wdc, 4, 4);
    BITMAP bm{};
    ASSERT_EQ(GetObjectA(screenLike, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, nullptr) << "a device bitmap shows no pixel address";
    HDC mdc = CreateCompatibleDC(wdc);
    HBITMAP mono = CreateCompatibleBitmap(mdc, 4, 4);
    ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1) << "a fresh memory DC holds the monochrome default bitmap";
    HGDIOBJ old = SelectObject(mdc, screenLike);
    SetPixel(mdc, 1, 1, RGB(1, 2, 3));
    // Source 0..3 lands at 2..5, so the pixel set at 1,1 shows at 3,3. The fresh bitmap's black
    // reaches 2,2, and pixels outside the copy keep the window's white.
    EXPECT_TRUE(BitBlt(wdc, 2, 2, 4, 4, mdc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(wdc, 3, 3), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(wdc, 2, 2), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(wdc, 0, 0), RGB(255, 255, 255));
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(screenLike);
    DeleteObject(mono);
    ReleaseDC(window, wdc);
    tessel::platform::windowDestroy(window);
}

TEST(GdiObjects, WindowDcLosesTargetWithItsWindow) {
    HWND window = tessel::platform::windowCreate(nullptr, 4, 4);
    HDC dc = GetDC(window);
    // The DC stays bound across a resize, and the new column 5 comes out white.
    ASSERT_TRUE(tessel::platform::windowResize(window, 6, 2));
    RECT rc{};
    GetClientRect(window, &rc);
    EXPECT_EQ(rc.right, 6);
    EXPECT_EQ(GetPixel(dc, 5, 1), RGB(255, 255, 255));
    tessel::platform::windowDestroy(window);
    // After destruction the DC has no window and drawing fails, yet ReleaseDC still returns 1.
    EXPECT_EQ(WindowFromDC(dc), nullptr);
    EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, BLACKNESS));
    EXPECT_EQ(ReleaseDC(window, dc), 1);
}

} // namespace
