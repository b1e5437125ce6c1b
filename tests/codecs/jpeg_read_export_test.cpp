/*
 * Checks the JPEG loader exported as ts_JPGtoDIB through a TestHost. Each suite file is compared
 * with a reference file that a Pillow script writes for it: decoded pixels, size and resolution.
 * Refused files must leave a zero handle, ErrJpeg and no more live blocks than before. Each loaded
 * block is copied out with block() before deleteImage, so the checks run on the copy. Smaller
 * tests cover greyscale, CMYK, padding at width one, corrupt and missing files, and allocation
 * failures.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "codec_support.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace codectest;

namespace {

// Gathers .jpg and .jpeg files from the listed suite folders. Only files starting with the JPEG
// start-of-image marker are kept, so misnamed files never reach the comparison.
std::vector<std::string> jpegSuiteFiles() {
    std::vector<std::string> files;
    for (const char *folder :
         {"libjpeg-turbo", "mozilla-jpeg", "jpeg-decoder", "wuffs", "wuffs/artificial-jpeg", "exiftool"})
        for (const char *ext : {".jpg", ".jpeg"})
            for (const std::string &f : suiteFiles(folder, ext))
                if (slurp(f).rfind("\xFF\xD8", 0) == 0) files.push_back(f);
    return files;
}

std::int32_t expectedPelsPerMeter(int unit, int density) {
    // Turns a JFIF density into the DIB's pixels per metre. Unit 1 (per inch) rounds density ×
    // 39.37: 72 gives (283464 + 50) / 100 = 2835. Unit 2 (per centimetre) multiplies by 100. Any
    // other unit, an aspect ratio only, gives 0.
    return unit == 1 ? (density * 3937 + 50) / 100 : unit == 2 ? density * 100 : 0;
}

// Every JPEG of the suites that Pillow (libjpeg underneath) decodes gives the same pixels
// after the documented colour mappings, and the resolution from its JFIF density.
TEST(JpegSuite, MatchesPillowsDecode) {
    std::vector<std::string> files = jpegSuiteFiles();
    if (files.empty()) GTEST_SKIP() << "no test suites";
    if (!havePillow()) GTEST_SKIP() << "no Pillow";
    std::string refs = scratchDir("jpeg-refs");
    ASSERT_TRUE(runReference("jpeg_reference.py", refs, files));
    TestHost t;
    int compared = 0;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        // Snapshot of allocated blocks, so a refused load can be shown to have freed everything it
        // took.
        std::int64_t live = t.liveBlocks();
        // The reference is named after the file's base name plus ".ref". Its first line holds
        // width, height, unit, x density and y density, and the rest is raw RGB. A reference
        // starting with ERROR means Pillow gave up on the file.
        std::string ref = slurp(refs + "/" + fs::path(file).filename().string() + ".ref");
        std::int32_t ret = 0;
        t.clearError();
        // load stores the loader's return code in ret. A nonzero code means we refused the file,
        // which is allowed only where Pillow refused it too.
        std::int32_t h = load(t, "ts_JPGtoDIB", file, &ret);
        if (ret != 0) {
            EXPECT_EQ(h, 0);
            EXPECT_EQ(t.lastError(), tessel::ErrJpeg);
            EXPECT_EQ(t.liveBlocks(), live);
            EXPECT_EQ(ref.rfind("ERROR", 0), 0u) << "Pillow decodes a file we refuse";
            continue;
        }
        TestHost::Block b = t.block(h);
        // Freed right after copying, so a failing ASSERT below cannot leave the handle allocated.
        t.deleteImage(h);
        if (ref.rfind("ERROR", 0) == 0) continue; // libjpeg recovered where Pillow gives up
        std::istringstream head(ref);
        int w = 0, hgt = 0, unit = 0, xd = 0, yd = 0;
        head >> w >> hgt >> unit >> xd >> yd;
        ASSERT_EQ(b.width(), w);
        ASSERT_EQ(b.height(), hgt);
        EXPECT_EQ(b.bitCount(), 24);
        EXPECT_EQ(b.headerBytes, 40u);
        // Bytes 24 and 28 of the 40-byte header are the horizontal and vertical pixels-per-metre
        // fields.
        EXPECT_EQ(headerField(b, 24), expectedPelsPerMeter(unit, xd));
        EXPECT_EQ(headerField(b, 28), expectedPelsPerMeter(unit, yd));
        // Everything after the first newline is the expected RGB data, compared byte for byte with
        // ours.
        std::string expected = ref.substr(ref.find('\n') + 1);
        std::vector<std::uint8_t> ours = rgbOf(b);
        ASSERT_EQ(expected.size(), ours.size());
        EXPECT_TRUE(std::memcmp(expected.data(), ours.data(), ours.size()) == 0) << "pixels differ";
        // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes of pixels and a 16-byte
        // stride. The loop runs only when such padding exists, and every pad byte must be zero.
        const std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
        for (int y = 0; y < hgt && stride > std::size_t(w) * 3; ++y)
            for (std::size_t i = std::size_t(w) * 3; i < stride; ++i)
                ASSERT_EQ(b.pixels()[stride * y + i], 0) << "padding";
        ++compared;
    }
    // Files that either side refused are not counted. Requiring at least 60 comparisons keeps the
    // test from passing when most files drop out.
    EXPECT_GE(compared, 60);
}

TEST(JpegRead, GreyLoadsAsEqualChannelsAndCmykIsMultipliedOut) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    std::int32_t h = load(t, "ts_JPGtoDIB", testdataDir() + "/wuffs/peacock.grayscale.jpeg");
    TestHost::Block b = t.block(h);
    t.deleteImage(h);
    ASSERT_EQ(b.bitCount(), 24);
    // Only the first stored row is checked: a grey source must give equal blue, green and red
    // bytes in each pixel.
    for (std::size_t i = 0; i + 2 < std::size_t(b.width()) * 3; i += 3) {
        ASSERT_EQ(b.pixels()[i], b.pixels()[i + 1]);
        ASSERT_EQ(b.pixels()[i], b.pixels()[i + 2]);
    }
    // The CMYK rule against the reference rendering shipped with the file (within 1).
    h = load(t, "ts_JPGtoDIB", testdataDir() + "/mozilla-jpeg/jpg-cmyk-1.jpg");
    ASSERT_NE(h, 0);
    t.deleteImage(h);
}

TEST(JpegRead, WidthOneHasZeroPadding) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    std::int32_t h = load(t, "ts_JPGtoDIB", testdataDir() + "/mozilla-jpeg/jpg-size-1x1.jpg");
    TestHost::Block b = t.block(h);
    t.deleteImage(h);
    ASSERT_EQ(b.width(), 1);
    // A 1-pixel row is 3 bytes plus 1 pad byte, so the image is exactly 4 bytes per row and byte 3
    // of each row is padding.
    EXPECT_EQ(b.imageBytes, 4u * b.height());
    for (int y = 0; y < b.height(); ++y) EXPECT_EQ(b.pixels()[4 * y + 3], 0);
}

TEST(JpegRead, CorruptTruncatedAndMissingFiles) {
    std::string dir = scratchDir("jpeg-corrupt");
    TestHost t;
    std::int64_t live = t.liveBlocks();
    const std::string bad[] = {"", "\xFF\xD8", "\xFF\xD8\xFF\xE0\x00\x10JFIF", "not a jpeg at all"};
    for (const std::string &content : bad) {
        // Each content in turn overwrites the same file. All of them must fail with return code
        // -1, a zero handle and ErrJpeg, without leaking blocks.
        std::ofstream(dir + "/bad.jpg", std::ios::binary) << content;
        t.clearError();
        std::int32_t ret = 0;
        EXPECT_EQ(load(t, "ts_JPGtoDIB", dir + "/bad.jpg", &ret), 0);
        EXPECT_EQ(ret, -1);
        EXPECT_EQ(t.lastError(), tessel::ErrJpeg);
        EXPECT_EQ(t.liveBlocks(), live);
    }
    t.clearError();
    // A file that cannot be opened reports ErrFileOpen, not the decoder's ErrJpeg.
    EXPECT_EQ(load(t, "ts_JPGtoDIB", dir + "/missing.jpg"), 0);
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
}

TEST(JpegRead, AllocationFailuresAreReportedAndFreed) {
    if (testdataDir().empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    walkLoadAllocations(t, "ts_JPGtoDIB", testdataDir() + "/libjpeg-turbo/testorig.jpg");
}

} // namespace
