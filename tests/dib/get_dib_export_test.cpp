/*
 * Drives the ts_HeadDIB and ts_GetDIB exports through a TestHost, which calls an export by name
 * with integer, variable or omitted arguments and exposes the last error and the result value.
 * Images come from createImage, whose first array holds width, height, bit count, compression and
 * image size, with colours used eighth. ts_GetDIB is expected to return minus the image byte count
 * and to leave the palette entry count as the result value; both exports answer a missing handle
 * with -1 and ErrNoImage.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "alloc_walk.h"
#include "images.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(HeadDIB, FillsTheNineHeaderElements) {
    TestHost t;
    std::int32_t image = t.createImage({5, 3, 4, 0, 0, 3780, -2, 7, 3}, rampPalette(7));
    Variable &header = t.bytes(64); // any variable with room: it becomes an integer array
    ASSERT_EQ(t.call("ts_HeadDIB", {integer(image), variable(header)}), 0);
    EXPECT_EQ(header.rec.type, HOST_TYPE_INT);
    // The fifth element is the computed image size: a 4-bit row of 5 pixels takes (5 * 4 + 31) /
    // 32 * 4 = 4 bytes, times 3 rows gives 12, though the image was created with 0 there.
    const std::int32_t expected[9] = {5, 3, 4, 0, 12, 3780, -2, 7, 3};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(TestHost::intAt(header, i), expected[i]) << i;

    Variable &small = t.intArray(2); // too small: given room for nine
    ASSERT_EQ(t.call("ts_HeadDIB", {integer(image), variable(small)}), 0);
    // The two-element array is grown to nine rather than the call failing.
    EXPECT_EQ(small.rec.count, 9);
    EXPECT_EQ(TestHost::intAt(small, 8), 3);
    t.deleteImage(image);
}

TEST(HeadDIB, MissingImageIsNoImage) {
    TestHost t;
    Variable &header = t.intArray(9);
    for (std::int32_t value : {0, 99}) {
        t.clearError();
        EXPECT_EQ(t.call("ts_HeadDIB", {integer(value), variable(header)}), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
    // With the header variable omitted, handle 0 gives a positive code instead of the -1 of a
    // missing image.
    EXPECT_GT(t.call("ts_HeadDIB", {integer(0), omitted()}), 0);
}

struct GetResult {
    std::int32_t ret, entries;
    Variable *header, *palette, *pixels;
};

// The palette and pixel variables start smaller than most images used here (16 entries, 4 bytes),
// so calls have to grow them.
GetResult getDib(TestHost &t, std::int32_t image) {
    Variable &h = t.intArray(9), &pal = t.intArray(16), &px = t.bytes(4);
    std::int32_t r = t.call("ts_GetDIB", {integer(image), variable(h), variable(pal), variable(px)});
    return {r, t.resultValue(), &h, &pal, &px};
}

TEST(GetDIB, CopiesHeaderPaletteAndPixelsAndLeavesBufferTooSmall) {
    TestHost t;
    std::vector<std::int32_t> palette = rampPalette(20);
    Bytes pixels = padRows({{1, 2, 3}, {4, 5, 6}}, 4);
    std::int32_t image = t.createImage({3, 2, 8, 0, 0, 1, 2, 20, 0}, palette, pixels);
    t.clearError();
    GetResult g = getDib(t, image);
    // -8 is minus the image bytes: 3 pixels of 8 bits pad to a 4-byte row, times 2 rows.
    EXPECT_EQ(g.ret, -8);
    EXPECT_EQ(g.entries, 20);
    EXPECT_EQ(g.palette->rec.count, 20);
    EXPECT_EQ(g.palette->rec.type, HOST_TYPE_INT);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(TestHost::intAt(*g.palette, i), palette[std::size_t(i)]) << i;
    EXPECT_EQ(Bytes(tshost::bytes(*g.pixels), tshost::bytes(*g.pixels) + 8), pixels);
    EXPECT_EQ(TestHost::intAt(*g.header, 0), 3);
    EXPECT_EQ(TestHost::intAt(*g.header, 4), 8);
    EXPECT_EQ(TestHost::intAt(*g.header, 7), 20);
    // Although every part was filled, ErrBufferTooSmall is still left set afterwards.
    EXPECT_EQ(t.lastError(), tessel::ErrBufferTooSmall);
    t.deleteImage(image);
}

TEST(GetDIB, MasksCountAsEntriesAndStreamsAreCopiedRaw) {
    TestHost t;
    std::int32_t bitfields = t.createImage({2, 2, 16, 3});
    GetResult g = getDib(t, bitfields);
    // The three bit-field masks are counted and copied as palette entries; -8 is the 2 x 2 16-bit
    // image at a 4-byte stride.
    EXPECT_EQ(g.entries, 3);
    EXPECT_EQ(g.palette->rec.count, 3);
    EXPECT_EQ(g.ret, -8);

    Bytes stream = {4, 1, 0, 0, 0, 1};
    std::int32_t packed = t.createImage({4, 1, 8, 1, 6, 0, 0, 2}, rampPalette(2), stream);
    g = getDib(t, packed);
    // For compression 1 the return is minus the stored stream length, 6, not the 4 bytes the row
    // expands to (a run of 4, end of line, end of bitmap).
    EXPECT_EQ(g.ret, -6);
    EXPECT_EQ(g.entries, 2);
    EXPECT_EQ(Bytes(tshost::bytes(*g.pixels), tshost::bytes(*g.pixels) + 6), stream);
    t.deleteImage(bitfields);
    t.deleteImage(packed);
}

// The pixel variable is resized to imageBytes through the host on every call, also when it
// already has room; the palette array is resized when more than 16 entries are stored.
TEST(GetDIB, AsksTheHostToResizeEveryTime) {
    TestHost t;
    std::int32_t image = t.createImage({3, 2, 8, 0, 0, 0, 0, 20}, rampPalette(20), padRows({{1, 2, 3}, {4, 5, 6}}, 4));
    Variable &h = t.intArray(9), &pal = t.intArray(300), &px = t.bytes(1000);
    ASSERT_EQ(t.call("ts_GetDIB", {integer(image), variable(h), variable(pal), variable(px)}), -8);
    EXPECT_EQ(px.rec.size, 8) << "the host was not asked to resize the pixel variable";
    // 80 bytes is 20 entries of 4 bytes, the count colours used gives.
    EXPECT_EQ(pal.rec.size, 80) << "the host was not asked to resize the palette array";
    EXPECT_EQ(pal.rec.count, 20);

    // A host that refuses to resize fails the call, even though the variable had room.
    Variable &refusing = t.bytes(1000);
    refusing.limit = 4;
    t.clearError();
    EXPECT_EQ(t.call("ts_GetDIB", {integer(image), variable(h), variable(pal), variable(refusing)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);

    // Up to 16 entries a palette array with room is used as it is; a shorter one is grown.
    std::int32_t small = t.createImage({3, 2, 4}, rampPalette(16));
    Variable &room = t.intArray(40), &shortPal = t.intArray(2);
    ASSERT_EQ(t.call("ts_GetDIB", {integer(small), variable(h), variable(room), variable(px)}), -8);
    // 160 bytes is the 40 entries the array was made with: its size is kept and only the count
    // drops to 16.
    EXPECT_EQ(room.rec.size, 160);
    EXPECT_EQ(room.rec.count, 16);
    ASSERT_EQ(t.call("ts_GetDIB", {integer(small), variable(h), variable(shortPal), variable(px)}), -8);
    EXPECT_GE(shortPal.rec.size, 64);
    EXPECT_EQ(TestHost::intAt(shortPal, 15), rampPalette(16)[15]);
    t.deleteImage(image);
    t.deleteImage(small);
}

TEST(GetDIB, MissingImageIsNoImage) {
    TestHost t;
    t.clearError();
    EXPECT_EQ(getDib(t, 0).ret, -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
}

TEST(GetDIB, AllocationFailureIsReported) {
    TestHost t;
    std::int32_t image = t.createImage({30, 20, 8});
    // A run counts as complete only when it returns -640, that is 30 pixels at 8 bits padded to 32
    // bytes per row, times 20 rows; the second callback requires ErrOutOfMemory.
    walkAllocations(
        t, [&] { return getDib(t, image).ret == -640; },
        [&](std::int64_t) { EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory); });
    t.deleteImage(image);
}

} // namespace
