// Bit packing: bits copied into a packed row, and index rows packed most significant bit first.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codecs/gif_rows.h"
#include "gif_lzw_support.h"

using namespace giftest;
using namespace lzwtest;

namespace {

// Each round copies between random bytes at random bit offsets and checks against a model that
// sets destination bit d + i from source bit s + i, where bit k is bit k & 7 of byte k >> 3; bits
// outside the range keep their random values.
TEST(CopyBits, MatchesBitByBitCopyAndKeepsOtherBits) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes src(12), dst(12);
        for (auto &v : src) v = std::uint8_t(rng());
        for (auto &v : dst) v = std::uint8_t(rng());
        // Bit offsets above 7 reach into later bytes; the largest bit touched is 16 + 19 + 35 =
        // 70, inside the 96 bits of each buffer.
        std::size_t srcByte = rng() % 3, srcBit = rng() % 20, dstByte = rng() % 3, dstBit = rng() % 20;
        // count runs from -3 to 36; at zero or below the model copies nothing, so dst must come
        // back unchanged.
        std::int32_t count = std::int32_t(rng() % 40) - 3;
        Bytes expect = dst;
        std::size_t s = srcByte * 8 + srcBit, d = dstByte * 8 + dstBit;
        for (std::int32_t i = 0; i < count; ++i) {
            std::size_t bit = d + std::size_t(i);
            expect[bit >> 3] =
                std::uint8_t((expect[bit >> 3] & ~(1u << (bit & 7))) | (bitAt(src, s + std::size_t(i)) << (bit & 7)));
        }
        gifref::copyBits(dst.data(), dstByte, dstBit, src.data(), srcByte, srcBit, count);
        ASSERT_EQ(dst, expect) << "round " << round << " count " << count;
    }
}

TEST(PackIndexRow, PlacesPixelsMostSignificantFirstAndKeepsOtherBits) {
    const Bytes index = {0, 0, 0, /* row 1: */ 0xFF, 0x12, 0x03};
    struct Case {
        unsigned depth;
        Bytes row1;
    } cases[] = {
        {1, {0xBF, 0xFF, 0xFF, 0xFF}}, // 1, 0, 1 into a row of ones: only bit 6 cleared
        {4, {0xF2, 0x3F, 0xFF, 0xFF}}, // F, 2, 3: high nibble first, the last low nibble kept
        {8, {0xFF, 0x12, 0x03, 0xFF}},
    };
    for (const Case &c : cases) {
        Bytes bits(8, 0xFF);
        // Row 1 starts at byte 4 of an all-ones buffer, so any stray write shows as a changed
        // 0xFF.
        tessel::packIndexRow(bits.data() + 4, c.depth, index.data() + 3, 3);
        EXPECT_EQ(Bytes(bits.begin(), bits.begin() + 4), Bytes(4, 0xFF)) << "row 0 untouched, depth " << c.depth;
        EXPECT_EQ(Bytes(bits.begin() + 4, bits.end()), c.row1) << "depth " << c.depth;
    }
}

} // namespace
