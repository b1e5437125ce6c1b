/*
 * Drives the quarter-turn call ts_TurnDIB and the free-angle call ts_TurnDIBex through the test
 * host. Quarter turns are checked pixel by pixel at each packed depth, along with padding, header
 * fields, compression and colour table. Free angles are checked by result size, background colour,
 * edge blending and 24-bit conversion. Both calls are run on unknown handles and under allocation
 * failures, after which the image block must equal its earlier bytes.
 */
#include <gtest/gtest.h>

#include "alloc_walk.h"
#include "geometry_support.h"
#include "tessel/errors.h"

using namespace geometrytest;

namespace {

// Two distinct colours, so each pixel's end position can be told apart.
constexpr std::uint32_t A = 0x112233, B = 0x445566;

TEST(TurnDIB, TwoPixelsGoWhereTheyShould) {
    TestHost t;
    // A 2 x 1 row A, B: a clockwise quarter turn stacks A above B. 450 and -270 act as 90, 270 and
    // -90 put B on top, ±180 swaps the pair, and 135 acts as 90.
    const struct {
        std::int32_t degrees, w, h;
        std::vector<std::uint32_t> expect; // row by row from the top
    } cases[] = {
        {90, 1, 2, {A, B}},  {450, 1, 2, {A, B}}, {-270, 1, 2, {A, B}}, {270, 1, 2, {B, A}},
        {-90, 1, 2, {B, A}}, {180, 2, 1, {B, A}}, {-180, 2, 1, {B, A}}, {135, 1, 2, {A, B}},
    };
    for (const auto &c : cases) {
        std::int32_t image = image24(t, 2, 1, [](std::int32_t x, std::int32_t) { return x ? B : A; });
        ASSERT_EQ(t.call("ts_TurnDIB", {integer(image), integer(c.degrees)}), 0) << c.degrees;
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.width(), c.w) << c.degrees;
        EXPECT_EQ(b.height(), c.h) << c.degrees;
        EXPECT_EQ(pixels(b), c.expect) << c.degrees;
        t.deleteImage(image);
    }
}

TEST(TurnDIB, NoQuarterTurnSucceedsWithoutTouchingTheImage) {
    TestHost t;
    std::int32_t image = t.createImage({3, 2, 8});
    TestHost::Block before = t.block(image);
    // None of these angles turns anything, including 449, a full turn plus 89: the call returns 0
    // yet sets ErrNoTurn.
    for (std::int32_t degrees : {0, 45, 89, 360, -45, -89, 449, -1}) {
        t.clearError();
        EXPECT_EQ(t.call("ts_TurnDIB", {integer(image), integer(degrees)}), 0);
        EXPECT_EQ(t.lastError(), tessel::ErrNoTurn) << degrees;
        EXPECT_EQ(t.block(image), before);
    }
    t.deleteImage(image);
}

// Pixel (x, y) of a 1-, 4- or 8-bit image, as an index.
std::uint32_t indexAt(const TestHost::Block &b, std::int32_t x, std::int32_t y) {
    // Rows are padded to 4 bytes and stored bottom-up, so row y lies height - 1 - y rows in. 1-bit
    // pixels read from the top bit down, and 4-bit pixels take the high nibble first; 11 pixels at
    // 4 bits give a stride of (44 + 31) / 32 * 4 = 8 bytes.
    std::int32_t bits = b.bitCount(), stride = (b.width() * bits + 31) / 32 * 4;
    const std::uint8_t *row = b.pixels() + std::size_t(stride) * (b.height() - 1 - y);
    if (bits == 1) return row[x / 8] >> (7 - x % 8) & 1;
    if (bits == 4) return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    return row[x];
}

TEST(TurnDIB, PackedDepthsTurnExactlyWithZeroPadding) {
    TestHost t;
    for (std::int32_t bits : {1, 4, 8}) {
        std::int32_t w = 11, h = 5, stride = (w * bits + 31) / 32 * 4;
        std::vector<std::uint8_t> px(std::size_t(stride) * h);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = std::uint8_t(i * 73 + 5);
        // The palette is all zero; what matters is its 2^bits entries after the 40-byte header,
        // which must survive the turn unchanged.
        std::vector<std::int32_t> palette(std::size_t(1) << bits, 0);
        std::int32_t image = t.createImage({w, h, bits}, palette, px);
        TestHost::Block before = t.block(image);
        ASSERT_EQ(t.call("ts_TurnDIB", {integer(image), integer(90)}), 0);
        TestHost::Block turned = t.block(image);
        ASSERT_EQ(turned.width(), h);
        ASSERT_EQ(turned.height(), w);
        EXPECT_EQ(turned.headerBytes, before.headerBytes);
        EXPECT_EQ(std::memcmp(turned.bytes.data() + 40, before.bytes.data() + 40, before.headerBytes - 40), 0);
        // Clockwise: turned pixel (x, y) comes from the original's (y, h - 1 - x), so the
        // bottom-left pixel (0, 4) ends at the top-left.
        for (std::int32_t y = 0; y < w; ++y)
            for (std::int32_t x = 0; x < h; ++x)
                ASSERT_EQ(indexAt(turned, x, y), indexAt(before, y, h - 1 - x)) << bits << " bits at " << x << "," << y;
        // Bits after the last pixel of each turned row are zero.
        std::int32_t tstride = (h * bits + 31) / 32 * 4, used = h * bits;
        // At 1 bit and h = 5 a turned row is (5 + 31) / 32 * 4 = 4 bytes, leaving 27 padding bits
        // that must all be 0.
        for (std::int32_t r = 0; r < w; ++r)
            for (std::int32_t bit = used; bit < tstride * 8; ++bit)
                ASSERT_EQ(turned.pixels()[std::size_t(tstride) * r + bit / 8] >> (7 - bit % 8) & 1, 0) << bits;
        // Three more quarter turns make four, which must give back every original index.
        for (int i = 0; i < 3; ++i) ASSERT_EQ(t.call("ts_TurnDIB", {integer(image), integer(90)}), 0);
        TestHost::Block back = t.block(image);
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) ASSERT_EQ(indexAt(back, x, y), indexAt(before, x, y)) << bits;
        t.deleteImage(image);
    }
}

TEST(TurnDIB, HeaderRulesAndWideDepths) {
    TestHost t;
    for (std::int32_t bits : {16, 32}) {
        // Resolutions 1000 and 2000 go into the header; rows are 3 * bits / 8 bytes rounded up to
        // 4, so 8 bytes at 16 bits.
        std::int32_t image = t.createImage({3, 2, bits, 0, 0, 1000, 2000}, {},
                                           std::vector<std::uint8_t>(std::size_t(3 * bits / 8 + 3) / 4 * 4 * 2, 7));
        ASSERT_EQ(t.call("ts_TurnDIB", {integer(image), integer(-90)}), 0);
        TestHost::Block b = t.block(image);
        std::int32_t fields[7];
        // Seven 32-bit fields from offset 4: width, height, planes and depth together,
        // compression, image size, then the two resolutions.
        std::memcpy(fields, b.bytes.data() + 4, sizeof fields);
        EXPECT_EQ(fields[0], 2);    // width
        EXPECT_EQ(fields[1], 3);    // height
        EXPECT_EQ(fields[4], 0);    // biSizeImage
        EXPECT_EQ(fields[5], 1000); // resolution kept
        EXPECT_EQ(fields[6], 2000);
        t.deleteImage(image);
    }
}

TEST(TurnDIB, CompressedImagesComeBackCompressed) {
    TestHost t;
    for (std::int32_t degrees : {90, 180, 270}) {
        std::int32_t image = t.createImage({8, 4, 8}, {0, 0xFFFFFF}, std::vector<std::uint8_t>(32, 1));
        // The image is run-length compressed first; after the turn it must still be compressed
        // (compression 1) and decompress to index 1 throughout.
        ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(image)}), 0);
        ASSERT_EQ(t.call("ts_TurnDIB", {integer(image), integer(degrees)}), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.compression(), 1u) << degrees;
        ASSERT_EQ(t.call("ts_RLEtoDIB", {integer(image)}), 0);
        b = t.block(image);
        EXPECT_EQ(b.width(), degrees == 180 ? 8 : 4);
        for (std::uint32_t i = 0; i < b.imageBytes; ++i)
            if (i % 4 < std::uint32_t(b.width())) {
                ASSERT_EQ(b.pixels()[i], 1) << degrees;
            }
        t.deleteImage(image);
    }
}

TEST(TurnDIB, AllocationFailuresLeaveTheImageAsItWas) {
    TestHost t;
    for (std::int32_t degrees : {90, 180}) {
        std::int32_t image = t.createImage({9, 7, 8}, {0, 0xFFFFFF}, std::vector<std::uint8_t>(12 * 7, 1));
        ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(image)}), 0);
        TestHost::Block before = t.block(image);
        walkAllocations(
            t,
            [&] {
                return t.call("ts_TurnDIB", {integer(image), integer(degrees)}) == 0;
            },
            [&](std::int64_t) {
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                EXPECT_EQ(t.block(image), before);
            });
        t.deleteImage(image);
    }
}

TEST(TurnDIBex, ResultSizes) {
    TestHost t;
    const struct {
        std::int32_t angle, w, h;
    } cases[] = {{90000, 50, 100}, {180000, 100, 50}, {45000, 106, 106}, {30000, 112, 93},
                 {1000, 101, 52},  {1, 100, 50},      {-90000, 50, 100}, {360000, 100, 50}};
    for (const auto &c : cases) {
        std::int32_t image = t.createImage({100, 50, 24});
        ASSERT_EQ(t.call("ts_TurnDIBex", {integer(image), integer(c.angle)}), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.width(), c.w) << c.angle;
        EXPECT_EQ(b.height(), c.h) << c.angle;
        t.deleteImage(image);
    }
}

TEST(TurnDIBex, ZeroAngleOnlyConvertsTo24Bit) {
    TestHost t;
    for (std::int32_t angle : {0, 360000, -360000, 720000}) {
        // 8-bit 3 x 2 with stride 4: the bottom row holds indices 0, 1, 0 and the top row 1, 1, 0,
        // so top-down the colours read ABCDEF, ABCDEF, 123456, then 123456, ABCDEF, 123456.
        std::int32_t image = t.createImage({3, 2, 8}, {0x123456, 0xABCDEF}, {0, 1, 0, 0, 1, 1, 0, 0});
        ASSERT_EQ(t.call("ts_TurnDIBex", {integer(image), integer(angle)}), 0);
        TestHost::Block b = t.block(image);
        EXPECT_EQ(b.bitCount(), 24);
        EXPECT_EQ(b.width(), 3);
        EXPECT_EQ(pixels(b), (std::vector<std::uint32_t>{0xABCDEF, 0xABCDEF, 0x123456, 0x123456, 0xABCDEF, 0x123456}));
        t.deleteImage(image);
    }
}

TEST(TurnDIBex, QuarterTurnsAreClockwiseAndCornersTakeTheBackground) {
    TestHost t;
    auto colour = [](std::int32_t x, std::int32_t y) { return std::uint32_t(x == 0 && y == 0 ? 0x00FF00 : 0x0000FF); };
    std::int32_t a = image24(t, 4, 3, colour), b = image24(t, 4, 3, colour);
    // The third argument is the background colour; +90000 and -270000 must give the same pixels,
    // and the green top-left pixel ends at the top-right.
    ASSERT_EQ(t.call("ts_TurnDIBex", {integer(a), integer(90000), integer(0xFF0000)}), 0);
    ASSERT_EQ(t.call("ts_TurnDIBex", {integer(b), integer(-270000), integer(0xFF0000)}), 0);
    TestHost::Block ba = t.block(a);
    EXPECT_EQ(pixels(ba), pixels(t.block(b)));
    ASSERT_EQ(ba.width(), 3);
    EXPECT_EQ(at(ba, 2, 0), 0x00FF00u) << "the top-left corner ends at the top-right";
    t.deleteImage(a);
    t.deleteImage(b);

    std::int32_t image = image24(t, 20, 20, [](std::int32_t, std::int32_t) { return 0x0000FFu; });
    // At 45000 the corners of the 20 x 20 square take the background and the centre stays blue;
    // the row 13 above the middle, near the top, must hold some pixel that is neither colour.
    ASSERT_EQ(t.call("ts_TurnDIBex", {integer(image), integer(45000), integer(0xFF0000)}), 0);
    TestHost::Block r = t.block(image);
    EXPECT_EQ(at(r, 0, 0), 0xFF0000u);
    EXPECT_EQ(at(r, r.width() - 1, r.height() - 1), 0xFF0000u);
    EXPECT_EQ(at(r, r.width() / 2, r.height() / 2), 0x0000FFu);
    bool blended = false;
    for (std::int32_t x = 0; x < r.width(); ++x) {
        std::uint32_t c = at(r, x, r.height() / 2 - 13);
        blended |= c != 0xFF0000u && c != 0x0000FFu;
    }
    EXPECT_TRUE(blended) << "edges blend picture and background";
    t.deleteImage(image);

    std::int32_t one = image24(t, 1, 1, [](std::int32_t, std::int32_t) { return 0x808080u; });
    // At 33333 the turned box of one pixel is about 0.84 + 0.55 = 1.38 wide and high, which rounds
    // to 1.
    ASSERT_EQ(t.call("ts_TurnDIBex", {integer(one), integer(33333)}), 0);
    EXPECT_EQ(t.block(one).width(), 1);
    EXPECT_EQ(t.block(one).height(), 1);
    t.deleteImage(one);
}

TEST(TurnDIBex, AllocationFailuresLeaveTheImageAsItWas) {
    TestHost t;
    std::int32_t image = t.createImage({9, 7, 8}, {0, 0xFFFFFF}, std::vector<std::uint8_t>(12 * 7, 1));
    TestHost::Block before = t.block(image);
    walkAllocations(
        t,
        [&] {
            return t.call("ts_TurnDIBex", {integer(image), integer(30000)}) == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(image), before);
        });
    t.deleteImage(image);
}

TEST(Turns, UnknownHandlesAreNoImage) {
    TestHost t;
    for (const char *name : {"ts_TurnDIB", "ts_TurnDIBex"}) {
        t.clearError();
        EXPECT_EQ(t.call(name, {integer(4242), integer(90000)}), -1) << name;
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage) << name;
    }
}

} // namespace
