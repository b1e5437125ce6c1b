/*
 * Tests the ts_ColorDIB export through the test host: the number of distinct pixel values at each
 * depth, a run-length image counted on an expanded copy that leaves it unchanged, the result and
 * error word for a missing image, and what happens when allocations fail. Every case creates an
 * image in the host, compares its block before and after where that matters, and deletes it at the
 * end. The colorDib helper turns the export's negated count back into a positive number, and
 * walkAllocations drives the allocation-failure cases.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "alloc_walk.h"
#include "pixel_bytes.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace convtest;

namespace {

// The export returns the count as a negative number, so negating it lets the expected counts be
// written as plain positive numbers.
std::int32_t colorDib(TestHost &t, std::int32_t handle) { return -t.call("ts_ColorDIB", {integer(handle)}); }

TEST(ColorDIB, CountsPixelValuesByDepth) {
    TestHost t;
    struct Case {
        const char *what;
        std::initializer_list<std::int32_t> header;
        std::vector<std::int32_t> palette;
        std::vector<std::uint8_t> pixels;
        std::int32_t count;
    };
    // Rows are padded to 4 bytes, so a 9 x 2 image at 1 bit uses bytes 0-3 and 4-7. Index values
    // are counted, not colours: two identical palette entries still make 2 when both indices
    // appear, as byte 1's top bit does in the second case.
    const Case cases[] = {
        {"1 bit, all index 0", {9, 2, 1}, {0x123456, 0x123456}, {0, 0, 0, 0, 0, 0x7F, 0, 0}, 1},
        // the second row's bit after the width does not count
        {"1 bit, both indices of one colour", {9, 2, 1}, {0x123456, 0x123456}, {0, 0x80, 0, 0, 0, 0, 0, 0}, 2},
        {"4 bits, all sixteen", {16, 1, 4}, {}, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}, 16},
        {"4 bits, indices 0 and 15", {3, 1, 4}, {}, {0x0F, 0x0F, 0, 0}, 2},
        {"8 bits", {5, 1, 8}, {}, {7, 7, 200, 3, 200, 0, 0, 0}, 3},
        {"16 bits, bit 15 ignored", {2, 1, 16}, {}, {0x00, 0x00, 0x00, 0x80}, 1},
        {"16 bits, two values", {3, 1, 16}, {}, {0x01, 0x00, 0x01, 0x80, 0x02, 0x00, 0, 0}, 2},
        {"24 bits, one colour", {2, 2, 24}, {}, std::vector<std::uint8_t>(16, 0x42), 1},
        {"32 bits, top byte ignored", {3, 1, 32}, {}, {1, 2, 3, 0x00, 1, 2, 3, 0xAA, 1, 2, 3, 0xFF}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::int32_t image = t.createImage(c.header, c.palette, c.pixels);
        ASSERT_NE(image, 0);
        TestHost::Block before = t.block(image);
        EXPECT_EQ(colorDib(t, image), c.count);
        // Counting must leave the image's block exactly as it was.
        EXPECT_EQ(t.block(image), before);
        t.deleteImage(image);
    }
}

TEST(ColorDIB, ThreeHundredColours) {
    TestHost t;
    std::vector<std::uint32_t> colours = randomColours(300, 40 * 20, 5);
    std::int32_t image = t.createImage({40, 20, 24}, {}, packColours(40, 20, colours));
    EXPECT_EQ(colorDib(t, image), 300);
    t.deleteImage(image);
}

// RLE8: 3 x 2, rows "5 5 9" and "1 2 3"; counted on an expanded copy, the image stays compressed.
const std::vector<std::uint8_t> rle8 = {2, 5, 1, 9, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1};

TEST(ColorDIB, RunLengthImageIsCountedOnACopy) {
    TestHost t;
    std::int32_t image = t.createImage({3, 2, 8, 1, std::int32_t(rle8.size())}, {}, rle8);
    ASSERT_NE(image, 0);
    TestHost::Block before = t.block(image);
    EXPECT_EQ(colorDib(t, image), 5);
    EXPECT_EQ(t.block(image), before);
    t.deleteImage(image);
}

TEST(ColorDIB, NoImageCountsZero) {
    TestHost t;
    // Zero, an unknown handle and a negative one each give 0 with ErrNoImage. An omitted argument
    // is refused by the host itself with HostErrMissing.
    for (std::int32_t value : {0, 12345, -7}) {
        t.clearError();
        EXPECT_EQ(t.call("ts_ColorDIB", {integer(value)}), 0);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
    EXPECT_EQ(t.call("ts_ColorDIB", {omitted()}), tshost::HostErrMissing);
}

TEST(ColorDIB, AllocationFailures) {
    TestHost t;
    // A set that cannot be allocated gives 0 and leaves the error word alone.
    std::int32_t image = t.createImage({8, 8, 24});
    std::int32_t count = -1;
    // The first lambda reports success as a nonzero count. The second runs after each failed
    // attempt and checks that the error word is still 0.
    walkAllocations(
        t,
        [&] {
            t.clearError();
            count = colorDib(t, image);
            return count != 0;
        },
        [&](std::int64_t) { EXPECT_EQ(t.lastError(), 0); });
    // After the walk the call has succeeded, and the 8 x 8 image created without pixels holds a
    // single value.
    EXPECT_EQ(count, 1);
    t.deleteImage(image);
    // The copy of a run-length image that cannot be made reports its own code.
    std::int32_t rle = t.createImage({3, 2, 8, 1, std::int32_t(rle8.size())}, {}, rle8);
    TestHost::Block before = t.block(rle);
    // Success here means the full count of 5. A failed copy must set ErrOutOfMemory and leave the
    // compressed block untouched.
    walkAllocations(
        t, [&] { return colorDib(t, rle) == 5; },
        [&](std::int64_t) {
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            EXPECT_EQ(t.block(rle), before);
        });
    t.deleteImage(rle);
}

} // namespace
