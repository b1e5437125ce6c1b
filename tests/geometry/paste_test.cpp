#include <gtest/gtest.h>

#include <cstring>

#include "geometry_reference.h"

namespace {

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

TEST(PasteKernels, MatchesThePixelByPixelReference) {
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
TEST(PasteKernels, BlendAndAlphaAreExactForEveryInput) {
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

} // namespace
