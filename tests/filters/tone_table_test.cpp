/*
 * Checks the channel builders, each of which fills a 256-entry byte table from one strength k.
 * Parameterised cases read chosen entries against expected values, one test checks that each
 * builder's neutral strength gives the identity table, and one checks shade at 500 entry by entry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "filters/tone_table.h"

using namespace tessel;

namespace {

// One checked entry: the input byte and the value the table must hold there.
struct Point {
    std::int32_t in, out;
};

struct FormulaCase {
    const char *name;
    ChannelBuilder build;
    std::int32_t k;
    std::vector<Point> points;
};

class ToneFormulas : public testing::TestWithParam<FormulaCase> {};

TEST_P(ToneFormulas, MapTheDocumentedValues) {
    const FormulaCase &c = GetParam();
    std::uint8_t table[256];
    // The table starts uninitialised and only the listed inputs are read back, so entries outside
    // the points are not checked here.
    c.build(table, c.k);
    for (const Point &p : c.points) EXPECT_EQ(table[p.in], p.out) << c.name << " k=" << c.k << " v=" << p.in;
}

// Cases cover the extremes as well as middle strengths: contrast at ±255, gamma and shade at 0,
// and shade at 999999, where every nonzero input reaches 255.
INSTANTIATE_TEST_SUITE_P(
    Documented, ToneFormulas,
    testing::Values(
        FormulaCase{"contrast", contrastChannel, 100, {{0, 0}, {64, 23}, {128, 128}, {200, 247}, {255, 255}}},
        FormulaCase{"contrast", contrastChannel, -100, {{0, 50}, {64, 89}, {128, 128}, {255, 205}}},
        FormulaCase{"contrast", contrastChannel, 255, {{0, 0}, {127, 0}, {128, 255}, {255, 255}}},
        FormulaCase{"contrast", contrastChannel, -255, {{0, 128}, {100, 128}, {255, 128}}},
        FormulaCase{"gamma", gammaChannel, 2000, {{0, 0}, {1, 16}, {64, 128}, {128, 181}, {192, 221}, {255, 255}}},
        FormulaCase{"gamma", gammaChannel, 500, {{0, 0}, {64, 16}, {128, 64}, {192, 145}, {255, 255}}},
        FormulaCase{"gamma", gammaChannel, 0, {{0, 0}, {200, 0}, {253, 0}, {254, 5}, {255, 255}}},
        FormulaCase{"shade", shadeChannel, 500, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {255, 128}}},
        FormulaCase{"shade", shadeChannel, 0, {{0, 0}, {128, 0}, {255, 0}}},
        FormulaCase{"shade", shadeChannel, 2000, {{1, 2}, {127, 254}, {128, 255}, {255, 255}}},
        FormulaCase{"shade", shadeChannel, 999999, {{0, 0}, {1, 255}, {255, 255}}},
        FormulaCase{"tone", toneChannel, -255, {{0, 0}, {255, 0}}},
        FormulaCase{"tone", toneChannel, 255, {{0, 255}, {1, 255}}},
        FormulaCase{"tone", toneChannel, 10, {{0, 10}, {250, 255}}}));

TEST(ToneFormulas, DefaultsAreIdentity) {
    // Neutral strengths per builder: contrast 0, gamma 1000, shade 1000, tone 0.
    const std::pair<ChannelBuilder, std::int32_t> defaults[] = {
        {contrastChannel, 0}, {gammaChannel, 1000}, {shadeChannel, 1000}, {toneChannel, 0}};
    for (auto [build, k] : defaults) {
        std::uint8_t table[256];
        build(table, k);
        for (int v = 0; v < 256; ++v) ASSERT_EQ(table[v], v) << "k=" << k;
    }
}

TEST(ToneFormulas, ShadeIsTheRoundedProduct) {
    std::uint8_t table[256];
    shadeChannel(table, 500);
    // Half strength rounds half up, e.g. v = 3 gives (3 + 1) / 2 = 2 and v = 255 gives 128, as in
    // the shade 500 case above.
    for (int v = 0; v < 256; ++v) ASSERT_EQ(table[v], (v + 1) / 2);
}

} // namespace
