/*
 * Tests the ts_PasteDIB export through a TestHost. Each test builds a grey destination and a
 * source whose pixels are coded by position, pastes with a given mode and parameter, and reads the
 * destination back in displayed coordinates. It checks clipping, wrapping, mirroring, each
 * combining mode, the refused requests and the errors they set. Failed calls must return -1 and
 * leave the destination block byte-for-byte as before. Each test clears the error before a call,
 * so lastError describes that call only.
 */
#include <gtest/gtest.h>

#include "alloc_walk.h"
#include "geometry_support.h"
#include "tessel/errors.h"

using namespace geometrytest;

namespace {

// Destination: grey 100 everywhere; source: pixel (x, y) = 0x0000XY-ish codes so that
// every source pixel is recognisable.
std::uint32_t code(std::int32_t x, std::int32_t y) {
    // Red holds y + 1 and green holds x + 1, so each pixel differs while both stay under 255; e.g.
    // code(3, 2) = 0x030407. Blue is always 7, so no code equals grey(100).
    return std::uint32_t(0x010000 * (y + 1) + 0x000100 * (x + 1) + 7);
}

// Fields follow ts_PasteDIB's arguments after the destination. A zero width or height pastes as
// large as both images allow, as in the BlendAndColourKey test. The param is the blend percent,
// the colour key, the fade width or the mask handle, depending on the mode.
struct Paste {
    std::int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, mode = 0, param = 0;
};

// Passes every argument as an integer, so none are omitted. The call returns 0 on success and -1
// on refusal.
std::int32_t paste(TestHost &t, std::int32_t dst, std::int32_t src, const Paste &p) {
    return t.call("ts_PasteDIB", {integer(dst), integer(p.x), integer(p.y), integer(p.w), integer(p.h), integer(src),
                                  integer(p.sx), integer(p.sy), integer(p.mode), integer(p.param)});
}

// The default fixture is an 8 x 6 destination of grey 100 and a 10 x 10 coded source, both deleted
// by the destructor.
struct Fixture {
    TestHost t;
    std::int32_t dst, src;
    Fixture(std::int32_t dw = 8, std::int32_t dh = 6, std::int32_t sw = 10, std::int32_t sh = 10) {
        dst = image24(t, dw, dh, [](std::int32_t, std::int32_t) { return grey(100); });
        src = image24(t, sw, sh, code);
    }
    ~Fixture() {
        t.deleteImage(dst);
        t.deleteImage(src);
    }
};

// With the position and size omitted, the whole 8 x 6 destination receives source pixel (x, y) at
// (x, y), because the source is larger in both directions.
TEST(PasteDIBKernels, DefaultsCopyTheTopLeftCornerAsLargeAsBothAllow) {
    Fixture f;
    ASSERT_EQ(f.t.call("ts_PasteDIB", {integer(f.dst), omitted(), omitted(), omitted(), omitted(), integer(f.src)}), 0);
    TestHost::Block b = f.t.block(f.dst);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 8; ++x) ASSERT_EQ(at(b, x, y), code(x, y));
}

// Third case: a mirrored width of -10 at x = -3 covers columns -3..6 and shows source column 6 -
// x. Columns -3..-1 are clipped away and column 7 stays grey. Fourth case: sx = -1 wraps to 9, so
// only one source column remains for the width of 2. Fifth case: sy = 13 wraps to row 3.
TEST(PasteDIBKernels, ClippingWrappingAndMirroring) {
    const struct {
        const char *what;
        Paste p;
        std::int32_t row; // destination row checked (y = 0 is the top)
        std::vector<std::uint32_t> expect;
    } cases[] = {
        {"x = -5, width 10: source columns 5..9 at 0..4",
         {-5, 0, 10, 1, 0, 0},
         0,
         {code(5, 0), code(6, 0), code(7, 0), code(8, 0), code(9, 0), grey(100), grey(100), grey(100)}},
        {"width -10 at x = 0: source columns 9 down to 2",
         {0, 0, -10, 1, 0, 0},
         0,
         {code(9, 0), code(8, 0), code(7, 0), code(6, 0), code(5, 0), code(4, 0), code(3, 0), code(2, 0)}},
        {"width -10 at x = -3: the clipped-off columns are the ones that showed the last source columns",
         {-3, 0, -10, 1, 0, 0},
         0,
         {code(6, 0), code(5, 0), code(4, 0), code(3, 0), code(2, 0), code(1, 0), code(0, 0), grey(100)}},
        {"sx = -1 starts at the last column",
         {2, 1, 2, 1, -1, 0},
         1,
         {grey(100), grey(100), code(9, 0), grey(100), grey(100), grey(100), grey(100), grey(100)}},
        {"sx = SW starts at column 0; sy wraps too",
         {6, 0, 0, 0, 10, 13},
         0,
         {grey(100), grey(100), grey(100), grey(100), grey(100), grey(100), code(0, 3), code(1, 3)}},
        {"negative height mirrors rows",
         {0, 0, 1, -3, 4, 0},
         0,
         {code(4, 2), grey(100), grey(100), grey(100), grey(100), grey(100), grey(100), grey(100)}},
    };
    // A fresh fixture per case keeps earlier pastes out of each row.
    for (const auto &c : cases) {
        Fixture f;
        ASSERT_EQ(paste(f.t, f.dst, f.src, c.p), 0) << c.what;
        TestHost::Block b = f.t.block(f.dst);
        std::vector<std::uint32_t> row;
        for (std::int32_t x = 0; x < 8; ++x) row.push_back(at(b, x, c.row));
        EXPECT_EQ(row, c.expect) << c.what;
    }
}

TEST(PasteDIBKernels, OutsideTheDestinationFailsWithoutChanges) {
    // These requests miss the destination entirely: x at width 8, y at height 6, columns -20..-11,
    // and rows -20..-11.
    const Paste outside[] = {{8, 0}, {0, 6}, {-20, 0, 10, 1}, {0, -20, 1, 10}};
    for (const Paste &p : outside) {
        Fixture f;
        TestHost::Block before = f.t.block(f.dst);
        f.t.clearError();
        EXPECT_EQ(paste(f.t, f.dst, f.src, p), -1);
        EXPECT_EQ(f.t.lastError(), tessel::ErrPasteOutside);
        EXPECT_EQ(f.t.block(f.dst), before);
    }
}

TEST(PasteDIBKernels, BlendAndColourKey) {
    {
        Fixture f;
        TestHost::Block before = f.t.block(f.dst);
        // The percentage weights the destination, so 150 behaves as 100 and keeps every
        // destination pixel.
        ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 1, 150}), 0);
        EXPECT_EQ(f.t.block(f.dst), before) << "150 acts as 100";
        // At 50 each channel is (source + 100) / 2 with integer division; e.g. blue 7 gives 53.
        ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 1, 50}), 0);
        std::uint32_t s = code(3, 2);
        std::uint32_t expect = ((s >> 16) + 100) / 2 << 16 | ((s >> 8 & 0xFF) + 100) / 2 << 8 | ((s & 0xFF) + 100) / 2;
        EXPECT_EQ(at(f.t.block(f.dst), 3, 2), expect);
    }
    {
        Fixture f;
        // Pixel 0 is copied, while pixel 1 equals the key, so the grey destination shows through
        // there.
        std::int32_t keyed = image24(f.t, 2, 1, [](std::int32_t x, std::int32_t) { return x ? 0xFF00FFu : 0x123456u; });
        ASSERT_EQ(paste(f.t, f.dst, keyed, {0, 0, 0, 0, 0, 0, 2, 0xFF00FF}), 0);
        TestHost::Block b = f.t.block(f.dst);
        EXPECT_EQ(at(b, 0, 0), 0x123456u);
        EXPECT_EQ(at(b, 1, 0), grey(100));
        f.t.deleteImage(keyed);
    }
}

TEST(PasteDIBKernels, EdgeFadeRingsFollowTheUnclippedRectangle) {
    TestHost t;
    std::int32_t dst = image24(t, 12, 1, [](std::int32_t, std::int32_t) { return grey(0); });
    std::int32_t src = image24(t, 20, 20, [](std::int32_t, std::int32_t) { return grey(200); });
    // Rectangle columns 0..11, rows -5..4 (clipped to row 0, which is 5 from the top edge).
    ASSERT_EQ(paste(t, dst, src, {0, -5, 12, 10, 0, 0, 3, 4}), 0);
    TestHost::Block b = t.block(dst);
    // Weights of the destination: 80, 60, 40, 20 % from the left and right edges.
    const std::uint32_t expect[12] = {40, 80, 120, 160, 200, 200, 200, 200, 160, 120, 80, 40};
    for (std::int32_t x = 0; x < 12; ++x) EXPECT_EQ(at(b, x, 0) & 0xFF, expect[x]) << x;
    Fixture f;
    // With a width of 0 every distance is at least the width, so every pixel is copied.
    ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 3, 0}), 0);
    EXPECT_EQ(at(f.t.block(f.dst), 0, 0), code(0, 0)) << "border 0 is a plain copy";
    t.deleteImage(dst);
    t.deleteImage(src);
}

TEST(PasteDIBKernels, AlphaMask) {
    Fixture f;
    // The 120 bytes fill ten rows of 12 bytes each, with every alpha set to 128. The result is
    // (source * 128 + destination * 127) / 255 per channel.
    std::int32_t mask =
        f.t.createImage({10, 10, 8}, std::vector<std::int32_t>(256, 0), std::vector<std::uint8_t>(120, 128));
    ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 4, mask}), 0);
    std::uint32_t s = code(1, 1), out = at(f.t.block(f.dst), 1, 1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out >> (8 * c) & 0xFF, ((s >> (8 * c) & 0xFF) * 128 + 100 * 127) / 255) << c;
    f.t.deleteImage(mask);
}

TEST(PasteDIBKernels, MasksThatDoNotCoverTheSourceAreRefused) {
    Fixture f;
    TestHost::Block before = f.t.block(f.dst);
    // Two masks are refused for this paste: small is only 3 x 3 against the 10 x 10 area read, and
    // deep is 24-bit rather than 8-bit.
    std::int32_t small = f.t.createImage({3, 3, 8});
    std::int32_t deep = f.t.createImage({10, 10, 24});
    for (std::int32_t mask : {small, deep}) {
        f.t.clearError();
        EXPECT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 4, mask}), -1);
        EXPECT_EQ(f.t.lastError(), tessel::ErrNoArgument);
        EXPECT_EQ(f.t.block(f.dst), before);
    }
    f.t.clearError();
    EXPECT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 4, 99999}), -1);
    EXPECT_EQ(f.t.lastError(), tessel::ErrNoImage);
    // A small mask is fine when the paste reads only what it covers.
    EXPECT_EQ(paste(f.t, f.dst, f.src, {0, 0, 3, 3, 0, 0, 4, small}), 0);
    f.t.deleteImage(small);
    f.t.deleteImage(deep);
}

TEST(PasteDIBKernels, OtherModesCopyAndEightBitDestinationsBecome24Bit) {
    // Modes outside 0..4 fall back to a plain copy and ignore the parameter 77.
    for (std::int32_t mode : {5, -1, 0}) {
        Fixture f;
        ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, mode, 77}), 0);
        EXPECT_EQ(at(f.t.block(f.dst), 4, 4), code(4, 4)) << mode;
    }
    TestHost t;
    std::int32_t dst = t.createImage({4, 4, 8}, {0x0000FF});
    std::int32_t src = t.createImage({2, 2, 8}, {0xFF0000});
    TestHost::Block srcBefore = t.block(src);
    // Both images are 8-bit with one-colour palettes. The destination becomes 24-bit, (0, 0) keeps
    // its palette colour, and the 2 x 2 source lands at (1, 1).
    ASSERT_EQ(paste(t, dst, src, {1, 1}), 0);
    TestHost::Block b = t.block(dst);
    EXPECT_EQ(b.bitCount(), 24);
    EXPECT_EQ(at(b, 0, 0), 0x0000FFu);
    EXPECT_EQ(at(b, 1, 1), 0xFF0000u);
    EXPECT_EQ(t.block(src), srcBefore) << "the source keeps its format";
    t.deleteImage(dst);
    t.deleteImage(src);
}

TEST(PasteDIBKernels, SelfPasteReadsTheUnchangedPicture) {
    TestHost t;
    std::int32_t image = image24(t, 6, 1, [](std::int32_t x, std::int32_t) { return grey(std::uint32_t(x * 10)); });
    // Shifting right by one must read the original row. Reading pixels already written would smear
    // grey(0) across the whole row.
    ASSERT_EQ(paste(t, image, image, {1, 0, 5, 1}), 0);
    std::vector<std::uint32_t> expect = {grey(0), grey(0), grey(10), grey(20), grey(30), grey(40)};
    EXPECT_EQ(pixels(t.block(image)), expect);
    t.deleteImage(image);
}

TEST(PasteDIBKernels, ZeroOrUnknownHandlesAreNoImage) {
    Fixture f;
    // A handle of 0 or an unknown handle on either side reports ErrNoImage.
    for (auto [d, s] : {std::pair{0, f.src}, std::pair{f.dst, 0}, std::pair{f.dst, 31337}}) {
        f.t.clearError();
        EXPECT_EQ(paste(f.t, d, s, {}), -1);
        EXPECT_EQ(f.t.lastError(), tessel::ErrNoImage);
    }
}

TEST(PasteDIBKernels, AllocationFailuresLeaveTheDestinationAsItWas) {
    TestHost t;
    std::int32_t dst = t.createImage({8, 6, 8}, {0x0000FF});
    std::int32_t src = t.createImage({5, 5, 4}, {0xFF0000});
    TestHost::Block before = t.block(dst), srcBefore = t.block(src);
    // The 8-bit destination and 4-bit source both need 24-bit conversions before the blend. The
    // second lambda requires ErrOutOfMemory and an untouched destination whenever it is called.
    walkAllocations(
        t,
        [&] {
            return paste(t, dst, src, {1, 1, 0, 0, 0, 0, 1, 30}) == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(dst), before);
        });
    EXPECT_EQ(t.block(src), srcBefore);
    t.deleteImage(dst);
    t.deleteImage(src);
}

} // namespace
