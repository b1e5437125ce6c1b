// Repaint of whole 24-bit images against the rule, pixel by pixel, through every 24-bit kernel
// this processor can run (the AVX2 one tests each channel of 32 pixels at once).
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "core/dib.h"
#include "filters/filters.h"
#include "filters/repaint_rows.h"
#include "kernel_names.h"
#include "simd/cpu.h"

using namespace tessel;

namespace {

// The 24-bit rule, pixel by pixel: the last pair whose source is the pixel's colour decides.
std::vector<std::uint8_t> expectedRepaint(std::vector<std::uint8_t> bytes, std::int32_t width, std::int32_t height,
                                          const std::vector<RepaintPair> &pairs) {
    std::uint32_t stride = dibStride(width, 24);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t *p = bytes.data() + std::size_t(stride) * y + 3 * std::size_t(x);
            std::uint32_t colour = p[2] | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
            for (const RepaintPair &pair : pairs)
                if (pair.from.value == colour)
                    p[2] = std::uint8_t(pair.to.value), p[1] = std::uint8_t(pair.to.value >> 8),
                    p[0] = std::uint8_t(pair.to.value >> 16);
        }
    return bytes;
}

struct RepaintCase {
    std::int32_t pairs, width, height;
};

using RepaintKernel = KernelInfo<RepaintRowKernel>;

class RepaintKernels : public ::testing::TestWithParam<std::tuple<RepaintCase, RepaintKernel>> {};

// Pixels are sources, colours that share one or two channels with a source, and noise, so that
// every outcome of a per-channel test is met at every position of a block.
TEST_P(RepaintKernels, MatchTheRuleAtEveryPosition) {
    const auto [c, kernel] = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(std::uint32_t(c.pairs * 7919 + c.width));
    std::vector<RepaintPair> pairs;
    for (std::int32_t i = 0; i < c.pairs; ++i) {
        std::uint32_t from =
            i % 5 == 4 ? pairs[std::size_t(i - 1)].from.value : std::uint32_t(random() & 0xFFFFFF); // repeated sources
        pairs.push_back({ColourRef{i % 11 == 10 ? from | 0x01000000u : from},
                         ColourRef{std::uint32_t(random() & 0xFFFFFF)}}); // a source above 24 bits
    }
    BitmapInfoHeader h{40, c.width, c.height, 1, 24, 0, 0, 0, 0, 0, 0};
    DibPtr dib = createDib(&h, nullptr);
    ASSERT_TRUE(dib);
    for (std::uint32_t i = 0; i + 3 <= dib->imageBytes; i += 3) {
        std::uint32_t colour = random() & 0xFFFFFF, kind = random() % 4;
        if (c.pairs && kind < 3) {
            std::uint32_t source = pairs[random() % pairs.size()].from.value;
            std::uint32_t keep = kind == 0 ? 0xFFFFFF : kind == 1 ? 0x00FFFF : 0xFF00FF;
            colour = (source & keep) | (colour & ~keep & 0xFFFFFF);
        }
        dib->bits[i] = std::uint8_t(colour >> 16), dib->bits[i + 1] = std::uint8_t(colour >> 8),
        dib->bits[i + 2] = std::uint8_t(colour);
    }
    std::vector<std::uint8_t> expected =
        expectedRepaint({dib->bits, dib->bits + dib->imageBytes}, c.width, c.height, pairs);
    ASSERT_TRUE(repaintDibWith(dib.get(), pairs.data(), std::int32_t(pairs.size()), kernel.run));
    EXPECT_EQ(std::vector<std::uint8_t>(dib->bits, dib->bits + dib->imageBytes), expected);
}

// Widths of whole rows in one run (multiples of 4) and of rows with end bytes; lists short,
// indexed and longer than the index holds.
INSTANTIATE_TEST_SUITE_P(
    Lists, RepaintKernels,
    ::testing::Combine(::testing::Values(RepaintCase{0, 64, 3}, RepaintCase{1, 100, 5}, RepaintCase{16, 128, 7},
                                         RepaintCase{16, 97, 9}, RepaintCase{16, 31, 4}, RepaintCase{40, 33, 20},
                                         RepaintCase{300, 256, 4}, RepaintCase{600, 95, 6}, RepaintCase{600, 200, 3}),
                       ::testing::ValuesIn(RepaintRowKernels)),
    [](const ::testing::TestParamInfo<std::tuple<RepaintCase, RepaintKernel>> &info) {
        const RepaintCase &c = std::get<0>(info.param);
        return std::to_string(c.pairs) + "pairs_" + std::to_string(c.width) + "x" + std::to_string(c.height) + "_" +
               std::get<1>(info.param).name;
    });

TEST(RepaintKernels, PortableKernelIsLastAndAlwaysAvailable) {
    const RepaintKernel &last = std::end(RepaintRowKernels)[-1];
    EXPECT_TRUE(last.supported());
    EXPECT_EQ(last.run, repaintRowsPortable);
}

// The exported path takes the fastest kernel the cap admits (the test command runs it per level).
TEST(RepaintKernels, ExportUsesTheFastestKernelTheCapAdmits) {
    EXPECT_EQ(chosenKernel<RepaintRowKernels>(), firstSupported(RepaintRowKernels));
}

} // namespace
