// The turn-by-angle kernels against the bilinear formula written out per channel: positions
// inside, on every border and outside, sources down to one pixel, rows with and without
// padding; every kernel this processor can run, touching no byte beside its output.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "geometry/turn_rows.h"
#include "kernel_names.h"
#include "simd/cpu.h"

using namespace tessel;

namespace {

struct Source {
    std::int32_t width, height;
    std::size_t stride;
    std::vector<std::uint8_t> bytes;
};

Source randomSource(std::int32_t width, std::int32_t height, std::size_t padding, std::mt19937 &random) {
    Source s{width, height, 3 * std::size_t(width) + padding, {}};
    s.bytes.resize(s.stride * std::size_t(height));
    for (std::uint8_t &b : s.bytes) b = std::uint8_t(random());
    return s;
}

// Channel c of the source pixel (x, y), or of the background outside.
int at(const Source &s, const std::uint8_t *background, std::int64_t x, std::int64_t y, int c) {
    if (x < 0 || y < 0 || x >= s.width || y >= s.height) return background[c];
    return s.bytes[s.stride * std::size_t(y) + 3 * std::size_t(x) + std::size_t(c)];
}

// The pixel at fixed-point (fx, fy): whole parts floor(f / 8192), fractions f mod 8192; across
// each row with weights 8192 - fraction and fraction, rounded, then down the same way.
std::array<std::uint8_t, 3> expectedPixel(const Source &s, const std::uint8_t *background, std::int32_t fx,
                                          std::int32_t fy) {
    const std::int64_t gx = fx >= 0 ? fx / 8192 : -((-std::int64_t(fx) + 8191) / 8192);
    const std::int64_t gy = fy >= 0 ? fy / 8192 : -((-std::int64_t(fy) + 8191) / 8192);
    const std::int64_t px = fx - gx * 8192, py = fy - gy * 8192;
    std::array<std::uint8_t, 3> out{};
    for (int c = 0; c < 3; ++c) {
        const std::int64_t top =
            (at(s, background, gx, gy, c) * (8192 - px) + at(s, background, gx + 1, gy, c) * px + 4096) / 8192;
        const std::int64_t bottom =
            (at(s, background, gx, gy + 1, c) * (8192 - px) + at(s, background, gx + 1, gy + 1, c) * px + 4096) / 8192;
        out[std::size_t(c)] = std::uint8_t((top * (8192 - py) + bottom * py + 4096) / 8192);
    }
    return out;
}

class TurnKernels : public testing::TestWithParam<KernelInfo<TurnRowKernel>> {};

TEST_P(TurnKernels, MatchTheFormulaAndTouchNothingElse) {
    const KernelInfo<TurnRowKernel> &kernel = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(11);
    const std::int32_t sizes[][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 5}, {7, 4}, {40, 30}};
    for (const auto &size : sizes)
        for (std::size_t padding : {0, 1, 3}) {
            const Source source = randomSource(size[0], size[1], padding, random);
            const std::uint8_t background[3] = {std::uint8_t(random()), std::uint8_t(random()), std::uint8_t(random())};
            const TurnSource s{source.bytes.data(),
                               source.width,
                               source.height,
                               source.stride,
                               {background[0], background[1], background[2]}};
            // Positions from two pixels left of and above the source to two past it, whole
            // pixels and their neighbours among them; after the first 101, a run of positions
            // with all neighbours inside (where wide kernels take whole steps), when there are any.
            const std::int32_t count = 301;
            std::vector<std::int32_t> fx(count), fy(count);
            for (std::int32_t i = 0; i < count; ++i) {
                const bool inside = i > 100 && i < 250 && source.width > 1 && source.height > 1;
                const auto pick = [&](std::int32_t side) {
                    const std::int32_t span = inside ? (side - 1) * 8192 : (side + 4) * 8192;
                    std::int32_t v = std::int32_t(random() % std::uint32_t(span)) - (inside ? 0 : 2 * 8192);
                    if (i % 5 == 0) v -= v % 8192; // a whole position
                    if (i % 7 == 0) v += 8191 - v % 8192;
                    return v;
                };
                fx[std::size_t(i)] = pick(source.width);
                fy[std::size_t(i)] = pick(source.height);
            }
            // The whole row, then runs of the inside positions alone: one a multiple of eight
            // positions long, one not (the last pixel of a row is where a wide kernel must stop).
            struct Run {
                std::int32_t first, count;
            };
            std::vector<Run> runs{{0, count}};
            if (source.width > 1 && source.height > 1) runs.insert(runs.end(), {{101, 144}, {101, 149}, {103, 8}});
            for (const Run &run : runs) {
                std::vector<std::uint8_t> out(3 * std::size_t(run.count) + 8, 0xA5);
                kernel.run(s, fx.data() + run.first, fy.data() + run.first, run.count, out.data() + 4);
                for (std::int32_t i = 0; i < run.count; ++i) {
                    const std::size_t at = std::size_t(run.first + i);
                    const auto expected = expectedPixel(source, background, fx[at], fy[at]);
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(out[4 + 3 * std::size_t(i) + std::size_t(c)], expected[std::size_t(c)])
                            << kernel.name << ": " << size[0] << " x " << size[1] << ", position " << fx[at] << ", "
                            << fy[at] << ", channel " << c << ", run from " << run.first;
                }
                const std::size_t n = out.size();
                for (std::size_t b : {std::size_t(0), std::size_t(3), n - 4, n - 1})
                    ASSERT_EQ(out[b], 0xA5) << kernel.name << ": byte " << b << " beside the output, run from "
                                            << run.first << " of " << run.count;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Kernels, TurnKernels, testing::ValuesIn(TurnRowKernels),
                         [](const testing::TestParamInfo<KernelInfo<TurnRowKernel>> &info) {
                             return std::string(info.param.name);
                         });

TEST(TurnKernels, PortableKernelIsLastAndAlwaysAvailable) {
    const KernelInfo<TurnRowKernel> &last = std::end(TurnRowKernels)[-1];
    EXPECT_TRUE(last.supported());
    EXPECT_EQ(last.run, turnRowsPortable);
}

} // namespace
