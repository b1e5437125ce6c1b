#include <gtest/gtest.h>

#include <cstring>

#include "geometry_reference.h"

namespace {

// Requests on a 37 x 23 destination and what each comes to, worked out from the paste
// rules: the source start wrapped into the source, the size limited to what the source offers
// from there (0 takes all of it), the rectangle clipped to the destination (a mirrored one
// dropping the source columns or rows that fall past the destination's far edge), and the
// unclipped rectangle's last column and row; or refused because it lies outside.
struct Rect {
    std::int32_t x, y, w, h, sx, sy;
};
struct Case {
    Rect request;
    std::int32_t sourceWidth, sourceHeight;
    reference::paste::Plan plan;
};
constexpr reference::paste::Plan Outside{{}, 0, 0, tessel::ErrPasteOutside};
// clang-format off
const Case cases[] = {
    {{0, 0, 0, 0, 0, 0}, 29, 19, {{0, 0, 29, 19, 0, 0}, 28, 18}},
    {{3, 2, 5, 4, 1, 2}, 29, 19, {{3, 2, 5, 4, 1, 2}, 7, 5}},
    {{-4, 1, 9, 3, 2, 0}, 29, 19, {{0, 1, 5, 3, 6, 0}, 4, 3}},
    {{30, 2, 11, 5, 0, 1}, 29, 19, {{30, 2, 7, 5, 0, 1}, 40, 6}},
    {{2, -3, 7, 6, 3, 4}, 29, 19, {{2, 0, 7, 3, 3, 7}, 8, 2}},
    {{5, 19, 4, 9, 0, 0}, 29, 19, {{5, 19, 4, 4, 0, 0}, 8, 27}},
    {{-2, -2, 40, 30, 0, 0}, 29, 19, {{0, 0, 27, 17, 2, 2}, 26, 16}},
    {{0, 0, -7, 3, 2, 1}, 29, 19, {{0, 0, -7, 3, 2, 1}, 6, 2}},
    {{-3, 4, -9, 2, 1, 1}, 29, 19, {{0, 4, -6, 2, 1, 1}, 5, 5}},
    {{33, 0, -8, -5, 0, 3}, 29, 19, {{33, 0, -4, -5, 4, 3}, 40, 4}},
    {{1, 20, -3, -6, 5, 2}, 29, 19, {{1, 20, -3, -3, 5, 5}, 3, 25}},
    {{4, 4, 1, 1, 6, 6}, 29, 19, {{4, 4, 1, 1, 6, 6}, 4, 4}},
    {{36, 22, 1, 1, 0, 0}, 29, 19, {{36, 22, 1, 1, 0, 0}, 36, 22}},
    {{0, 0, -1, -1, 28, 18}, 29, 19, {{0, 0, -1, -1, 28, 18}, 0, 0}},
    {{7, 3, 13, 1, -1, -1}, 29, 19, {{7, 3, 1, 1, 28, 18}, 7, 3}},
    {{9, 9, -13, 7, 31, 45}, 29, 19, {{9, 9, -13, 7, 2, 7}, 21, 15}},
    {{-28, 0, -29, -19, 0, 0}, 29, 19, {{0, 0, -1, -19, 0, 0}, 0, 18}},
    {{12, 5, 3, -19, 0, 0}, 29, 19, {{12, 5, 3, -18, 0, 1}, 14, 23}},
    {{0, 6, 29, 2, 0, 0}, 29, 19, {{0, 6, 29, 2, 0, 0}, 28, 7}},
    {{37, 0, 1, 1, 0, 0}, 29, 19, Outside},
    {{-30, 0, 10, 1, 0, 0}, 29, 19, Outside},
    {{2, 1, 28, 18, 0, 0}, 29, 19, {{2, 1, 28, 18, 0, 0}, 29, 18}},
    {{0, 0, 0, 0, 0, 0}, 37, 23, {{0, 0, 37, 23, 0, 0}, 36, 22}},
    {{3, 2, 5, 4, 1, 2}, 37, 23, {{3, 2, 5, 4, 1, 2}, 7, 5}},
    {{-4, 1, 9, 3, 2, 0}, 37, 23, {{0, 1, 5, 3, 6, 0}, 4, 3}},
    {{30, 2, 11, 5, 0, 1}, 37, 23, {{30, 2, 7, 5, 0, 1}, 40, 6}},
    {{2, -3, 7, 6, 3, 4}, 37, 23, {{2, 0, 7, 3, 3, 7}, 8, 2}},
    {{5, 19, 4, 9, 0, 0}, 37, 23, {{5, 19, 4, 4, 0, 0}, 8, 27}},
    {{-2, -2, 40, 30, 0, 0}, 37, 23, {{0, 0, 35, 21, 2, 2}, 34, 20}},
    {{0, 0, -7, 3, 2, 1}, 37, 23, {{0, 0, -7, 3, 2, 1}, 6, 2}},
    {{-3, 4, -9, 2, 1, 1}, 37, 23, {{0, 4, -6, 2, 1, 1}, 5, 5}},
    {{33, 0, -8, -5, 0, 3}, 37, 23, {{33, 0, -4, -5, 4, 3}, 40, 4}},
    {{1, 20, -3, -6, 5, 2}, 37, 23, {{1, 20, -3, -3, 5, 5}, 3, 25}},
    {{4, 4, 1, 1, 6, 6}, 37, 23, {{4, 4, 1, 1, 6, 6}, 4, 4}},
    {{36, 22, 1, 1, 0, 0}, 37, 23, {{36, 22, 1, 1, 0, 0}, 36, 22}},
    {{0, 0, -1, -1, 28, 18}, 37, 23, {{0, 0, -1, -1, 28, 18}, 0, 0}},
    {{7, 3, 13, 1, -1, -1}, 37, 23, {{7, 3, 1, 1, 36, 22}, 7, 3}},
    {{9, 9, -13, 7, 31, 45}, 37, 23, {{9, 9, -6, 1, 31, 22}, 14, 9}},
    {{-28, 0, -29, -19, 0, 0}, 37, 23, {{0, 0, -1, -19, 0, 0}, 0, 18}},
    {{12, 5, 3, -19, 0, 0}, 37, 23, {{12, 5, 3, -18, 0, 1}, 14, 23}},
    {{0, 6, 29, 2, 0, 0}, 37, 23, {{0, 6, 29, 2, 0, 0}, 28, 7}},
    {{37, 0, 1, 1, 0, 0}, 37, 23, Outside},
    {{-30, 0, 10, 1, 0, 0}, 37, 23, Outside},
    {{2, 1, 28, 18, 0, 0}, 37, 23, {{2, 1, 28, 18, 0, 0}, 29, 18}},
    {{0, 0, 0, 0, 0, 0}, 1, 1, {{0, 0, 1, 1, 0, 0}, 0, 0}},
    {{3, 2, 5, 4, 1, 2}, 1, 1, {{3, 2, 1, 1, 0, 0}, 3, 2}},
    {{-4, 1, 9, 3, 2, 0}, 1, 1, Outside},
    {{0, 0, -7, 3, 2, 1}, 1, 1, {{0, 0, -1, 1, 0, 0}, 0, 0}},
    {{33, 0, -8, -5, 0, 3}, 1, 1, {{33, 0, -1, -1, 0, 0}, 33, 0}},
    {{36, 22, 1, 1, 0, 0}, 1, 1, {{36, 22, 1, 1, 0, 0}, 36, 22}},
    {{7, 3, 13, 1, -1, -1}, 1, 1, {{7, 3, 1, 1, 0, 0}, 7, 3}},
    {{9, 9, -13, 7, 31, 45}, 1, 1, {{9, 9, -1, 1, 0, 0}, 9, 9}},
    {{-30, 0, 10, 1, 0, 0}, 1, 1, Outside},
    {{0, 0, 0, 0, 0, 0}, 13, 7, {{0, 0, 13, 7, 0, 0}, 12, 6}},
    {{3, 2, 5, 4, 1, 2}, 13, 7, {{3, 2, 5, 4, 1, 2}, 7, 5}},
    {{-4, 1, 9, 3, 2, 0}, 13, 7, {{0, 1, 5, 3, 6, 0}, 4, 3}},
    {{0, 0, -7, 3, 2, 1}, 13, 7, {{0, 0, -7, 3, 2, 1}, 6, 2}},
    {{33, 0, -8, -5, 0, 3}, 13, 7, {{33, 0, -4, -4, 4, 3}, 40, 3}},
    {{36, 22, 1, 1, 0, 0}, 13, 7, {{36, 22, 1, 1, 0, 0}, 36, 22}},
    {{7, 3, 13, 1, -1, -1}, 13, 7, {{7, 3, 1, 1, 12, 6}, 7, 3}},
    {{9, 9, -13, 7, 31, 45}, 13, 7, {{9, 9, -8, 4, 5, 3}, 16, 12}},
    {{-30, 0, 10, 1, 0, 0}, 13, 7, Outside},
};
// clang-format on

// A mode and the value of its field: the blend's percentage, the key (-1: a colour of the
// source, -2: white), the fade's width.
struct Mode {
    std::int32_t mode, param;
};
const Mode modes[] = {{0, 0}, {1, 0}, {1, 37}, {1, 50}, {1, 100},  {2, 0}, {2, -1}, {2, -2},
                      {3, 0}, {3, 1}, {3, 3},  {3, 40}, {3, 5000}, {4, 0}, {5, 9},  {-1, 0}};

tessel::PasteRequest requestOf(const Rect &rc, const Mode &m, const tessel::DibHandle *keySource) {
    tessel::PasteRequest r{rc.x, rc.y, rc.w, rc.h, rc.sx, rc.sy, tessel::PasteMode(m.mode), 0, {0, 0, 0}, 0, nullptr};
    if (m.mode == 1) r.blendPercent = m.param;
    if (m.mode == 3) r.fadeWidth = m.param;
    if (m.mode == 2 && m.param == -2) r.colourKey = {255, 255, 255};
    // A key that occurs in the source: its first pixel.
    if (m.mode == 2 && m.param == -1 && keySource)
        r.colourKey = {keySource->bits[0], keySource->bits[1], keySource->bits[2]};
    return r;
}

enum MaskKind { NoMask, OwnMask, DestinationMask };

void expectSamePaste(const tessel::DibHandle *destination, const tessel::DibHandle *source, bool self,
                     const tessel::DibHandle *mask, MaskKind maskKind, tessel::PasteRequest r,
                     const reference::paste::Plan &plan) {
    tessel::DibPtr fast = tessel::copyDib(destination), slow = tessel::copyDib(destination);
    tessel::DibPtr sourceBefore = tessel::copyDib(source);
    const tessel::DibHandle *fastSource = self ? fast.get() : source, *slowSource = self ? slow.get() : source;
    r.mask = maskKind == OwnMask ? mask : maskKind == DestinationMask ? fast.get() : nullptr;
    tessel::clearError();
    bool fastOk = tessel::pasteDib(fast.get(), fastSource, r);
    std::int32_t fastError = tessel::lastError();
    if (maskKind == DestinationMask) r.mask = slow.get();
    tessel::clearError();
    bool slowOk = reference::pasteDib(slow.get(), slowSource, r, plan);
    ASSERT_EQ(fastOk, slowOk);
    ASSERT_EQ(fastError, tessel::lastError());
    ASSERT_TRUE(reference::sameDib(fast.get(), slow.get()));
    if (!self) {
        ASSERT_TRUE(reference::sameDib(source, sourceBefore.get()));
    }
}

// The worker against the one-pixel-at-a-time reference over the table of requests, every mode
// and parameter kind, sources of several depths, self-paste and masks (the destination itself
// included). Results, error codes and every byte of the destination must agree; the source
// must stay as it was.
TEST(PasteKernels, MatchesThePixelByPixelReference) {
    tessel::DibPtr destination24 = reference::randomDib(37, 23, 24, 11),
                   destination8 = reference::randomDib(37, 23, 8, 12);
    // At least as large as every source, so a mask is refused only for not being 8-bit.
    tessel::DibPtr mask = reference::randomDib(40, 40, 8, 13);
    unsigned seed = 100;
    for (const Case &c : cases) {
        const Rect &rc = c.request;
        const bool destinationSized = c.sourceWidth == 37 && c.sourceHeight == 23;
        for (std::uint16_t bits : {24, 8, 4, 32}) {
            tessel::DibPtr source = reference::randomDib(c.sourceWidth, c.sourceHeight, bits, ++seed);
            for (const tessel::DibHandle *destination : {destination24.get(), destination8.get()})
                for (bool self : {false, true}) {
                    if (self && (!destinationSized || bits != 24)) continue;
                    for (const Mode &m : modes)
                        for (MaskKind maskKind : {NoMask, OwnMask, DestinationMask}) {
                            if (maskKind != NoMask && m.mode != 4) continue;
                            SCOPED_TRACE(testing::Message()
                                         << "source " << bits << " bits " << c.sourceWidth << "x" << c.sourceHeight
                                         << ", destination " << dibHeader(destination).biBitCount << " bits, self "
                                         << self << ", rect " << rc.x << "," << rc.y << " " << rc.w << "x" << rc.h
                                         << " from " << rc.sx << "," << rc.sy << ", mode " << m.mode << " param "
                                         << m.param << ", mask " << maskKind);
                            const tessel::DibHandle *keySource = self ? destination : source.get();
                            tessel::PasteRequest r = requestOf(rc, m, bits == 24 ? keySource : nullptr);
                            reference::paste::Plan plan = c.plan;
                            // The 24-bit destination as its own mask is refused once the rectangle is accepted.
                            if (!plan.error && maskKind == DestinationMask && dibHeader(destination).biBitCount != 8)
                                plan.error = tessel::ErrNoArgument;
                            expectSamePaste(destination, self ? destination : source.get(), self, mask.get(), maskKind,
                                            r, plan);
                        }
                }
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
            tessel::PasteRequest r{0, 0, 0, 0, 0, 0, tessel::PasteMode(mode), std::int32_t(a), {}, 0, mask.get()};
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
