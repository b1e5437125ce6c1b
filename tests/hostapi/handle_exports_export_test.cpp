/*
 * Drives the handle-based image exports ts_CreateDIB, ts_CopyDIB and ts_DeleteDIB through
 * TestHost, which calls an export by name with arguments built as variables, integers or omitted.
 * Results come back through one-integer result variables, the return value and the host's last
 * error, and t.block exposes the bytes behind a handle. The first fields of the header array give
 * width, height and bit count, as the cases use them. walkAllocations repeats an attempt while
 * allocations fail, and checks that each failed attempt left no handle and reported out of memory.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "alloc_walk.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;

namespace {

struct Created {
    std::int32_t ret, handle;
};

// The export writes the new handle into a one-integer result variable. The handle is read whatever
// the return value, and the failure tests expect it to be 0.
Created create(TestHost &t, Variable &header, Arg palette, Variable &pixels) {
    Variable &result = t.intArray(1);
    std::int32_t r = t.call("ts_CreateDIB", {variable(header), palette, variable(pixels), variable(result)});
    return {r, TestHost::intAt(result, 0)};
}

TEST(CreateDIBExport, BuildsHeaderPaletteAndPixels) {
    TestHost t;
    Variable &header = t.ints({2, 2, 1, 0, 0, 2835, 2835, 0, 0});
    Variable &palette = t.ints({0x112233, 0xAABBCC});
    Variable &pixels = t.bytes({0x80, 0, 0, 0, 0x40, 0, 0, 0});
    Created c = create(t, header, variable(palette), pixels);
    ASSERT_EQ(c.ret, 0);
    TestHost::Block b = t.block(c.handle);
    // The header is 40 bytes plus 4 bytes for each of the 2 palette entries.
    ASSERT_EQ(b.headerBytes, 48u);
    ASSERT_EQ(b.imageBytes, 8u);
    // Palette integers 0xRRGGBB are stored as the bytes B, G, R, 0, starting at byte 40.
    const std::uint8_t colours[8] = {0x33, 0x22, 0x11, 0, 0xCC, 0xBB, 0xAA, 0};
    EXPECT_EQ(std::memcmp(b.bytes.data() + 40, colours, 8), 0);
    // A 2×2 1-bit image pads each row to 4 bytes, so there are 8 image bytes, with row 1 starting
    // at offset 4.
    EXPECT_EQ(b.pixels()[0], 0x80);
    EXPECT_EQ(b.pixels()[4], 0x40);
    std::int32_t xres;
    // The sixth header value lands at byte 24 of the block's header.
    std::memcpy(&xres, b.bytes.data() + 24, 4);
    EXPECT_EQ(xres, 2835);
    t.deleteImage(c.handle);
}

TEST(CreateDIBExport, MissingColoursReadAsZeroAndPaletteIsReadOnlyToItsCount) {
    TestHost t;
    Variable &header = t.ints({1, 1, 8, 0, 0, 0, 0, 0, 0});
    Variable &palette = t.ints({0xFFFFFF});
    Variable &pixels = t.bytes(4);
    Created c = create(t, header, variable(palette), pixels);
    ASSERT_EQ(c.ret, 0);
    TestHost::Block b = t.block(c.handle);
    // An 8-bit image gets 256 entries, 40 + 256 × 4 = 1064 bytes, even though only one colour is
    // given.
    EXPECT_EQ(b.headerBytes, 1064u);
    EXPECT_EQ(b.bytes[40], 0xFF);
    for (std::size_t i = 44; i < 1064; ++i) ASSERT_EQ(b.bytes[i], 0) << i;
    t.deleteImage(c.handle);
}

TEST(CreateDIBExport, BitCountZeroStillTakesThePaletteAsAVariable) {
    TestHost t;
    Variable &header = t.ints({2, 2, 0, 0, 0, 0, 0, 0, 0});
    Variable &pixels = t.bytes(16);
    // An integer where the palette variable belongs is the host's "variable required" error.
    EXPECT_EQ(create(t, header, integer(0), pixels).ret, tshost::HostErrNotVariable);
    Variable &palette = t.intArray(1);
    Created c = create(t, header, variable(palette), pixels);
    ASSERT_EQ(c.ret, 0);
    // A bit count of 0 yields a 24-bit block.
    EXPECT_EQ(t.block(c.handle).bitCount(), 24);
    t.deleteImage(c.handle);
}

TEST(CreateDIBExport, DeepImagesIgnoreTheirPaletteArgument) {
    TestHost t;
    Variable &header = t.ints({2, 2, 24, 0, 0, 0, 0, 0, 0});
    Variable &pixels = t.bytes(16);
    Created c = create(t, header, omitted(), pixels);
    ASSERT_EQ(c.ret, 0);
    t.deleteImage(c.handle);
}

TEST(CreateDIBExport, NonIntegerVariablesReturnSix) {
    TestHost t;
    Variable &text = t.bytes(64);
    Variable &pixels = t.bytes(16);
    // A byte variable where integers belong makes the export return 6, whether it is in the header
    // or the palette place.
    EXPECT_EQ(create(t, text, variable(text), pixels).ret, 6);
    Variable &header = t.ints({1, 1, 8, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(create(t, header, variable(text), pixels).ret, 6);
}

TEST(CreateDIBExport, SourceShorterThanTheImageIsRefused) {
    TestHost t;
    t.clearError();
    // 100×100 at 24 bits needs far more than the 100 bytes given, so the call fails with -1,
    // handle 0 and ErrNoArgument.
    Variable &header = t.ints({100, 100, 24, 0, 0, 0, 0, 0, 0});
    Variable &pixels = t.bytes(100);
    Created c = create(t, header, omitted(), pixels);
    EXPECT_EQ(c.ret, -1);
    EXPECT_EQ(c.handle, 0);
    EXPECT_EQ(t.lastError(), tessel::ErrNoArgument);
}

TEST(CreateDIBExport, TopDownRowsAndRleRules) {
    TestHost t;
    Variable &header = t.ints({1, -2, 24, 0, 0, 0, 0, 0, 0});
    Variable &pixels = t.bytes({1, 2, 3, 0, 4, 5, 6, 0});
    Created c = create(t, header, omitted(), pixels);
    ASSERT_EQ(c.ret, 0);
    TestHost::Block b = t.block(c.handle);
    // The negative height marks top-down source rows, so the stored block's first row is the
    // source's last: 4, 5, 6 comes before 1, 2, 3.
    EXPECT_EQ(b.height(), 2);
    EXPECT_EQ(b.pixels()[0], 4);
    EXPECT_EQ(b.pixels()[4], 1);
    t.deleteImage(c.handle);

    // A top-down height together with a fourth field of 1 is refused with ErrTopDownRle.
    Variable &rle = t.ints({4, -4, 8, 1, 8, 0, 0, 0, 0});
    Variable &palette = t.intArray(2);
    t.clearError();
    EXPECT_EQ(create(t, rle, variable(palette), pixels).ret, -1);
    EXPECT_EQ(t.lastError(), tessel::ErrTopDownRle);
}

TEST(CreateDIBExport, AllocationFailuresAreReportedAndFreed) {
    TestHost t;
    Variable &header = t.ints({16, 16, 8, 0, 0, 0, 0, 0, 0});
    Variable &palette = t.ints({1, 2, 3});
    Variable &pixels = t.bytes(16 * 16);
    std::int32_t made = 0;
    walkAllocations(
        t,
        [&] {
            Created c = create(t, header, variable(palette), pixels);
            made = c.handle;
            return c.ret == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(made, 0);
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
        });
    // made holds the handle of the final, successful attempt.
    t.deleteImage(made);
}

TEST(CopyDIBExport, CopiesTheWholeBlock) {
    TestHost t;
    std::int32_t image = t.createImage({3, 3, 8}, {0x123456, 0x654321}, std::vector<std::uint8_t>(12, 1));
    ASSERT_NE(image, 0);
    Variable &result = t.intArray(1);
    ASSERT_EQ(t.call("ts_CopyDIB", {integer(image), variable(result)}), 0);
    std::int32_t copy = TestHost::intAt(result, 0);
    EXPECT_NE(copy, image);
    EXPECT_EQ(t.block(copy), t.block(image));
    t.deleteImage(image);
    // Deleting the source leaves the copy's bytes in place.
    EXPECT_FALSE(t.block(copy).bytes.empty()); // the copy lives on its own
    t.deleteImage(copy);
}

TEST(CopyDIBExport, AllocationFailuresAreReportedAndFreed) {
    TestHost t;
    std::int32_t image = t.createImage({40, 30, 24});
    TestHost::Block before = t.block(image);
    std::int32_t made = 0;
    walkAllocations(
        t,
        [&] {
            Variable &result = t.intArray(1);
            std::int32_t r = t.call("ts_CopyDIB", {integer(image), variable(result)});
            made = TestHost::intAt(result, 0);
            return r == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(made, 0);
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            // A failed copy must leave the source block unchanged.
            EXPECT_EQ(t.block(image), before);
        });
    t.deleteImage(made);
    t.deleteImage(image);
}

TEST(Handles, MisusedValuesAreNoImage) {
    TestHost t;
    std::int32_t image = t.createImage({2, 2, 24});
    ASSERT_GT(image, 0);
    Variable &v = t.ints({image});
    ASSERT_EQ(t.call("ts_DeleteDIB", {variable(v)}), 0);
    // A successful delete sets the handle variable to 0.
    EXPECT_EQ(TestHost::intAt(v, 0), 0);
    // Zero, the freed handle, negatives, 1, the largest int, the next value up, and the freed
    // handle with one high bit flipped.
    const std::int32_t bad[] = {0, image, -1, 1, 0x7FFFFFFF, image + 1, image ^ (1 << 25)};
    for (std::int32_t value : bad) {
        SCOPED_TRACE(value);
        Variable &h = t.ints({value});
        t.clearError();
        EXPECT_EQ(t.call("ts_DeleteDIB", {variable(h)}), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
        Variable &result = t.ints({99});
        t.clearError();
        EXPECT_EQ(t.call("ts_CopyDIB", {integer(value), variable(result)}), -1);
        // On failure the result variable is reset from 99 to 0.
        EXPECT_EQ(TestHost::intAt(result, 0), 0);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
}

TEST(Handles, FreedValueIsNotReissuedToAnotherImage) {
    TestHost t;
    std::int32_t first = t.createImage({2, 2, 24});
    t.deleteImage(first);
    std::int32_t second = t.createImage({2, 2, 24});
    EXPECT_NE(first, second);
    // The freed handle shows no bytes, even after a new image has been created.
    EXPECT_TRUE(t.block(first).bytes.empty());
    EXPECT_FALSE(t.block(second).bytes.empty());
    t.deleteImage(second);
}

TEST(Handles, DeleteOfAStringVariableIsNoImage) {
    TestHost t;
    Variable &text = t.bytes(8);
    t.clearError();
    EXPECT_EQ(t.call("ts_DeleteDIB", {variable(text)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
}

} // namespace
