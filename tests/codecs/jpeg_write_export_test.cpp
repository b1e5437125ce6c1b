/*
 * Exercises the JPEG writer exported as ts_DIBtoJPG. Images are built in a TestHost and written to
 * scratch files, then read back by Pillow through pillowView and by ts_JPGtoDIB. The checks cover
 * format, subsampling, progressive mode, quantization tables, JFIF density, writing other bit
 * depths, error codes and out-of-memory handling. Each write must leave the source image's block
 * unchanged, checked by comparing block() copies taken before and after. Tests that depend on
 * Pillow skip when it is not installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "alloc_walk.h"
#include "codec_support.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace codectest;

namespace {

// A smooth picture, so that quality 100 without subsampling reproduces it closely.
std::vector<std::uint8_t> gradient(int w, int h) {
    // Rows are padded to 4 bytes as the DIB layout needs. For 37 pixels that is 111 bytes rounded
    // up to 112.
    const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> px(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = px.data() + stride * y + 3 * x;
            // At 37 × 21 the largest values are 144, 80 and 112, so no channel wraps and
            // neighbouring pixels differ by only a few levels.
            p[0] = std::uint8_t(4 * x), p[1] = std::uint8_t(4 * y), p[2] = std::uint8_t(2 * (x + y));
        }
    return px;
}

std::int32_t writeJpegFile(TestHost &t, const std::string &file, std::int32_t handle, Arg quality = omitted(),
                           Arg progressive = omitted()) {
    // omitted() arguments are left out of the call, so the defaults the export applies are what
    // get tested.
    return t.call("ts_DIBtoJPG", {string(file), integer(handle), quality, progressive});
}

// What we write opens in Pillow as a 4:4:4 JFIF file close to the source; Pillow's decode and
// ours agree exactly; baseline or progressive as asked.
TEST(JpegWrite, OpensInPillowCloseToTheSource) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dir = scratchDir("jpeg-write");
    TestHost t;
    std::int32_t image = t.createImage({37, 21, 24}, {}, gradient(37, 21));
    TestHost::Block before = t.block(image);
    std::vector<std::uint8_t> source = rgbOf(before);
    // Any nonzero flag asks for progressive output, so -7 must behave like 1.
    for (int progressive : {0, 1, -7}) {
        SCOPED_TRACE(progressive);
        std::string file = dir + "/g" + std::to_string(progressive) + ".jpg";
        ASSERT_EQ(writeJpegFile(t, file, image, omitted(), integer(progressive)), 0);
        EXPECT_EQ(t.block(image), before);
        PillowView v = pillowView(file);
        ASSERT_TRUE(v.ok);
        EXPECT_EQ(v.at("format"), "\"JPEG\"");
        EXPECT_EQ(v.at("size"), "[37,21]");
        EXPECT_EQ(v.at("sampling"), "0") << "no component is subsampled";
        EXPECT_EQ(v.at("info.progressive"), progressive ? "1" : "");
        ASSERT_EQ(v.pixels.size(), source.size());
        int worst = 0;
        for (std::size_t i = 0; i < source.size(); ++i)
            worst = std::max(worst, std::abs(int(std::uint8_t(v.pixels[i])) - source[i]));
        // At quality 100 with no subsampling, no channel may move more than 4 levels from the
        // source.
        EXPECT_LE(worst, 4);
        std::int32_t back = load(t, "ts_JPGtoDIB", file);
        std::vector<std::uint8_t> ours = rgbOf(t.block(back));
        // Our decoder must reproduce Pillow's decode of the same file exactly, not just
        // approximately.
        EXPECT_EQ(std::string(ours.begin(), ours.end()), v.pixels);
        t.deleteImage(back);
    }
    t.deleteImage(image);
}

// Quality goes to libjpeg unchanged: it limits values to 1..100, and omitted means 100.
TEST(JpegWrite, QualityIsPassedThrough) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dir = scratchDir("jpeg-quality");
    TestHost t;
    std::int32_t image = t.createImage({16, 16, 24}, {}, gradient(16, 16));
    auto tables = [&](Arg quality, const char *name) {
        std::string file = dir + "/" + name + ".jpg";
        EXPECT_EQ(writeJpegFile(t, file, image, quality), 0);
        PillowView v = pillowView(file);
        // The first two quantization tables stand for the quality used. Equal tables show that two
        // requests were clamped to the same value.
        return v.at("quantization.0") + v.at("quantization.1");
    };
    const std::string q1 = tables(integer(1), "q1"), q100 = tables(integer(100), "q100");
    EXPECT_NE(q1, q100);
    // Values below 1 give the same tables as 1, values above 100 the same as 100, and an omitted
    // quality the same as 100.
    EXPECT_EQ(tables(integer(0), "q0"), q1);
    EXPECT_EQ(tables(integer(-20), "qneg"), q1);
    EXPECT_EQ(tables(integer(250), "q250"), q100);
    EXPECT_EQ(tables(omitted(), "qdefault"), q100);
    EXPECT_NE(tables(integer(50), "q50"), q100);
    t.deleteImage(image);
}

struct DensityCase {
    std::int32_t xres, yres;
    const char *unit, *density;
};

TEST(JpegWrite, ResolutionBecomesDotsPerInch) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    // Pixels per metre become dots per inch: 3780 × 0.0254 ≈ 96 and 1181 × 0.0254 ≈ 30. If either
    // side is 0, unit 0 with density 1:1 is written. Out-of-range values are held to 1..65535, so
    // -5 gives 1 and 100000000 gives 65535.
    const DensityCase cases[] = {{2835, 2835, "1", "[72,72]"},
                                 {3780, 1181, "1", "[96,30]"},
                                 {2835, 0, "0", "[1,1]"},
                                 {0, 0, "0", "[1,1]"},
                                 {-5, 100000000, "1", "[1,65535]"}};
    std::string dir = scratchDir("jpeg-density");
    TestHost t;
    for (const DensityCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.xres << " x " << c.yres);
        std::int32_t image = t.createImage({4, 4, 24, 0, 0, c.xres, c.yres});
        ASSERT_EQ(writeJpegFile(t, dir + "/d.jpg", image), 0);
        PillowView v = pillowView(dir + "/d.jpg");
        EXPECT_EQ(v.at("info.jfif_unit"), c.unit);
        EXPECT_EQ(v.at("info.jfif_density"), c.density);
        t.deleteImage(image);
    }
    // 72 dots per inch read back as 2835 pixels per metre.
    std::int32_t image = t.createImage({4, 4, 24, 0, 0, 2835, 2835});
    ASSERT_EQ(writeJpegFile(t, dir + "/r.jpg", image), 0);
    std::int32_t back = load(t, "ts_JPGtoDIB", dir + "/r.jpg");
    // 72 dots per inch read back as (72 × 3937 + 50) / 100 = 2835.
    EXPECT_EQ(headerField(t.block(back), 24), 2835);
    EXPECT_EQ(headerField(t.block(back), 28), 2835);
    t.deleteImage(back);
    t.deleteImage(image);
}

// Other depths are written from their 24-bit form; the script's image keeps its format.
TEST(JpegWrite, OtherDepthsAreWrittenFromTheir24BitForm) {
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string dir = scratchDir("jpeg-depths");
    TestHost t;
    // Buffer sizes follow the padded stride: 1 byte per row padded to 4 for the 1-bit image, 8
    // bytes per row for 8-bit, and 16 for 16-bit.
    std::vector<std::int32_t> images = {
        t.createImage({8, 8, 1}, {0x000000, 0xFFFFFF}, std::vector<std::uint8_t>(32, 0xF0)),
        t.createImage({8, 8, 8}, {0x204060, 0xC0A080}, std::vector<std::uint8_t>(64, 1)),
        t.createImage({8, 8, 16}, {}, std::vector<std::uint8_t>(128, 0x42)),
    };
    std::int32_t rle = t.createImage({8, 8, 8}, {0x102030, 0x405060}, std::vector<std::uint8_t>(64, 1));
    // The same kind of 8-bit image, compressed first, so the writer must also accept an RLE
    // source.
    ASSERT_EQ(t.call("ts_DIBtoRLE", {integer(rle)}), 0);
    images.push_back(rle);
    for (std::int32_t image : images) {
        TestHost::Block before = t.block(image);
        SCOPED_TRACE(before.bitCount());
        ASSERT_EQ(writeJpegFile(t, dir + "/o.jpg", image), 0);
        EXPECT_EQ(t.block(image), before);
        Variable &copy = t.intArray(1);
        ASSERT_EQ(t.call("ts_CopyDIB", {integer(image), variable(copy)}), 0);
        // The expected pixels come from converting a copy with ts_DIBto24Bit, which leaves the
        // written image untouched for the check above.
        ASSERT_EQ(t.call("ts_DIBto24Bit", {integer(TestHost::intAt(copy, 0))}), 0);
        std::vector<std::uint8_t> expected = rgbOf(t.block(TestHost::intAt(copy, 0)));
        t.deleteImage(TestHost::intAt(copy, 0));
        PillowView v = pillowView(dir + "/o.jpg");
        ASSERT_EQ(v.pixels.size(), expected.size());
        // Lossy coding of these flat images may move each byte by at most 3.
        for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(std::uint8_t(v.pixels[i]), expected[i], 3) << i;
        t.deleteImage(image);
    }
}

TEST(JpegWrite, Failures) {
    TestHost t;
    std::int32_t image = t.createImage({2, 2, 24});
    t.clearError();
    EXPECT_EQ(writeJpegFile(t, "/nonexistent/dir/x.jpg", image), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
    t.clearError();
    // Handle 0 names no image and gives ErrNoImage before any file work.
    EXPECT_EQ(writeJpegFile(t, scratchDir("jpeg-write-fail") + "/x.jpg", 0), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    t.clearError();
    // 70000 pixels is beyond what libjpeg accepts as a width, so the failure comes from the
    // encoder as ErrJpeg.
    std::int32_t wide = t.createImage({70000, 1, 24});
    EXPECT_EQ(writeJpegFile(t, scratchDir("jpeg-write-fail") + "/w.jpg", wide), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrJpeg) << "libjpeg refuses widths beyond 65500";
    t.deleteImage(wide);
    t.deleteImage(image);
}

TEST(JpegWrite, AllocationFailuresAreReportedAndLeaveTheImageAlone) {
    std::string file = scratchDir("jpeg-write-walk") + "/w.jpg";
    TestHost t;
    // Both a 24-bit image and an 8-bit image that needs conversion are walked. Width 9 also gives
    // padded rows (27 bytes stored in 28).
    for (std::int32_t image : {t.createImage({9, 4, 24}), t.createImage({9, 4, 8}, {1, 2, 3})}) {
        TestHost::Block before = t.block(image);
        walkAllocations(
            t, [&] { return writeJpegFile(t, file, image) == 0; },
            [&](std::int64_t) {
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                EXPECT_EQ(t.block(image), before);
            });
        t.deleteImage(image);
    }
}

} // namespace
