/*
 * Checks ts_PaletteDIB, which copies a palette image's colour table into an integer variable as
 * 0x00RRGGBB values and returns minus the number of entries copied. The count follows colours
 * used, capped at 256, and images deeper than 8 bits have no table.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "images.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace dibtest;

namespace {

TEST(PaletteDIB, ReturnsTheEntriesAsScriptColours) {
    TestHost t;
    for (std::int32_t bits : {1, 4, 8}) {
        std::vector<std::int32_t> palette = rampPalette(1 << bits);
        std::int32_t image = t.createImage({3, 3, bits}, palette);
        Variable &out = t.intArray(16);
        // Returns -2, -16 and -256 for 1, 4 and 8 bits, growing the 16-element array where needed.
        EXPECT_EQ(t.call("ts_PaletteDIB", {integer(image), variable(out)}), -(1 << bits));
        EXPECT_EQ(out.rec.count, 1 << bits);
        EXPECT_EQ(out.rec.type, HOST_TYPE_INT);
        for (std::int32_t i = 0; i < (1 << bits); ++i) ASSERT_EQ(TestHost::intAt(out, i), palette[std::size_t(i)]) << i;
        t.deleteImage(image);
    }
}

TEST(PaletteDIB, ColoursUsedDecidesTheCountUpTo256) {
    TestHost t;
    std::int32_t few = t.createImage({3, 3, 8, 0, 0, 0, 0, 5}, rampPalette(5));
    Variable &out = t.intArray(16);
    EXPECT_EQ(t.call("ts_PaletteDIB", {integer(few), variable(out)}), -5);
    std::int32_t many = t.createImage({3, 3, 8, 0, 0, 0, 0, 300}, rampPalette(300));
    // 300 colours used is cut to 256, the most an 8-bit index can reach.
    EXPECT_EQ(t.call("ts_PaletteDIB", {integer(many), variable(out)}), -256);
    EXPECT_EQ(out.rec.count, 256);
    EXPECT_EQ(TestHost::intAt(out, 255), rampPalette(256)[255]);
    t.deleteImage(few);
    t.deleteImage(many);
}

TEST(PaletteDIB, DeepImagesHaveNone) {
    TestHost t;
    std::int32_t image = t.createImage({3, 3, 24});
    Variable &out = t.ints({1, 2, 3});
    t.clearError();
    // The call still returns 0 but empties the variable and records ErrNoPalette; once the image
    // is deleted the same handle gives ErrNoImage, again with 0.
    EXPECT_EQ(t.call("ts_PaletteDIB", {integer(image), variable(out)}), 0);
    EXPECT_EQ(out.rec.count, 0);
    EXPECT_EQ(t.lastError(), tessel::ErrNoPalette);
    t.deleteImage(image);
    t.clearError();
    EXPECT_EQ(t.call("ts_PaletteDIB", {integer(image), variable(out)}), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
}

} // namespace
