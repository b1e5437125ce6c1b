#include <gtest/gtest.h>

#include <utility>

#include "geometry_reference.h"

namespace {

// The worker against the one-pixel-at-a-time reference: every depth, odd and one-pixel sizes,
// rows without padding, more source rows than one band, both quarter turns, compressed
// sources; every byte of the result must agree.
TEST(TurnDIB, QuarterTurnsMatchThePixelByPixelReference) {
    struct Size {
        std::int32_t w, h;
    };
    const Size sizes[] = {{1, 1},   {1, 9},   {9, 1},   {2, 3},   {3, 2},  {11, 5}, {17, 33}, {33, 70},
                          {67, 45}, {130, 9}, {5, 131}, {36, 40}, {64, 4}, {4, 64}, {7, 516}, {6, 777}};
    const struct {
        std::uint16_t bits;
        bool bitfields, rle;
    } formats[] = {{1, false, false},  {4, false, false},  {8, false, false}, {16, false, false}, {16, true, false},
                   {24, false, false}, {32, false, false}, {32, true, false}, {8, false, true},   {4, false, true}};
    unsigned seed = 1;
    for (const auto &f : formats)
        for (const Size &s : sizes)
            // Each angle with the quarter turns it makes, written out.
            for (auto [degrees, quarters] : {std::pair{90, 1u}, {270, 3u}, {-90, 3u}}) {
                SCOPED_TRACE(testing::Message() << f.bits << " bits" << (f.rle ? " rle" : "") << ", " << s.w << "x"
                                                << s.h << ", " << degrees);
                tessel::DibPtr source = reference::randomDib(s.w, s.h, f.bits, ++seed, f.bitfields);
                ASSERT_TRUE(source);
                if (f.rle) {
                    ASSERT_TRUE(tessel::compressRle(source.get()));
                }
                tessel::DibPtr fast = tessel::copyDib(source.get()), slow = tessel::copyDib(source.get());
                ASSERT_TRUE(tessel::turnDib(fast.get(), degrees));
                ASSERT_TRUE(reference::turnDib(slow.get(), quarters));
                ASSERT_TRUE(reference::sameDib(fast.get(), slow.get()));
            }
}

// The worker against the one-pixel-at-a-time reference: angles in every quadrant and near the
// axes, sizes down to one pixel, odd widths, several backgrounds (black, grey, a colour); every
// byte must agree. The larger sizes have tiles of the result wholly inside the source, wholly
// outside it and across its edges. Its pixels come from the chosen kernel, so it runs at every
// kernel level.
TEST(TurnDIBexKernels, MatchesThePixelByPixelReference) {
    const std::int32_t angles[] = {1,      999,    30000,  45000,  60000,  89999,  90001,
                                   135000, 179999, 180001, 200000, 269999, 300000, 359999};
    const std::pair<std::int32_t, std::int32_t> sizes[] = {
        {1, 1}, {2, 1}, {1, 3}, {2, 2}, {3, 5}, {7, 4}, {33, 17}, {17, 33}, {64, 48}, {101, 3}, {300, 200}, {130, 260}};
    unsigned seed = 7;
    for (std::int32_t a : angles)
        for (auto [w, h] : sizes)
            for (std::int32_t background : {0, 0x123456, -1}) {
                SCOPED_TRACE(testing::Message() << a << " at " << w << "x" << h << ", background " << background);
                tessel::DibPtr source = reference::randomDib(w, h, 24, ++seed);
                ASSERT_TRUE(source);
                tessel::DibPtr expected = reference::angle::turned(source.get(), a, background);
                ASSERT_TRUE(expected);
                ASSERT_TRUE(tessel::turnDibByAngle(source.get(), a,
                                                   tessel::toBgr(tessel::ScriptColour{std::uint32_t(background)})));
                ASSERT_TRUE(reference::sameDib(source.get(), expected.get()));
            }
}

} // namespace
