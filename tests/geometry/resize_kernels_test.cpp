// Every kernel of the horizontal resize pass this processor can run against the portable one,
// and the portable one against the plain per-tap sums, over the plans of real scales.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "geometry/resize_plan.h"
#include "geometry/resize_rows.h"
#include "kernel_names.h"

using namespace tessel;

namespace {

struct Line {
    Scale sc;
    std::uint32_t n, m, pairs;
    std::vector<Taps> taps;
    std::vector<std::uint32_t> weights;
    std::vector<std::uint8_t> in;
};

Line lineFor(std::uint32_t n, std::uint32_t m, std::mt19937 &random) {
    Line l{scaleFor(n, m), n, m, 0, std::vector<Taps>(m), {}, {}};
    if (l.sc.p > l.sc.q)
        enlargeTaps(l.sc, n, m, l.taps.data());
    else
        reduceTaps(l.sc, m, l.taps.data());
    std::uint32_t most = 0;
    for (const Taps &t : l.taps) most = std::max(most, t.count);
    l.pairs = (most + 1) / 2;
    l.weights.resize(std::size_t(m) * l.pairs * 4);
    packPairs(l.taps.data(), m, l.pairs, l.sc.s, l.weights.data());
    l.in.resize(3 * std::size_t(n) + ResizePairReach * l.pairs + ResizePairSlack);
    for (std::uint8_t &b : l.in) b = std::uint8_t(random());
    return l;
}

std::vector<std::uint32_t> run(ResizePairKernel kernel, const Line &l, std::uint32_t from, std::uint32_t part) {
    std::vector<std::uint32_t> sums(3 * std::size_t(part) + 1, 0xA5A5A5A5);
    kernel(l.in.data(), l.taps.data() + from, l.weights.data() + std::size_t(from) * l.pairs * 4, l.pairs, part,
           sums.data());
    sums.pop_back(); // scratch
    return sums;
}

const std::vector<std::pair<std::uint32_t, std::uint32_t>> Scales = {
    {4000, 1000}, {4000, 1234}, {1000, 4000}, {97, 613}, {613, 97}, {3000, 987}, {50, 3}, {2, 2000}, {4097, 4096}};

class ResizeKernels : public testing::TestWithParam<ResizePairKernelInfo> {};

TEST_P(ResizeKernels, MatchThePortableKernel) {
    const ResizePairKernelInfo &kernel = GetParam();
    if (!kernel.supported()) GTEST_SKIP() << kernel.name << " is not supported by this processor";
    std::mt19937 random(2);
    for (auto [n, m] : Scales) {
        Line l = lineFor(n, m, random);
        for (std::uint32_t part : {m, std::min<std::uint32_t>(m, 1), std::min<std::uint32_t>(m, 2), m / 2 + 1}) {
            std::uint32_t from = m - part;
            ASSERT_EQ(run(kernel.run, l, from, part), run(resizePairsPortable, l, from, part))
                << kernel.name << ": " << n << " -> " << m << ", " << part << " outputs";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ResizeKernels, testing::ValuesIn(ResizePairKernels),
                         [](const testing::TestParamInfo<ResizePairKernelInfo> &info) {
                             return std::string(info.param.name);
                         });

TEST(ResizeKernels, PortableKernelGivesThePerTapSums) {
    std::mt19937 random(3);
    for (auto [n, m] : Scales) {
        Line l = lineFor(n, m, random);
        std::vector<std::uint32_t> sums = run(resizePairsPortable, l, 0, m), expect(3 * std::size_t(m));
        for (std::uint32_t k = 0; k < m; ++k) weighPixel(l.in.data(), l.taps[k], l.sc.s, expect.data() + 3 * k);
        ASSERT_EQ(sums, expect) << n << " -> " << m;
    }
}

TEST(ResizeKernels, PortableKernelIsLastAndAlwaysAvailable) {
    const ResizePairKernelInfo &last = std::end(ResizePairKernels)[-1];
    EXPECT_STREQ(last.name, "portable");
    EXPECT_TRUE(last.supported());
}

} // namespace
