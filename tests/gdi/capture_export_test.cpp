// ts_DCtoDIB: capture from a screen's picture, exact pixels.
#include <gtest/gtest.h>

#include "screen_fixture.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace gditest;

namespace {

// Fixture with a 5 x 4 screen registered as id 1 and made current; every pixel holds tag(x, y), so
// any captured value shows which screen position it came from.
struct CaptureTest : testing::Test {
    TestHost t;
    TestScreen screen{5, 4};
    void SetUp() override {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) screen.set(x, y, tag(x, y));
        attach(t, {{1, &screen}});
        t.host.currentScreenId = 1;
    }
    // Captures and returns the pixels (empty on failure), deleting the image.
    Pixels capture(std::vector<Arg> rect, int *width = nullptr, int *height = nullptr) {
        // Arguments go in the order screen id (always omitted, so the current screen), up to four
        // rectangle values, omitted padding up to five, then the result array;
        // capture({integer(3), integer(2)}) sends omitted, 3, 2, omitted, omitted, result.
        Variable &result = t.intArray(1);
        std::vector<Arg> args{omitted()};
        args.insert(args.end(), rect.begin(), rect.end());
        while (args.size() < 5) args.push_back(omitted());
        args.push_back(variable(result));
        // A failed call yields an empty list, which never equals a non-empty expected() list, so a
        // failure shows up as a mismatch in the pixel comparison.
        if (t.call("ts_DCtoDIB", args) != 0) return {};
        std::int32_t handle = TestHost::intAt(result, 0);
        TestHost::Block b = t.block(handle);
        if (width) *width = b.width();
        if (height) *height = b.height();
        Pixels px = pixels24(t, handle);
        // The image is deleted right after its pixels are read, so tests that call capture()
        // several times leave no images behind.
        t.deleteImage(handle);
        return px;
    }
    // Builds the expected pixels in the order the positions are listed; callers list them row by
    // row, left to right.
    Pixels expected(std::initializer_list<std::pair<int, int>> positions) {
        Pixels out;
        for (auto [x, y] : positions) out.push_back(tag(x, y));
        return out;
    }
};

// Zero width and height run to the edges: from (3, 2) on a 5 x 4 screen that is 5 - 3 = 2 columns
// and 4 - 2 = 2 rows.
TEST_F(CaptureTest, AllZeroCapturesToTheRightAndBottomEdges) {
    int w = 0, h = 0;
    Pixels px = capture({integer(3), integer(2)}, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(px, expected({{3, 2}, {4, 2}, {3, 3}, {4, 3}}));
    // With the whole rectangle omitted, all 5 x 4 = 20 pixels come back.
    EXPECT_EQ(capture({}).size(), 20u) << "the whole picture";
}

TEST_F(CaptureTest, HeaderIsPlain24Bit) {
    Variable &result = t.intArray(1);
    // Screen 1 from (0, 0), 3 x 2: a 24-bit row is 9 bytes, padded to the next multiple of 4,
    // which is 12, so the image is 24 bytes.
    ASSERT_EQ(t.call("ts_DCtoDIB", {integer(1), integer(0), integer(0), integer(3), integer(2), variable(result)}), 0);
    TestHost::Block b = t.block(TestHost::intAt(result, 0));
    ASSERT_EQ(b.headerBytes, 40u);
    EXPECT_EQ(b.imageBytes, 24u) << "stride 12 x 2 rows";
    std::int32_t h[10];
    std::memcpy(h, b.bytes.data(), 40);
    // The two 16-bit fields at byte offset 12 hold the plane count and the bit depth.
    const auto *w16 = reinterpret_cast<const std::uint16_t *>(b.bytes.data() + 12);
    EXPECT_EQ(h[0], 40);
    EXPECT_EQ(h[1], 3);
    // A positive height of 2 means rows are stored bottom-up.
    EXPECT_EQ(h[2], 2);
    EXPECT_EQ(w16[0], 1);
    EXPECT_EQ(w16[1], 24);
    EXPECT_EQ(h[4], 0) << "biCompression";
    EXPECT_EQ(h[5], 24) << "biSizeImage = imageBytes";
    EXPECT_EQ(h[6] | h[7] | h[8] | h[9], 0) << "resolution and colour fields";
    t.deleteImage(TestHost::intAt(result, 0));
}

TEST_F(CaptureTest, PositionWrapsAndSizeClamps) {
    // Positions wrap modulo the screen size: (-1, -4) becomes (4, 0) and (12, 9) becomes (2, 1); a
    // 9 x 9 request from (3, 3) is cut to the 2 x 1 that fits.
    EXPECT_EQ(capture({integer(-1), integer(-4), integer(1), integer(1)}), expected({{4, 0}}));
    EXPECT_EQ(capture({integer(12), integer(9), integer(1), integer(1)}), expected({{2, 1}}));
    EXPECT_EQ(capture({integer(3), integer(3), integer(9), integer(9)}), expected({{3, 3}, {4, 3}})) << "too large";
}

TEST_F(CaptureTest, NegativeSizesMirror) {
    // A negative width spans |w| columns starting at x and reads them right to left: x = 1, w = -3
    // gives columns 3, 2, 1; a negative height mirrors the rows the same way.
    EXPECT_EQ(capture({integer(1), integer(1), integer(-3), integer(1)}), expected({{3, 1}, {2, 1}, {1, 1}}));
    EXPECT_EQ(capture({integer(2), integer(1), integer(1), integer(-2)}), expected({{2, 2}, {2, 1}}));
    // From x = 3, w = -7 asks for more columns than remain, so the capture is cut to columns 3..4
    // and comes back as 4, 3.
    EXPECT_EQ(capture({integer(3), integer(0), integer(-7), integer(1)}), expected({{4, 0}, {3, 0}}))
        << "below -(size - x) the mirrored rectangle runs to the edge";
}

TEST_F(CaptureTest, WindowContextUsesTheClientArea) {
    // A screen whose context belongs to a 3 x 2 window: the client rectangle gives the size.
    HWND window = TesselPlatformCreateWindow(3, 2);
    HDC dc = GetDC(window);
    SetPixel(dc, 2, 1, RGB(0x12, 0x34, 0x56));
    HostScreen rec{};
    rec.memoryDc = dc;
    // Every screen id now resolves to rec, so the capture reads the window's context and has no
    // screen buffer behind it.
    t.host.screens = [&](std::int32_t) { return &rec; };
    int w = 0, h = 0;
    Pixels px = capture({}, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    ASSERT_EQ(px.size(), 6u);
    // Index 5 is row 1, column 2 of the 3-wide capture, which is the pixel set above; index 0 was
    // never drawn and stays white.
    EXPECT_EQ(px[5], 0x123456u);
    EXPECT_EQ(px[0], 0xFFFFFFu);
    ReleaseDC(window, dc);
    TesselPlatformDestroyWindow(window);
}

TEST_F(CaptureTest, ScreenIdDefaultsToTheCurrentScreen) {
    // A second 2 x 2 screen made current: four pixels back, not the 20 of screen 1, shows the
    // omitted id picked screen 7.
    TestScreen other(2, 2, 0x0000FF);
    attach(t, {{1, &screen}, {7, &other}});
    t.host.currentScreenId = 7;
    Variable &result = t.intArray(1);
    ASSERT_EQ(t.call("ts_DCtoDIB", {omitted(), omitted(), omitted(), omitted(), omitted(), variable(result)}), 0);
    EXPECT_EQ(pixels24(t, TestHost::intAt(result, 0)), (Pixels{0xFF, 0xFF, 0xFF, 0xFF}));
    t.deleteImage(TestHost::intAt(result, 0));
}

TEST_F(CaptureTest, ResultBecomesAnIntegerEvenOnFailure) {
    Variable &result = t.intArray(1);
    // The result starts out as a double, to show the export turns it into an integer and writes 0
    // even when the call fails.
    result.rec.type = HOST_TYPE_DOUBLE;
    EXPECT_EQ(t.call("ts_DCtoDIB", {integer(99), integer(0), integer(0), integer(0), integer(0), variable(result)}),
              -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoArgument) << "an unknown screen has no device context";
    EXPECT_EQ(result.rec.type, HOST_TYPE_INT);
    EXPECT_EQ(TestHost::intAt(result, 0), 0);
}

TEST_F(CaptureTest, MissingResultVariableIsTheHostsError) {
    // The last argument is a plain integer, not a variable; the host rejects the call itself and
    // returns a positive value instead of the export's -1.
    std::int32_t r = t.call("ts_DCtoDIB", {integer(1), integer(0), integer(0), integer(0), integer(0), integer(5)});
    EXPECT_GT(r, 0);
}

TEST_F(CaptureTest, UnsizableSourceIsRefused) {
    // A context that is gone: neither a window nor a bitmap gives a size.
    HDC gone = CreateCompatibleDC(nullptr);
    // Deleting the context before it is used leaves a handle that gives neither a window client
    // size nor a bitmap size.
    DeleteDC(gone);
    HostScreen rec{};
    rec.memoryDc = gone;
    t.host.screens = [&](std::int32_t) { return &rec; };
    Variable &result = t.intArray(1);
    EXPECT_EQ(t.call("ts_DCtoDIB", {integer(1), integer(0), integer(0), integer(0), integer(0), variable(result)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoArgument);
}

} // namespace
