#include <gtest/gtest.h>

#include "alloc_walk.h"
#include "geometry_reference.h"
#include "geometry_support.h"
#include "tessel/errors.h"

using namespace geometrytest;

namespace {

// Destination: grey 100 everywhere; source: pixel (x, y) = 0x0000XY-ish codes so that
// every source pixel is recognisable.
std::uint32_t code(std::int32_t x, std::int32_t y) {
    return std::uint32_t(0x010000 * (y + 1) + 0x000100 * (x + 1) + 7);
}

struct Paste {
    std::int32_t x = 0, y = 0, w = 0, h = 0, sx = 0, sy = 0, mode = 0, param = 0;
};

std::int32_t paste(TestHost &t, std::int32_t dst, std::int32_t src, const Paste &p) {
    return t.call("ts_PasteDIB", {integer(dst), integer(p.x), integer(p.y), integer(p.w), integer(p.h), integer(src),
                                  integer(p.sx), integer(p.sy), integer(p.mode), integer(p.param)});
}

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

TEST(PasteDIB, DefaultsCopyTheTopLeftCornerAsLargeAsBothAllow) {
    Fixture f;
    ASSERT_EQ(f.t.call("ts_PasteDIB", {integer(f.dst), omitted(), omitted(), omitted(), omitted(), integer(f.src)}), 0);
    TestHost::Block b = f.t.block(f.dst);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 8; ++x) ASSERT_EQ(at(b, x, y), code(x, y));
}

TEST(PasteDIB, ClippingWrappingAndMirroring) {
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
    for (const auto &c : cases) {
        Fixture f;
        ASSERT_EQ(paste(f.t, f.dst, f.src, c.p), 0) << c.what;
        TestHost::Block b = f.t.block(f.dst);
        std::vector<std::uint32_t> row;
        for (std::int32_t x = 0; x < 8; ++x) row.push_back(at(b, x, c.row));
        EXPECT_EQ(row, c.expect) << c.what;
    }
}

TEST(PasteDIB, OutsideTheDestinationFailsWithoutChanges) {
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

TEST(PasteDIB, BlendAndColourKey) {
    {
        Fixture f;
        TestHost::Block before = f.t.block(f.dst);
        ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 1, 150}), 0);
        EXPECT_EQ(f.t.block(f.dst), before) << "150 acts as 100";
        ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 1, 50}), 0);
        std::uint32_t s = code(3, 2);
        std::uint32_t expect = ((s >> 16) + 100) / 2 << 16 | ((s >> 8 & 0xFF) + 100) / 2 << 8 | ((s & 0xFF) + 100) / 2;
        EXPECT_EQ(at(f.t.block(f.dst), 3, 2), expect);
    }
    {
        Fixture f;
        std::int32_t keyed = image24(f.t, 2, 1, [](std::int32_t x, std::int32_t) { return x ? 0xFF00FFu : 0x123456u; });
        ASSERT_EQ(paste(f.t, f.dst, keyed, {0, 0, 0, 0, 0, 0, 2, 0xFF00FF}), 0);
        TestHost::Block b = f.t.block(f.dst);
        EXPECT_EQ(at(b, 0, 0), 0x123456u);
        EXPECT_EQ(at(b, 1, 0), grey(100));
        f.t.deleteImage(keyed);
    }
}

TEST(PasteDIB, EdgeFadeRingsFollowTheUnclippedRectangle) {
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
    ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 3, 0}), 0);
    EXPECT_EQ(at(f.t.block(f.dst), 0, 0), code(0, 0)) << "border 0 is a plain copy";
    t.deleteImage(dst);
    t.deleteImage(src);
}

TEST(PasteDIB, AlphaMask) {
    Fixture f;
    std::int32_t mask =
        f.t.createImage({10, 10, 8}, std::vector<std::int32_t>(256, 0), std::vector<std::uint8_t>(120, 128));
    ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, 4, mask}), 0);
    std::uint32_t s = code(1, 1), out = at(f.t.block(f.dst), 1, 1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out >> (8 * c) & 0xFF, ((s >> (8 * c) & 0xFF) * 128 + 100 * 127) / 255) << c;
    f.t.deleteImage(mask);
}

TEST(PasteDIB, MasksThatDoNotCoverTheSourceAreRefused) {
    Fixture f;
    TestHost::Block before = f.t.block(f.dst);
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

TEST(PasteDIB, OtherModesCopyAndEightBitDestinationsBecome24Bit) {
    for (std::int32_t mode : {5, -1, 0}) {
        Fixture f;
        ASSERT_EQ(paste(f.t, f.dst, f.src, {0, 0, 0, 0, 0, 0, mode, 77}), 0);
        EXPECT_EQ(at(f.t.block(f.dst), 4, 4), code(4, 4)) << mode;
    }
    TestHost t;
    std::int32_t dst = t.createImage({4, 4, 8}, {0x0000FF});
    std::int32_t src = t.createImage({2, 2, 8}, {0xFF0000});
    TestHost::Block srcBefore = t.block(src);
    ASSERT_EQ(paste(t, dst, src, {1, 1}), 0);
    TestHost::Block b = t.block(dst);
    EXPECT_EQ(b.bitCount(), 24);
    EXPECT_EQ(at(b, 0, 0), 0x0000FFu);
    EXPECT_EQ(at(b, 1, 1), 0xFF0000u);
    EXPECT_EQ(t.block(src), srcBefore) << "the source keeps its format";
    t.deleteImage(dst);
    t.deleteImage(src);
}

TEST(PasteDIB, SelfPasteReadsTheUnchangedPicture) {
    TestHost t;
    std::int32_t image = image24(t, 6, 1, [](std::int32_t x, std::int32_t) { return grey(std::uint32_t(x * 10)); });
    ASSERT_EQ(paste(t, image, image, {1, 0, 5, 1}), 0);
    std::vector<std::uint32_t> expect = {grey(0), grey(0), grey(10), grey(20), grey(30), grey(40)};
    EXPECT_EQ(pixels(t.block(image)), expect);
    t.deleteImage(image);
}

TEST(PasteDIB, ZeroOrUnknownHandlesAreNoImage) {
    Fixture f;
    for (auto [d, s] : {std::pair{0, f.src}, std::pair{f.dst, 0}, std::pair{f.dst, 31337}}) {
        f.t.clearError();
        EXPECT_EQ(paste(f.t, d, s, {}), -1);
        EXPECT_EQ(f.t.lastError(), tessel::ErrNoImage);
    }
}

// The worker against the one-pixel-at-a-time reference over a table of rectangles (clipped on
// each side, mirrored, odd and one-pixel sizes, wrapped), every mode and parameter kind, sources
// of several depths, self-paste and masks (the destination itself included). Results, error
// codes and every byte of the destination must agree; the source must stay as it was.
struct Rect {
    std::int32_t x, y, w, h, sx, sy;
};
const Rect rects[] = {
    {0, 0, 0, 0, 0, 0},       {3, 2, 5, 4, 1, 2},     {-4, 1, 9, 3, 2, 0},    {30, 2, 11, 5, 0, 1},
    {2, -3, 7, 6, 3, 4},      {5, 19, 4, 9, 0, 0},    {-2, -2, 40, 30, 0, 0}, {0, 0, -7, 3, 2, 1},
    {-3, 4, -9, 2, 1, 1},     {33, 0, -8, -5, 0, 3},  {1, 20, -3, -6, 5, 2},  {4, 4, 1, 1, 6, 6},
    {36, 22, 1, 1, 0, 0},     {0, 0, -1, -1, 28, 18}, {7, 3, 13, 1, -1, -1},  {9, 9, -13, 7, 31, 45},
    {-28, 0, -29, -19, 0, 0}, {12, 5, 3, -19, 0, 0},  {0, 6, 29, 2, 0, 0},    {37, 0, 1, 1, 0, 0},
    {-30, 0, 10, 1, 0, 0},    {2, 1, 28, 18, 0, 0},
};

struct Mode {
    std::int32_t mode, param;
};
const Mode modes[] = {{0, 0}, {1, 0}, {1, 37}, {1, 50},   {1, 100}, {2, 0}, {2, -1}, {3, 0},
                      {3, 1}, {3, 3}, {3, 40}, {3, 5000}, {4, 0},   {5, 9}, {-1, 0}};

enum MaskKind { NoMask, OwnMask, DestinationMask };

void expectSamePaste(const tessel::DibHandle *destination, const tessel::DibHandle *source, bool self,
                     const tessel::DibHandle *mask, MaskKind maskKind, tessel::PasteRequest r) {
    tessel::DibPtr fast = tessel::copyDib(destination), slow = tessel::copyDib(destination);
    tessel::DibPtr sourceBefore = tessel::copyDib(source);
    const tessel::DibHandle *fastSource = self ? fast.get() : source, *slowSource = self ? slow.get() : source;
    r.mask = maskKind == OwnMask ? mask : maskKind == DestinationMask ? fast.get() : nullptr;
    tessel::clearError();
    bool fastOk = tessel::pasteDib(fast.get(), fastSource, r);
    std::int32_t fastError = tessel::lastError();
    if (maskKind == DestinationMask) r.mask = slow.get();
    tessel::clearError();
    bool slowOk = reference::pasteDib(slow.get(), slowSource, r);
    ASSERT_EQ(fastOk, slowOk);
    ASSERT_EQ(fastError, tessel::lastError());
    ASSERT_TRUE(reference::sameDib(fast.get(), slow.get()));
    if (!self) {
        ASSERT_TRUE(reference::sameDib(source, sourceBefore.get()));
    }
}

TEST(PasteDIB, MatchesThePixelByPixelReference) {
    tessel::DibPtr destination24 = reference::randomDib(37, 23, 24, 11),
                   destination8 = reference::randomDib(37, 23, 8, 12);
    const struct {
        std::uint16_t bits;
        std::int32_t w, h;
    } sources[] = {{24, 29, 19}, {24, 1, 1}, {8, 29, 19}, {4, 13, 7}, {32, 29, 19}};
    tessel::DibPtr mask = reference::randomDib(40, 40, 8, 13);
    unsigned seed = 100;
    for (const auto &sd : sources) {
        tessel::DibPtr source = reference::randomDib(sd.w, sd.h, sd.bits, ++seed);
        for (const tessel::DibHandle *destination : {destination24.get(), destination8.get()})
            for (bool self : {false, true})
                for (const Rect &rc : rects)
                    for (const Mode &m : modes)
                        for (MaskKind maskKind : {NoMask, OwnMask, DestinationMask}) {
                            if (maskKind != NoMask && m.mode != 4) continue;
                            SCOPED_TRACE(testing::Message()
                                         << "source " << sd.bits << " bits " << sd.w << "x" << sd.h << ", destination "
                                         << dibHeader(destination).biBitCount << " bits, self " << self << ", rect "
                                         << rc.x << "," << rc.y << " " << rc.w << "x" << rc.h << " from " << rc.sx
                                         << "," << rc.sy << ", mode " << m.mode << " param " << m.param << ", mask "
                                         << maskKind);
                            tessel::PasteRequest r{rc.x,    rc.y,   rc.w, rc.h, rc.sx, rc.sy, tessel::PasteMode(m.mode),
                                                   m.param, nullptr};
                            // A key that occurs in the source: the packed form of its first pixel.
                            if (m.mode == 2 && m.param == -1 && sd.bits == 24) {
                                const std::uint8_t *p = source->bits;
                                r.param = std::int32_t(p[2] | p[1] << 8 | p[0] << 16);
                            }
                            expectSamePaste(destination, self ? destination : source.get(), self, mask.get(), maskKind,
                                            r);
                        }
    }
}

// Every destination, source and parameter value of the blend and the alpha mask, against the
// formulas with plain truncating division.
TEST(PasteDIB, BlendAndAlphaAreExactForEveryInput) {
    tessel::DibPtr destination = reference::randomDib(256, 256, 24, 1), source = reference::randomDib(256, 256, 24, 2);
    tessel::DibPtr mask = reference::randomDib(256, 256, 8, 3);
    // Destination bytes hold their column, source bytes their row: every (d, s) pair once per channel.
    for (std::int32_t y = 0; y < 256; ++y)
        for (std::int32_t x = 0; x < 768; ++x) {
            destination->bits[768 * y + x] = std::uint8_t(x / 3);
            source->bits[768 * y + x] = std::uint8_t(y);
        }
    tessel::DibPtr work = tessel::copyDib(destination.get());
    for (std::uint32_t a = 0; a <= 255; ++a) {
        std::memset(mask->bits, int(a), mask->imageBytes);
        for (std::int32_t mode : {1, 4}) {
            if (mode == 1 && a > 100) continue;
            std::memcpy(work->bits, destination->bits, destination->imageBytes);
            tessel::PasteRequest r{0, 0, 0, 0, 0, 0, tessel::PasteMode(mode), std::int32_t(a), mask.get()};
            ASSERT_TRUE(tessel::pasteDib(work.get(), source.get(), r));
            for (std::uint32_t y = 0; y < 256; ++y)
                for (std::uint32_t x = 0; x < 768; ++x) {
                    std::uint32_t d = x / 3, s = y;
                    std::uint32_t expect = mode == 1 ? (d * a + s * (100 - a)) / 100 : (s * a + d * (255 - a)) / 255;
                    ASSERT_EQ(work->bits[768 * y + x], expect)
                        << "mode " << mode << " a " << a << " d " << d << " s " << s;
                }
        }
    }
}

TEST(PasteDIB, AllocationFailuresLeaveTheDestinationAsItWas) {
    TestHost t;
    std::int32_t dst = t.createImage({8, 6, 8}, {0x0000FF});
    std::int32_t src = t.createImage({5, 5, 4}, {0xFF0000});
    TestHost::Block before = t.block(dst), srcBefore = t.block(src);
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
