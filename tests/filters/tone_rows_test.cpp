// Every 24-bit tone kernel this processor can run against the plain byte loop: random tables,
// runs of every short length and the lengths around the kernels' block sizes, starts at every
// alignment, and whole images with and without row end bytes.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/dib.h"
#include "filters/tone_rows.h"
#include "kernel_names.h"

using namespace tessel;

namespace {

// oneTable: the same table for all three channels (which a kernel may treat apart).
ToneTable randomTable(std::mt19937 &random, bool oneTable) {
    ToneTable t;
    for (int v = 0; v < 256; ++v) {
        t.blue[v] = std::uint8_t(random()), t.green[v] = std::uint8_t(random()), t.red[v] = std::uint8_t(random());
        if (oneTable) t.green[v] = t.red[v] = t.blue[v];
    }
    return t;
}

void plainLoop(std::uint8_t *p, std::size_t pixels, const ToneTable &t) {
    for (std::size_t x = 0; x < pixels; ++x, p += 3) p[0] = t.blue[p[0]], p[1] = t.green[p[1]], p[2] = t.red[p[2]];
}

std::vector<std::size_t> runLengths() {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 67; ++n) lengths.push_back(n);
    for (std::size_t n : {95, 96, 97, 127, 128, 129, 191, 192, 193, 1001}) lengths.push_back(n);
    return lengths;
}

class ToneRows : public testing::TestWithParam<ToneRowKernelInfo> {};

TEST_P(ToneRows, MatchThePlainLoopAndTouchNothingElse) {
    const ToneRowKernelInfo &kernel = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(1);
    for (std::size_t pixels : runLengths())
        for (std::size_t start = 0; start < 4; ++start) {
            ToneTable table = randomTable(random, start % 2 == 1);
            std::vector<std::uint8_t> expected(start + 3 * pixels + 70);
            for (std::uint8_t &b : expected) b = std::uint8_t(random());
            std::vector<std::uint8_t> actual = expected;
            plainLoop(expected.data() + start, pixels, table);
            kernel.run(actual.data() + start, pixels, table);
            ASSERT_EQ(actual, expected) << kernel.name << ": " << pixels << " pixels from byte " << start;
        }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ToneRows, testing::ValuesIn(ToneRowKernels),
                         [](const testing::TestParamInfo<ToneRowKernelInfo> &info) {
                             return std::string(info.param.name);
                         });

TEST(ToneRowKernels, PortableKernelIsAlwaysAvailable) {
    const ToneRowKernelInfo &last = std::end(ToneRowKernels)[-1];
    EXPECT_TRUE(last.supported());
    EXPECT_EQ(last.run, toneRowsPortable);
}

DibPtr noise24(std::int32_t width, std::int32_t height, std::mt19937 &random) {
    BitmapInfoHeader h{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
    DibPtr dib = createDib(&h, nullptr);
    for (std::uint32_t i = 0; i < dib->imageBytes; ++i) dib->bits[i] = std::uint8_t(random());
    return dib;
}

// Whole images through the chosen kernel: rows of every width up to 67 (most with end bytes,
// every fourth width without, so its rows run together), single columns and single rows.
TEST(ToneRowKernels, ImagesKeepTheirRowEndBytes) {
    std::mt19937 random(2);
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    for (std::int32_t w = 1; w <= 67; ++w) sizes.push_back({w, 3});
    for (std::int32_t n : {1, 2, 5, 64, 65, 300}) sizes.push_back({1, n}), sizes.push_back({n, 1});
    for (auto [width, height] : sizes) {
        DibPtr dib = noise24(width, height, random);
        ToneTable table = randomTable(random, width % 2 == 0);
        std::vector<std::uint8_t> expected(dib->bits, dib->bits + dib->imageBytes);
        std::uint32_t stride = dibStride(width, 24);
        for (std::int32_t y = 0; y < height; ++y)
            plainLoop(expected.data() + std::size_t(stride) * y, std::size_t(width), table);
        ASSERT_TRUE(applyToneTable(dib.get(), &table));
        ASSERT_EQ(std::vector<std::uint8_t>(dib->bits, dib->bits + dib->imageBytes), expected)
            << width << " x " << height;
    }
}

TEST(ToneRowKernels, IdentityTableLeavesEveryByte) {
    std::mt19937 random(3);
    DibPtr dib = noise24(5, 4, random);
    std::vector<std::uint8_t> before(dib->bits, dib->bits + dib->imageBytes);
    ToneTable identity;
    for (int v = 0; v < 256; ++v) identity.blue[v] = identity.green[v] = identity.red[v] = std::uint8_t(v);
    ASSERT_TRUE(applyToneTable(dib.get(), &identity));
    EXPECT_EQ(std::vector<std::uint8_t>(dib->bits, dib->bits + dib->imageBytes), before);
}

} // namespace
