#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "../dib/images.h"
#include "../dib/pillow_decode.h"
#include "alloc_walk.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The 24-bit pixel bytes (blue, green, red) of row y (bottom first) after conversion.
Bytes convertedRow(TestHost &t, std::int32_t image, std::int32_t y) {
    TestHost::Block b = t.block(image);
    std::int32_t stride = strideOf(b.width(), 24);
    return Bytes(b.pixels() + y * stride, b.pixels() + y * stride + b.width() * 3);
}

struct DepthCase {
    const char *name;
    std::int32_t bits, width;
    std::vector<std::int32_t> palette;
    Bytes row;
    Bytes expected; // blue, green, red per pixel
};

class ConvertDepths : public testing::TestWithParam<DepthCase> {};

TEST_P(ConvertDepths, PixelsAndHeader) {
    const DepthCase &c = GetParam();
    TestHost t;
    std::int32_t image = t.createImage({c.width, 1, c.bits, 0, 0, 3780, 2835, 0, 16}, c.palette,
                                       padRows({c.row}, strideOf(c.width, c.bits)));
    ASSERT_NE(image, 0);
    ASSERT_EQ(t.call("ts_DIBto24Bit", {integer(image)}), 0);
    TestHost::Block b = t.block(image);
    EXPECT_EQ(b.headerBytes, 40u);
    EXPECT_EQ(b.bitCount(), 24);
    EXPECT_EQ(b.compression(), 0u);
    EXPECT_EQ(b.imageBytes, std::uint32_t(strideOf(c.width, 24)));
    EXPECT_EQ(convertedRow(t, image, 0), c.expected);
    for (std::uint32_t i = std::uint32_t(c.width) * 3; i < b.imageBytes; ++i) EXPECT_EQ(b.pixels()[i], 0) << "padding";
    std::int32_t f[10];
    std::memcpy(f, b.bytes.data(), 40);
    EXPECT_EQ(f[0], 40);                         // biSize
    EXPECT_EQ(f[5], std::int32_t(b.imageBytes)); // biSizeImage
    EXPECT_EQ(f[6], 3780);                       // resolution survives
    EXPECT_EQ(f[7], 2835);
    EXPECT_EQ(f[8], 0);  // biClrUsed
    EXPECT_EQ(f[9], 16); // biClrImportant kept although no table follows
    t.deleteImage(image);
}

INSTANTIATE_TEST_SUITE_P(
    To24, ConvertDepths,
    testing::Values(
        DepthCase{"OneBitWidthOne", 1, 1, {0x010203, 0xA0B0C0}, {0x80}, {0xC0, 0xB0, 0xA0}},
        DepthCase{"OneBit", 1, 9, {0x010203, 0xA0B0C0}, {0b10110000, 0x80}, {0xC0, 0xB0, 0xA0, 3,    2,    1,   0xC0,
                                                                             0xB0, 0xA0, 0xC0, 0xB0, 0xA0, 3,   2,
                                                                             1,    3,    2,    1,    3,    2,   1,
                                                                             3,    2,    1,    0xC0, 0xB0, 0xA0}},
        DepthCase{
            "FourBit", 4, 3, {0, 0x112233, 0x445566}, {0x12, 0x00}, {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0, 0}},
        DepthCase{"EightBitIndexBeyondTheTableIsBlack",
                  8,
                  3,
                  {0x112233, 0x445566},
                  {1, 0, 77},
                  {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}},
        DepthCase{"SixteenBitDefaultLayout",
                  16,
                  3,
                  {},
                  {0xFF, 0x7F, 0x00, 0x80, 0x21, 0x04},
                  {255, 255, 255, 0, 0, 0, 8, 8, 8}},
        DepthCase{
            "ThirtyTwoBitDefaultLayout", 32, 2, {}, {0x56, 0x34, 0x12, 0xAA, 1, 2, 3, 4}, {0x56, 0x34, 0x12, 1, 2, 3}}),
    [](const testing::TestParamInfo<DepthCase> &i) { return std::string(i.param.name); });

TEST(ConvertTo24Bit, RleSourceIsExpandedOnACopy) {
    TestHost t;
    std::int32_t image =
        t.createImage({4, 2, 8, 1, 10, 0, 0, 3}, {0x0000FF, 0x00FF00, 0xFF0000}, {4, 1, 0, 0, 2, 2, 0, 0, 0, 1});
    ASSERT_NE(image, 0);
    ASSERT_EQ(t.call("ts_DIBto24Bit", {integer(image)}), 0);
    EXPECT_EQ(convertedRow(t, image, 0), (Bytes{0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(convertedRow(t, image, 1), (Bytes{0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 0, 0}));

    std::int32_t broken = t.createImage({4, 1, 8, 1, 6}, {}, {4, 1, 0, 0, 1, 1}); // a run above the top row
    TestHost::Block before = t.block(broken);
    t.clearError();
    EXPECT_EQ(t.call("ts_DIBto24Bit", {integer(broken)}), -1);
    EXPECT_EQ(t.lastError(), tessel::ErrRleDecode);
    EXPECT_EQ(t.block(broken), before);
    t.deleteImage(image);
    t.deleteImage(broken);
}

TEST(ConvertTo24Bit, MissingImageIsNoImage) {
    TestHost t;
    std::int32_t gone = t.createImage({1, 1, 8});
    t.deleteImage(gone);
    for (std::int32_t value : {0, gone}) {
        t.clearError();
        EXPECT_EQ(t.call("ts_DIBto24Bit", {integer(value)}), -1);
        EXPECT_EQ(t.lastError(), tessel::ErrNoImage);
    }
    EXPECT_GT(t.call("ts_DIBto24Bit", {omitted()}), 0);
}

TEST(ConvertTo24Bit, AllocationFailuresLeaveTheImage) {
    TestHost t;
    std::int32_t plain = t.createImage({17, 5, 8}, rampPalette(256));
    std::int32_t packed = t.createImage({17, 2, 4, 2, 8}, rampPalette(16), {17, 0x12, 0, 0, 3, 0x45, 0, 1});
    for (std::int32_t image : {plain, packed}) {
        TestHost::Block before = t.block(image);
        walkAllocations(
            t, [&] { return t.call("ts_DIBto24Bit", {integer(image)}) == 0; },
            [&](std::int64_t) {
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
                EXPECT_EQ(t.block(image), before);
            });
        EXPECT_EQ(t.block(image).bitCount(), 24);
        t.deleteImage(image);
    }
}

// Our images written as BMP files and decoded by Pillow give the same colours. The file format
// does not say how a 5-bit channel becomes 8 bits: we round 255 / 31 x v, Pillow truncates, so
// 16-bit channels may differ by one.
TEST(ConvertTo24Bit, AgreesWithPillowOnEveryDepth) {
    if (!pillowAvailable()) GTEST_SKIP() << "python3 with PIL is not installed";
    TestHost t;
    std::string dir = scratchDir("to24bit");
    for (std::int32_t bits : {1, 4, 8, 16, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const std::int32_t width = 45, height = 6, stride = strideOf(width, bits);
        Bytes pixels = runnyBytes(std::size_t(stride * height), std::uint32_t(bits));
        std::int32_t image = t.createImage({width, height, bits},
                                           bits <= 8 ? rampPalette(1 << bits) : std::vector<std::int32_t>{}, pixels);
        TestHost::Block b = t.block(image);
        std::string path = dir + "/depth" + std::to_string(bits) + ".bmp";
        ASSERT_TRUE(writeBmpFile(path, b.bytes, b.headerBytes));
        PillowImage p = pillowDecode(path, "RGB");
        ASSERT_EQ(p.pixels.size(), std::size_t(width * height * 3));
        ASSERT_EQ(t.call("ts_DIBto24Bit", {integer(image)}), 0);
        for (std::int32_t y = 0; y < height; ++y) {
            Bytes ours = convertedRow(t, image, height - 1 - y);
            for (std::int32_t x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k) {
                    int a = ours[std::size_t(3 * x + 2 - k)], b = p.pixels[std::size_t((y * width + x) * 3 + k)];
                    ASSERT_LE(std::abs(a - b), bits == 16 ? 1 : 0) << x << "," << y;
                }
        }
        t.deleteImage(image);
    }
}

} // namespace

namespace {

// The first pixel where our 24-bit rows (bottom first) and Pillow's RGB (top first) differ by
// more than the tolerance, or "" when none does.
std::string firstDifference(const TestHost::Block &b, const PillowImage &p, int tolerance) {
    if (p.width != b.width() || p.height != b.height()) return "size differs (Pillow could not read it?)";
    const std::int32_t stride = strideOf(b.width(), 24);
    for (std::int32_t y = 0; y < b.height(); ++y)
        for (std::int32_t x = 0; x < b.width(); ++x)
            for (int k = 0; k < 3; ++k) {
                int ours = b.pixels()[(b.height() - 1 - y) * stride + 3 * x + 2 - k];
                int theirs = p.pixels[std::size_t((y * b.width() + x) * 3 + k)];
                if (std::abs(ours - theirs) > tolerance)
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(k) +
                           ": " + std::to_string(ours) + " vs " + std::to_string(theirs);
            }
    return "";
}

// Every good file of the BMP suite, loaded and converted here, against Pillow's decode of the
// same file. 16-bit channels may differ by one (the format does not say how 5 bits widen to 8:
// we round, Pillow truncates). Two files are compared with the suite's plain file of the same
// picture instead: Pillow rejects rgb32bf.bmp ("unsupported bitfields layout") and misplaces
// pixels of pal4rle.bmp's absolute runs (its decode differs from pal4.bmp's). The files with
// V4 and V5 info headers are not read (the BMP reader takes 40- and 12-byte headers only).
TEST(ConvertTo24Bit, BmpSuiteAgreesWithPillow) {
    std::string suite = testdataDir().empty() ? "" : testdataDir() + "/bmpsuite/g";
    if (suite.empty() || !std::filesystem::is_directory(suite)) GTEST_SKIP() << "the BMP suite is not here";
    if (!pillowAvailable()) GTEST_SKIP() << "python3 with PIL is not installed";
    TestHost t;
    if (!t.find("ts_BMPtoDIB")) GTEST_SKIP() << "no BMP reader in this build";
    const std::map<std::string, std::string> reference = {{"rgb32bf.bmp", "rgb24.bmp"}, {"pal4rle.bmp", "pal4.bmp"}};
    const std::set<std::string> unread = {"pal8v4.bmp", "pal8v5.bmp"};
    int compared = 0;
    for (const auto &entry : std::filesystem::directory_iterator(suite)) {
        const std::string name = entry.path().filename().string();
        if (unread.count(name)) continue;
        SCOPED_TRACE(name);
        Variable &result = t.intArray(1);
        ASSERT_EQ(t.call("ts_BMPtoDIB", {string(entry.path().string()), variable(result)}), 0);
        std::int32_t image = TestHost::intAt(result, 0);
        const int tolerance = t.block(image).bitCount() == 16 ? 1 : 0;
        ASSERT_EQ(t.call("ts_DIBto24Bit", {integer(image)}), 0);
        auto ref = reference.find(name);
        PillowImage p = pillowDecode(suite + "/" + (ref == reference.end() ? name : ref->second), "RGB");
        EXPECT_EQ(firstDifference(t.block(image), p, tolerance), "");
        t.deleteImage(image);
        ++compared;
    }
    EXPECT_GE(compared, 25);
}

} // namespace
