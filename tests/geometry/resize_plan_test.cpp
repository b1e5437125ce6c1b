// The plan of a resize pass: every output's taps weigh d in all and stay inside the line, the
// packed pairs hold the same weights, and the multiply-and-shift divider is exact over its
// whole range.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "geometry/resize_plan.h"

using namespace tessel;

namespace {

// An input length n and an output length m for one pass; PrintTo lets gtest show a failing
// parameter as "n -> m".
struct Lengths {
    std::uint32_t n, m;
};

void PrintTo(const Lengths &l, std::ostream *os) { *os << l.n << " -> " << l.m; }

class ResizePlan : public testing::TestWithParam<Lengths> {};

// Builds the m taps as the plan does: enlargeTaps when p > q, which by the first test's check
// means m > n, and reduceTaps otherwise, so equal lengths take the reducing path.
std::vector<Taps> tapsFor(std::uint32_t n, std::uint32_t m, const Scale &sc) {
    std::vector<Taps> taps(m);
    if (sc.p > sc.q)
        enlargeTaps(sc, n, m, taps.data());
    else
        reduceTaps(sc, m, taps.data());
    return taps;
}

// The weight of tap j: the first tap carries head, the last carries tail, and any between carry s;
// a single tap gives head, and a count of 3 reads head, s, tail.
std::uint32_t weightOf(const Taps &t, std::uint32_t j, std::uint32_t s) {
    return j == 0 ? t.head : j + 1 == t.count ? t.tail : s;
}

TEST_P(ResizePlan, TapsSumToTheDivisorAndStayInsideTheLine) {
    auto [n, m] = GetParam();
    Scale sc = scaleFor(n, m);
    EXPECT_EQ(std::uint64_t(sc.p) * n, std::uint64_t(sc.q) * m) << "p / q = m / n";
    std::vector<Taps> taps = tapsFor(n, m, sc);
    std::uint32_t previousFirst = 0;
    for (std::uint32_t k = 0; k < m; ++k) {
        const Taps &t = taps[k];
        ASSERT_GE(t.count, 1u) << k;
        std::uint64_t sum = 0;
        for (std::uint32_t j = 0; j < t.count; ++j) {
            EXPECT_GT(weightOf(t, j, sc.s), 0u) << "output " << k << " tap " << j;
            sum += weightOf(t, j, sc.s);
        }
        ASSERT_EQ(sum, sc.d) << "output " << k;
        // No tap may reach past input n - 1, and the first input read never moves backwards from
        // one output to the next.
        ASSERT_LE(std::uint64_t(t.first) + t.count, n) << "output " << k;
        ASSERT_GE(t.first, previousFirst) << "output " << k;
        previousFirst = t.first;
    }
    // p <= q covers equal lengths as well as reductions.
    if (sc.p <= sc.q) {
        EXPECT_EQ(taps[m - 1].first + taps[m - 1].count, n) << "a reduction reads every input";
    }
}

TEST_P(ResizePlan, PackedPairsHoldTheTapWeights) {
    auto [n, m] = GetParam();
    Scale sc = scaleFor(n, m);
    // Each weight must fit the 16-bit half of a packed word, so a d of 2^15 or more is not checked
    // here.
    if (sc.d >= (1u << 15)) GTEST_SKIP() << "weights too wide to pack";
    std::vector<Taps> taps = tapsFor(n, m, sc);
    std::uint32_t most = 0;
    for (const Taps &t : taps) most = std::max(most, t.count);
    // Pairs are sized for the widest output, rounded up: a most of 3 gives 2 pairs, and tap 3 of
    // every output must then read as weight 0.
    std::uint32_t pairs = (most + 1) / 2;
    // Both halves of this fill exceed any weight below 2^15, so a word packPairs leaves unwritten
    // fails the check.
    std::vector<std::uint32_t> packed(std::size_t(m) * pairs * 4, 0xDEADBEEF);
    packPairs(taps.data(), m, pairs, sc.s, packed.data());
    for (std::uint32_t k = 0; k < m; ++k)
        for (std::uint32_t j = 0; j < 2 * pairs; ++j) {
            std::uint32_t expect = j < taps[k].count ? weightOf(taps[k], j, sc.s) : 0;
            for (std::uint32_t c = 0; c < 4; ++c) {
                // For output k and pair j / 2 there are four words; each holds tap 2i in its low
                // 16 bits and tap 2i + 1 in its high 16 bits, so every lane carries the same pair.
                std::uint32_t word = packed[(std::size_t(k) * pairs + j / 2) * 4 + c];
                ASSERT_EQ((word >> (j % 2 * 16)) & 0xFFFF, expect) << "output " << k << " tap " << j << " lane " << c;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ResizePlan,
                         testing::Values(Lengths{1, 1}, Lengths{1, 7}, Lengths{7, 1}, Lengths{2, 3}, Lengths{3, 2},
                                         Lengths{4000, 1000}, Lengths{4000, 8000}, Lengths{4000, 1234},
                                         Lengths{3000, 987}, Lengths{97, 613}, Lengths{613, 97}, Lengths{10007, 10009},
                                         Lengths{10009, 10007}, Lengths{65521, 3}, Lengths{5, 65521}));

// (v * mul) >> shift against v / d at v (and, narrow, the product fitting 32 bits).
void expectExact(const Divider &div, std::uint32_t d, std::uint64_t v) {
    ASSERT_EQ((v * div.mul) >> div.shift, v / d) << "d=" << d << " v=" << v;
    // narrow claims the product never needs more than 32 bits; halves claims a 16-bit form that
    // applies only to v below 2^16.
    if (div.narrow) {
        ASSERT_LE(v * div.mul, UINT32_MAX) << "d=" << d << " v=" << v;
    }
    if (div.halves) {
        ASSERT_LT(v, 1u << 16);
        ASSERT_EQ(((v * div.mul16) >> 16) >> div.shift16, v / d) << "16-bit, d=" << d << " v=" << v;
    }
}

TEST(ResizeDivider, IsExactOverItsWholeRange) {
    std::vector<std::uint32_t> divisors;
    for (std::uint32_t d = 1; d <= 300; ++d) divisors.push_back(d);
    for (std::uint32_t d : {997u, 4095u, 4096u, 32767u, 65521u, 65536u, 1000003u, 12345678u, (1u << 24) - 1, 1u << 24})
        divisors.push_back(d);
    std::mt19937 random(5);
    for (std::uint32_t d : divisors) {
        Scale sc{d, 1, d, 1, d >> 1};
        Divider div{};
        // Small denominators always get a divider; large ones may not (the plain walk serves them).
        if (!dividerFor(sc, &div)) {
            EXPECT_GT(d, 65536u);
            continue;
        }
        EXPECT_EQ(div.h, sc.h);
        EXPECT_LE(div.mul, UINT32_MAX);
        // largest is the biggest sum a channel can reach, 255 for each unit of weight plus h; for
        // d = 257, 255 * d alone is 65535, so any positive h takes it past 16 bits.
        std::uint64_t largest = 255ull * d + sc.h;
        // The 16-bit form needs sums that fit 16 bits; every denominator from 2 to 128 has one.
        if (largest >= (1u << 16)) {
            EXPECT_FALSE(div.halves) << "d=" << d;
        }
        if (d >= 2 && d <= 128) {
            EXPECT_TRUE(div.halves) << "d=" << d;
        }
        if (d <= 300) {
            // Up to d = 300 every value from 0 to largest is tried.
            for (std::uint64_t v = 0; v <= largest; ++v) expectExact(div, d, v);
            continue;
        }
        // Around every multiple of d, where a floor is easiest to get wrong, and at random.
        for (std::uint64_t q = 0; q <= 255; ++q)
            for (std::uint64_t v : {q * d, q * d + d - 1, q * d + sc.h})
                if (v <= largest) {
                    expectExact(div, d, v);
                }
        // 2000 random values and the top of the range complete the check for larger denominators.
        for (int i = 0; i < 2000; ++i) expectExact(div, d, random() % (largest + 1));
        expectExact(div, d, largest);
    }
}

TEST(ResizeDivider, RefusesDenominatorsTooLargeForThirtyTwoBitSums) {
    Divider div{};
    // One past 2^24 must be refused, unlike the listed denominators above 65536, which may go
    // either way.
    std::uint32_t d = (1u << 24) + 1;
    EXPECT_FALSE(dividerFor(Scale{d, 1, d, 1, d >> 1}, &div));
}

} // namespace
