// Device contexts, objects and ownership.
#include "tessel/platform.h"
#include "window_record.h"

#include <gtest/gtest.h>

namespace {

// Fills store with the header and a zeroed 256-entry table. The returned pointer lives in store,
// so it stays valid only while store is neither freed nor reassigned.
BITMAPINFO *infoFor(std::vector<uint8_t> &store, int width, int height, int bitCount) {
    store.assign(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    auto *info = reinterpret_cast<BITMAPINFO *>(store.data());
    info->bmiHeader =
        BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, height, 1, WORD(bitCount), BI_RGB, 0, 0, 0, 0, 0};
    return info;
}

TEST(GdiDc, SelectReturnsPreviousAndKeepsOwnership) {
    std::vector<uint8_t> store;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, infoFor(store, 4, 3, 24), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(bits, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HGDIOBJ original = SelectObject(dc, bitmap);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmap);
    // A bitmap selected into a DC is refused and stays alive.
    EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap is not freed";
    HDC other = CreateCompatibleDC(dc);
    // The bitmap is already in dc, so a second DC cannot select it.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr) << "one DC at a time";
    EXPECT_EQ(SelectObject(dc, original), bitmap);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(other));
    BITMAP bm{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    // 4 pixels at 3 bytes is 12, already a multiple of 4.
    EXPECT_EQ(bm.bmWidthBytes, 12);
    EXPECT_EQ(bm.bmBits, bits);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "a deleted handle is refused";
}

TEST(GdiDc, WindowDcDrawsIntoClientSurface) {
    // A bare window record: null parent, 5 x 4 white client surface.
    HWND window = tessel::platform::windowCreate(nullptr, 5, 4);
    ASSERT_NE(window, nullptr);
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), window);
    RECT rc{};
    ASSERT_TRUE(GetClientRect(window, &rc));
    EXPECT_EQ(rc.right, 5);
    EXPECT_EQ(rc.bottom, 4);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    SetPixel(dc, 2, 1, RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(10, 20, 30));
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    tessel::platform::windowDestroy(window);
    // The record is gone, so the window handle is refused.
    EXPECT_FALSE(GetClientRect(window, &rc));
}

} // namespace

namespace {

// At file scope because the hook is a plain function pointer, which a capturing lambda could not
// become.
int drawnCount = 0;
HWND drawnWindow = nullptr;

TEST(GdiDc, ReleasingAWindowDcReportsTheDrawing) {
    HWND window = tessel::platform::windowCreate(nullptr, 2, 2);
    // The hook is cleared again before the end so no other test calls it.
    tessel::platform::windowDrawn = [](HWND w) { ++drawnCount, drawnWindow = w; };
    HDC dc = GetDC(window);
    EXPECT_EQ(drawnCount, 0);
    ReleaseDC(window, dc);
    EXPECT_EQ(drawnCount, 1);
    EXPECT_EQ(drawnWindow, window);
    HDC memory = CreateCompatibleDC(nullptr);
    DeleteDC(memory);
    EXPECT_EQ(drawnCount, 1) << "memory DCs draw into no window";
    tessel::platform::windowDrawn = nullptr;
    tessel::platform::windowDestroy(window);
}

} // namespace
