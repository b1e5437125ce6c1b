// Raster operations: each named one against its boolean formula, and every
// one of the 256 codes against its truth table evaluated bit by bit.
#include "canvas.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Formula = std::function<uint32_t(uint32_t p, uint32_t s, uint32_t d)>;

// Pairs a raster-operation code with the formula it should compute. The formula takes pattern,
// source and destination as 0xRRGGBB, and it may set bits above bit 23 (through ~), so callers
// mask its result to 24 bits.
struct NamedRop {
    const char *name;
    DWORD code;
    Formula formula;
};

// Pixel x of a run pairs sources[x] with dests[x]; the first two pixels pair black with white and
// white with black.
const uint32_t sources[8] = {0x000000, 0xFFFFFF, 0x123456, 0xA5C3F0, 0x0F0F0F, 0xF00FF0, 0x800001, 0x7E7E7E};
const uint32_t dests[8] = {0xFFFFFF, 0x000000, 0x654321, 0x5A3C0F, 0x00FF00, 0xCCCCCC, 0x010203, 0xFEDCBA};
// Brush colours for the pattern operand; the third mixes set and clear bits inside each channel.
const uint32_t patterns[3] = {0x000000, 0xFFFFFF, 0xAA55C3};

// Draws one row of 8 pixels with the operation and returns what it left.
std::vector<uint32_t> run(DWORD rop, uint32_t pattern, bool stretch) {
    // Both surfaces are 24-bit and one row high, so rowValues(0) gives back exactly the eight
    // blended pixels.
    Canvas src(8, 1, 24), dst(8, 1, 24);
    for (int x = 0; x < 8; ++x) {
        src.set(x, 0, sources[x]);
        dst.set(x, 0, dests[x]);
    }
    // RGB takes red, green and blue separately, so the 0xRRGGBB pattern is split first. The brush
    // is selected into the destination DC because the pattern operand comes from that DC's brush.
    HBRUSH brush = CreateSolidBrush(RGB(pattern >> 16, (pattern >> 8) & 0xFF, pattern & 0xFF));
    HGDIOBJ old = SelectObject(dst.dc, brush);
    // With equal extents, StretchBlt must give exactly the BitBlt result, so both paths are
    // checked against one formula.
    BOOL ok = stretch ? StretchBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, 8, 1, rop)
                      : BitBlt(dst.dc, 0, 0, 8, 1, src.dc, 0, 0, rop);
    EXPECT_TRUE(ok);
    // Restoring the previous brush first means the brush is no longer selected into the DC when
    // DeleteObject runs.
    SelectObject(dst.dc, old);
    DeleteObject(brush);
    return dst.rowValues(0);
}

class NamedRopTest : public testing::TestWithParam<NamedRop> {};

TEST_P(NamedRopTest, MatchesFormula) {
    const NamedRop &op = GetParam();
    // Each named code runs with every pattern and with both BitBlt and StretchBlt: 3 × 2 runs per
    // code.
    for (uint32_t p : patterns) {
        for (bool stretch : {false, true}) {
            auto got = run(op.code, p, stretch);
            // The mask drops the bits that ~ sets above the colour. For example, NOTSRCCOPY on
            // 0x123456 gives 0xFFEDCBA9, and masking leaves 0xEDCBA9.
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(got[x], op.formula(p, sources[x], dests[x]) & 0xFFFFFF)
                    << op.name << " pixel " << x << " pattern " << std::hex << p;
        }
    }
}

// The last argument makes each test name the operation's name, such as SRCCOPY.
INSTANTIATE_TEST_SUITE_P(
    Gdi, NamedRopTest,
    testing::Values(NamedRop{"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
                    NamedRop{"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
                    NamedRop{"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
                    NamedRop{"SRCINVERT", SRCINVERT, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
                    NamedRop{"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
                    NamedRop{"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
                    NamedRop{"NOTSRCERASE", NOTSRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return ~(s | d); }},
                    NamedRop{"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
                    NamedRop{"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
                    NamedRop{"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
                    NamedRop{"PATPAINT", PATPAINT, [](uint32_t p, uint32_t s, uint32_t d) { return p | ~s | d; }},
                    NamedRop{"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
                    NamedRop{"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
                    NamedRop{"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
                    NamedRop{"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }}),
    [](const testing::TestParamInfo<NamedRop> &info) { return std::string(info.param.name); });

// Every code: result bit i is table bit (P_i << 2 | S_i << 1 | D_i).
TEST(GdiRop, EveryCodeFollowsItsTruthTable) {
    // Only bits 16–23 of the code are set, and its low word stays zero. Every match therefore
    // shows that the blend is chosen from that byte alone.
    for (uint32_t code = 0; code < 256; ++code) {
        for (uint32_t p : patterns) {
            auto got = run(code << 16, p, false);
            for (int x = 0; x < 8; ++x) {
                uint32_t expect = 0;
                for (int bit = 0; bit < 24; ++bit) {
                    // Each colour bit is checked on its own. For example, with pattern bit 1,
                    // source bit 0 and destination bit 1, the index is 5, so the result bit is bit
                    // 5 of the code. SRCCOPY's byte 0xCC has bits 2, 3, 6 and 7 set, which are
                    // exactly the indices with S = 1.
                    unsigned index = (p >> bit & 1) << 2 | (sources[x] >> bit & 1) << 1 | (dests[x] >> bit & 1);
                    expect |= (code >> index & 1) << bit;
                }
                // ASSERT stops at the first wrong pixel rather than reporting up to 256 × 3 × 8
                // failures.
                ASSERT_EQ(got[x], expect) << "code " << code << " pixel " << x;
            }
        }
    }
}

// A null source DC is accepted only when the operation never reads the source.
TEST(GdiRop, SourceFreeOperationsNeedNoSource) {
    Canvas dst(4, 2, 24);
    dst.fill(0x123456);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 4, 2, nullptr, 0, 0, DSTINVERT));
    // DSTINVERT flips all 24 bits: 0x123456 becomes 0xEDCBA9.
    EXPECT_EQ(dst.get(3, 1), 0xEDCBA9u);
    // SRCCOPY reads the source, so with no source DC the call must fail.
    EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 4, 2, nullptr, 0, 0, SRCCOPY)) << "a source operation without a source";
    // Only pixels 1 and 2 of row 0 are blackened. Pixels 0 and 3 keep the inverted colour, and row
    // 1 is not touched.
    EXPECT_TRUE(PatBlt(dst.dc, 1, 0, 2, 1, BLACKNESS));
    EXPECT_EQ(dst.rowValues(0), (std::vector<uint32_t>{0xEDCBA9, 0, 0, 0xEDCBA9}));
    // PatBlt has no source operand, so it refuses an operation that needs one.
    EXPECT_FALSE(PatBlt(dst.dc, 0, 0, 1, 1, SRCCOPY));
}

TEST(GdiRop, PaletteDestinationCombinesIndices) {
    // On a palette surface the operation works on the stored indices, as GDI does.
    std::vector<uint32_t> grey(16);
    // Palette entry i is the grey i × 17 in every channel, running from 0 to 255 across the 16
    // entries.
    for (int i = 0; i < 16; ++i) grey[i] = uint32_t(i * 17) * 0x010101;
    // On this 4-bit surface, set and rowValues deal in palette indices rather than colours.
    Canvas dst(2, 1, 4, grey);
    dst.set(0, 0, 0x3);
    dst.set(1, 0, 0xC);
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 2, 1, DSTINVERT));
    // Inverting 4-bit indices gives 0x3 → 0xC and 0xC → 0x3.
    EXPECT_EQ(dst.rowValues(0), (std::vector<uint32_t>{0xC, 0x3}));
}

} // namespace
