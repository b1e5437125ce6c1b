// Grey conversion against the documented formula: every 24-bit kernel this processor can run on
// runs of every length around its step, at every alignment, for every strength, touching nothing
// else; and whole 24-bit images (the chosen kernel) with row end bytes that must stay as they are.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/dib.h"
#include "filters/filters.h"
#include "filters/gray_rows.h"
#include "kernel_names.h"
#include "simd/cpu.h"

using namespace tessel;

namespace {

// One pixel (blue, green, red bytes) by the formula, strength a in 0 ... 255.
void greyPixel(std::uint8_t *p, std::uint32_t a) {
    std::uint32_t grey = (306u * p[2] + 601u * p[1] + 117u * p[0] + 512u) >> 10;
    for (int c = 0; c < 3; ++c) p[c] = std::uint8_t(((255 - a) * p[c] + a * grey + 127) / 255);
}

std::vector<std::uint8_t> expectedGrey(std::vector<std::uint8_t> bytes, std::int32_t width, std::int32_t height,
                                       std::uint32_t a) {
    std::uint32_t stride = dibStride(width, 24);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) greyPixel(bytes.data() + std::size_t(stride) * y + 3 * x, a);
    return bytes;
}

class GrayKernels : public testing::TestWithParam<KernelInfo<GrayRowKernel>> {};

// Run lengths: every one up to 40 (the AVX2 kernel steps 8 pixels and needs 3 more after its
// last step), then longer ones; strengths: every one, 0 and 255 included.
TEST_P(GrayKernels, MatchTheFormulaAndTouchNothingElse) {
    const KernelInfo<GrayRowKernel> &kernel = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(5);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 40; ++n) lengths.push_back(n);
    for (std::size_t n : {63, 64, 65, 99, 1001}) lengths.push_back(n);
    for (std::uint32_t a = 0; a < 256; ++a)
        for (std::size_t i = 0; i < lengths.size(); i += 1 + a % 3) {
            std::size_t pixels = lengths[i], start = (a + i) % 4;
            std::vector<std::uint8_t> expected(start + 3 * pixels + 40);
            for (std::uint8_t &b : expected) b = std::uint8_t(random());
            std::vector<std::uint8_t> actual = expected;
            for (std::size_t x = 0; x < pixels; ++x) greyPixel(expected.data() + start + 3 * x, a);
            kernel.run(actual.data() + start, pixels, a);
            ASSERT_EQ(actual, expected) << kernel.name << ": strength " << a << ", " << pixels << " pixels from byte "
                                        << start;
        }
}

INSTANTIATE_TEST_SUITE_P(Kernels, GrayKernels, testing::ValuesIn(GrayRowKernels),
                         [](const testing::TestParamInfo<KernelInfo<GrayRowKernel>> &info) {
                             return std::string(info.param.name);
                         });

TEST(GrayKernels, PortableKernelIsLastAndAlwaysAvailable) {
    const KernelInfo<GrayRowKernel> &last = std::end(GrayRowKernels)[-1];
    EXPECT_TRUE(last.supported());
    EXPECT_EQ(last.run, grayRowsPortable);
}

// The exported path takes the fastest kernel the cap admits (the test command runs it per level).
TEST(GrayKernels, ExportUsesTheFastestKernelTheCapAdmits) {
    EXPECT_EQ(chosenKernel<GrayRowKernels>(), firstSupported(GrayRowKernels));
}

TEST(GrayKernels, EveryStrengthMatchesTheFormulaAndKeepsRowEnds) {
    std::mt19937 random(4);
    for (std::int32_t strength = -1; strength <= 256; ++strength) {
        std::int32_t step = strength + 1, width = 1 + step % 67, height = 1 + step % 3;
        if (step % 16 == 0) width = 1, height = 40; // single columns too
        BitmapInfoHeader h{40, width, height, 1, 24, 0, 0, 0, 0, 0, 0};
        DibPtr dib = createDib(&h, nullptr);
        for (std::uint32_t i = 0; i < dib->imageBytes; ++i) dib->bits[i] = std::uint8_t(random());
        std::uint32_t a = strength < 0 ? 0 : strength > 255 ? 255 : std::uint32_t(strength);
        std::vector<std::uint8_t> expected = expectedGrey({dib->bits, dib->bits + dib->imageBytes}, width, height, a);
        ASSERT_TRUE(grayDib(dib.get(), strength));
        ASSERT_EQ(std::vector<std::uint8_t>(dib->bits, dib->bits + dib->imageBytes), expected)
            << "strength " << strength << ", " << width << " x " << height;
    }
}

} // namespace
