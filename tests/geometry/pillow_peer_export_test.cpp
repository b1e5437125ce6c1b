// Where the mathematics coincide, our geometry must agree with Pillow's: an integer-factor
// reduction with reduce(k), quarter turns with transpose.
#include <gtest/gtest.h>

#include <random>

#include "../dib/pillow_decode.h"
#include "geometry_support.h"

using namespace geometrytest;

namespace {

// Pillow's RGB pixels (top row first) of a BMP file after a Python expression on `im`.
std::vector<std::uint8_t> pillowAfter(const std::string &path, const std::string &expression) {
    std::string command = "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\n"
                          "im = Image.open(sys.argv[1]).convert(\"RGB\")\nim = " +
                          expression + "\nsys.stdout.buffer.write(im.tobytes())' '" + path + "' 2>/dev/null";
    std::vector<std::uint8_t> out;
    FILE *p = popen(command.c_str(), "r");
    if (!p) return out;
    std::uint8_t chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.insert(out.end(), chunk, chunk + n);
    pclose(p);
    return out;
}

std::vector<std::uint8_t> rgbOf(const TestHost::Block &b) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t c : pixels(b))
        out.insert(out.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
    return out;
}

std::int32_t noiseImage(TestHost &t, std::int32_t w, std::int32_t h) {
    std::mt19937 random(w * 31 + h);
    return image24(t, w, h, [&](std::int32_t, std::int32_t) { return std::uint32_t(random() & 0xFFFFFF); });
}

class PillowPeer : public testing::Test {
protected:
    void SetUp() override {
        if (!pillowAvailable()) GTEST_SKIP() << "Debian's python3-pil is not installed";
    }
};

// Largest difference between our reduction by k (per axis) and Pillow's reduce.
int reduceDifference(TestHost &t, const std::string &dir, std::int32_t kx, std::int32_t ky) {
    std::int32_t image = noiseImage(t, 12 * kx, 7 * ky);
    TestHost::Block source = t.block(image);
    std::string path = dir + "/source" + std::to_string(kx) + "x" + std::to_string(ky) + ".bmp";
    EXPECT_TRUE(writeBmpFile(path, source.bytes, source.headerBytes));
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(image), integer(12), integer(7)}), 0);
    std::vector<std::uint8_t> ours = rgbOf(t.block(image));
    t.deleteImage(image);
    std::vector<std::uint8_t> theirs =
        pillowAfter(path, "im.reduce((" + std::to_string(kx) + ", " + std::to_string(ky) + "))");
    if (theirs.size() != ours.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    return worst;
}

TEST_F(PillowPeer, IntegerReductionEqualsReduce) {
    TestHost t;
    std::string dir = scratchDir("geometry-reduce");
    // One axis: both take the box mean with halves rounded up. Pillow divides by powers of two
    // exactly and by other factors through a fixed-point reciprocal that may land one below.
    for (std::int32_t k : {2, 4, 8}) EXPECT_EQ(reduceDifference(t, dir, k, 1), 0) << k;
    for (std::int32_t k : {3, 5}) EXPECT_LE(reduceDifference(t, dir, k, 1), 1) << k;
    // Both axes: we round after each pass, Pillow once.
    for (std::int32_t k : {2, 3, 4}) EXPECT_LE(reduceDifference(t, dir, k, k), 1) << k;
}

TEST_F(PillowPeer, QuarterTurnsEqualTranspose) {
    TestHost t;
    std::string dir = scratchDir("geometry-transpose");
    const std::pair<std::int32_t, const char *> turns[] = {
        {90, "im.transpose(Image.Transpose.ROTATE_270)"},
        {270, "im.transpose(Image.Transpose.ROTATE_90)"},
        {180, "im.transpose(Image.Transpose.ROTATE_180)"},
    };
    for (auto [degrees, expression] : turns) {
        std::int32_t image = noiseImage(t, 37, 23);
        TestHost::Block source = t.block(image);
        std::string path = dir + "/source" + std::to_string(degrees) + ".bmp";
        ASSERT_TRUE(writeBmpFile(path, source.bytes, source.headerBytes));
        ASSERT_EQ(t.call("ts_TurnDIB", {integer(image), integer(degrees)}), 0);
        EXPECT_EQ(rgbOf(t.block(image)), pillowAfter(path, expression)) << degrees;
        t.deleteImage(image);
    }
}

} // namespace
