// 16- and 32-bit pixels through the combined per-channel tables of the tone filters against the
// plain path (widen, operation, narrow per pixel), over default and bit-field layouts, including
// channels wider than 8 bits (plain path only) and channels without bits.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/dib.h"
#include "filters/for_each_color.h"
#include "filters/tone_table.h"

using namespace tessel;

namespace {

struct Layout {
    std::uint16_t bits;
    std::vector<std::uint32_t> masks; // red, green, blue; empty for the defaults
};

DibPtr randomWords(const Layout &layout, std::int32_t width, std::int32_t height, std::mt19937 &random) {
    std::uint8_t header[52] = {};
    BitmapInfoHeader h{40, width, height, 1, layout.bits, layout.masks.empty() ? 0u : 3u, 0, 0, 0, 0, 0};
    std::memcpy(header, &h, sizeof h);
    if (!layout.masks.empty()) std::memcpy(header + 40, layout.masks.data(), 12);
    DibPtr dib = createDib(header, nullptr, sizeof header);
    for (std::uint32_t i = 0; i < dib->imageBytes; ++i) dib->bits[i] = std::uint8_t(random());
    return dib;
}

// The tone operation without its table hooks: every pixel goes the per-pixel way.
struct PlainTone {
    const ToneTable *t;
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        r = t->red[r], g = t->green[g], b = t->blue[b];
        return true;
    }
};

TEST(WordPixels, CombinedTablesMatchThePlainPath) {
    const Layout layouts[] = {
        {16, {}},
        {16, {0xF800, 0x07E0, 0x001F}},
        {16, {0x0F00, 0x00F0, 0x000F}},
        {16, {0x7C00, 0, 0x001F}},
        {16, {0, 0, 0}},
        {32, {}},
        {32, {0xFF0000, 0xFF00, 0xFF}},
        {32, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {32, {0xFF000000, 0x00FF0000, 0x0000FFFF}},
        {32, {0, 0xFF00, 0xFF}},
    };
    std::mt19937 random(6);
    for (const Layout &layout : layouts) {
        DibPtr dib = randomWords(layout, 7, 5, random);
        ToneTable table;
        for (int v = 0; v < 256; ++v)
            table.red[v] = std::uint8_t(random()), table.green[v] = std::uint8_t(random()),
            table.blue[v] = std::uint8_t(random());
        DibPtr plain = copyDib(dib.get());
        forEachColor(plain.get(), PlainTone{&table});
        ASSERT_TRUE(applyToneTable(dib.get(), &table));
        EXPECT_EQ(std::vector<std::uint8_t>(dib->bits, dib->bits + dib->imageBytes),
                  std::vector<std::uint8_t>(plain->bits, plain->bits + plain->imageBytes))
            << layout.bits << "-bit, " << (layout.masks.empty() ? "default masks" : "bit fields");
    }
}

} // namespace
