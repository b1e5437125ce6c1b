// refreshScreen through the drawing exports: what reaches the screen's window, and when.
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace gditest;

namespace {

// Fixture with a 4 x 3 screen of tag pixels and an all-red image of the same size.
struct RefreshTest : testing::Test {
    TestHost t;
    TestScreen screen{4, 3};
    std::int32_t red = 0;
    void SetUp() override {
        attach(t, {{0, &screen}});
        red = image24(t, 4, 3, Pixels(12, 0xFF0000));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) screen.set(x, y, tag(x, y));
    }
    void TearDown() override { t.deleteImage(red); }
    // Draws one red pixel from source (0, 0) with SRCCOPY; tail adds further arguments, such as
    // the refresh flag.
    std::int32_t drawRedPixel(int x, int y, std::vector<Arg> tail = {}) {
        std::vector<Arg> args{integer(0), integer(x), integer(y),
                              integer(1), integer(1), integer(red),
                              integer(0), integer(0), integer(std::int32_t(SRCCOPY))};
        args.insert(args.end(), tail.begin(), tail.end());
        return t.call("ts_DIBtoDC", args);
    }
};

TEST_F(RefreshTest, DrawingRefreshesTheWholeView) {
    ASSERT_EQ(drawRedPixel(1, 1), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(screen.shown(x, y), screen.get(x, y)) << x << "," << y;
    EXPECT_EQ(screen.shown(1, 1), 0xFF0000u);
}

TEST_F(RefreshTest, RefreshZeroLeavesTheWindowUntouched) {
    // A trailing 0 changes the buffer but leaves the window white.
    ASSERT_EQ(drawRedPixel(1, 1, {integer(0)}), 0);
    EXPECT_EQ(screen.get(1, 1), 0xFF0000u);
    EXPECT_EQ(screen.shown(1, 1), 0xFFFFFFu);
    EXPECT_EQ(screen.shown(0, 0), 0xFFFFFFu);
}

TEST_F(RefreshTest, RedrawFlagZeroMeansNoRefreshAtAll) {
    // A zero redrawFlag on the screen record turns off the refresh that a draw would otherwise
    // trigger.
    screen.rec.redrawFlag = 0;
    ASSERT_EQ(drawRedPixel(1, 1), 0);
    EXPECT_EQ(screen.shown(1, 1), 0xFFFFFFu);
}

TEST_F(RefreshTest, FailedDrawingNeverRefreshes) {
    EXPECT_EQ(t.call("ts_DIBtoDC", {integer(0), integer(0), integer(0), integer(0), integer(0), integer(0)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    EXPECT_EQ(screen.shown(0, 0), 0xFFFFFFu);
}

TEST_F(RefreshTest, ViewSizeAndScrollPickThePart) {
    screen.rec.viewWidth = 2;
    screen.rec.viewHeight = 1;
    screen.rec.scrollX = 1;
    screen.rec.scrollY = 2;
    // A 2 x 1 view scrolled to (1, 2) shows buffer pixels (1, 2) and (2, 2) at window (0, 0) and
    // (1, 0); outside the view the window stays white, and the red pixel at (3, 0) lies outside
    // the view.
    ASSERT_EQ(drawRedPixel(3, 0), 0);
    EXPECT_EQ(screen.shown(0, 0), tag(1, 2));
    EXPECT_EQ(screen.shown(1, 0), tag(2, 2));
    EXPECT_EQ(screen.shown(2, 0), 0xFFFFFFu);
    EXPECT_EQ(screen.shown(0, 1), 0xFFFFFFu);
}

TEST_F(RefreshTest, DisplayModeTwoCopiesNothing) {
    screen.rec.displayMode = 2;
    ASSERT_EQ(drawRedPixel(0, 0), 0);
    EXPECT_EQ(screen.shown(0, 0), 0xFFFFFFu);
}

TEST_F(RefreshTest, PaletteIsSelectedAndPutBack) {
    struct {
        LOGPALETTE head;
        PALETTEENTRY more[1];
    } lp{{0x300, 2, {{1, 2, 3, 0}}}, {{4, 5, 6, 0}}};
    HPALETTE palette = CreatePalette(&lp.head);
    ASSERT_NE(palette, nullptr);
    screen.rec.paletteHandle = palette;
    ASSERT_EQ(drawRedPixel(0, 0), 0);
    EXPECT_EQ(screen.shown(0, 0), 0xFF0000u);
    // Deselected again: deleting it frees it at once.
    EXPECT_TRUE(DeleteObject(palette));
    EXPECT_EQ(GetObjectType(palette), 0u);
}

} // namespace
