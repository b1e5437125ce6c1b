// The LZW decoder on its own: raw code streams decoded whole and in pieces, as image data, and
// straight into a buffer of exactly the limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/gif_lzw.h"
#include "core/error.h"
#include "gif_lzw_support.h"

using namespace giftest;
using namespace lzwtest;

namespace {

// A raw code stream, the most indices it may give, and the indices it gives. Each is decoded
// whole and one byte at a time, and read as image data of limit x 1 pixels in sub-blocks, where
// the pixels not produced are 0, the call succeeds and every sub-block is read.
struct DecodeCase {
    const char *what;
    int m;
    Codes codes;
    std::size_t limit;
    Bytes expect;
};

void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.what << " m=" << c.m; }

// Literal 1s after a clear: every code but the first adds an entry, widening as it goes; 4090
// entries fill the table, 110 more literals add none, and the table decodes on until a clear.
DecodeCase fullTable() {
    DecodeCase c{"full table decodes on without new entries until a clear", 2, {{4, 3}}, 0, {}};
    unsigned size = 3, next = 6;
    for (int i = 0; i < 4200; ++i) {
        c.codes.push_back({unsigned(i % 4), size});
        c.expect.push_back(std::uint8_t(i % 4));
        if (i > 0 && next < 4096) ++next;
        if (next == (1u << size) && size < 12) ++size;
    }
    c.codes.push_back({6, 12}); // still the first entry: "0 1"
    c.expect.insert(c.expect.end(), {0, 1});
    c.codes.insert(c.codes.end(), {{4, 12}, {2, 3}, {5, 3}});
    c.expect.push_back(2);
    c.limit = c.expect.size();
    return c;
}

std::vector<DecodeCase> decodeCases() {
    std::vector<DecodeCase> cases = {
        {"stream without a leading clear", 2, {{1, 3}, {2, 3}, {6, 3}, {5, 4}}, 4, {1, 2, 1, 2}},
        // 1 2 "12" widen; clear (4 bits); 3 3 "33" at 3 bits again. Were an entry made for the
        // first code after the clear, code 6 would mean "1 2 3".
        {"clear in mid-stream empties the table and narrows codes",
         2,
         {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {4, 4}, {3, 3}, {3, 3}, {6, 3}, {5, 4}},
         8,
         {1, 2, 1, 2, 3, 3, 3, 3}},
        // 6 = "2 1"; 7 arrives before it is defined: "1" followed by its own first index.
        {"next free code is the previous string plus its first index",
         2,
         {{4, 3}, {2, 3}, {1, 3}, {7, 3}, {6, 4}, {5, 4}},
         6,
         {2, 1, 1, 1, 2, 1}},
        {"bytes after the end code are ignored", 2, {{4, 3}, {1, 3}, {5, 3}, {0xFF, 8}, {0xFF, 8}}, 1, {1}},
        {"no end code: the stream ends with its bytes", 2, {{4, 3}, {1, 3}}, 2, {1}},
        // Corrupt streams: decoding stops.
        {"code above the next free code", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}}, 4, {1}},
        {"string code right after a clear", 2, {{4, 3}, {6, 3}, {1, 3}}, 4, {}},
        {"string code at the very start", 2, {{6, 3}, {1, 3}}, 4, {}},
        {"more output than the limit", 2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {6, 4}, {3, 4}}, 4, {1, 2, 1, 2}},
        {"next-free code overflowing the limit", 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {8, 4}}, 4, {1, 2, 3, 3}},
    };
    cases.push_back(fullTable());
    for (int m : {-1, 0, 1, 12, 13, 255})
        cases.push_back(
            {"code size outside the usable range decodes nothing", m, {{1, 3}, {2, 3}, {3, 3}, {1, 3}}, 4, {}});
    // 9 to 11 bits are unusual but codable: literals keep their low bits.
    for (int m : {9, 10, 11})
        cases.push_back({"wide code size",
                         m,
                         {{1u << m, unsigned(m + 1)}, {0x1F3, unsigned(m + 1)}, {(1u << m) + 1, unsigned(m + 1)}},
                         1,
                         {0xF3}});
    return cases;
}

Bytes decodeRaw(const DecodeCase &c, const Bytes &data, std::size_t piece) {
    tessel::LzwDecoder d;
    EXPECT_TRUE(tessel::lzwDecodeStart(&d, c.m, c.limit));
    for (std::size_t at = 0; at < data.size(); at += piece)
        EXPECT_TRUE(tessel::lzwDecodeFeed(&d, data.data() + at, std::min(piece, data.size() - at)));
    return Bytes(tessel::lzwIndices(d), tessel::lzwIndices(d) + tessel::lzwIndexCount(d));
}

class LzwDecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(LzwDecodeTable, GivesTheExpectedIndices) {
    const DecodeCase &c = GetParam();
    Bytes data = packBits(c.codes);
    EXPECT_EQ(decodeRaw(c, data, data.size() + 1), c.expect) << "whole";
    EXPECT_EQ(decodeRaw(c, data, 1), c.expect) << "one byte at a time";
}

TEST_P(LzwDecodeTable, AsImageDataLeavesThePixelsNotProducedAtZero) {
    const DecodeCase &c = GetParam();
    Decoded d = decode(frame(packBits(c.codes)), std::int32_t(c.limit), 1, c.m, false, 8, 0xA5);
    ASSERT_TRUE(d.ok);
    Bytes expect = c.expect;
    expect.resize(c.limit, 0);
    EXPECT_EQ(d.indices, expect);
    EXPECT_EQ(d.nextByte, EOF) << "all sub-blocks read";
}

INSTANTIATE_TEST_SUITE_P(RawStreams, LzwDecodeTable, ::testing::ValuesIn(decodeCases()));

// Straight into a caller's buffer of exactly the limit: the indices of the picture (cut at the
// limit), fed whole or in small pieces, and nothing written past the limit. The limits straddle the point where the
// fast loop stops (the longest string plus the copy overrun before the limit).
TEST(LzwDecode, StraightIntoABufferGivesThePicturesIndicesAndWritesNothingPastTheLimit) {
    constexpr std::uint8_t Guard = 0xA5;
    for (Kind kind : {Kind::Random, Kind::Flat, Kind::Stripes, Kind::Gradient, Kind::Dithered})
        for (int bits : {2, 8}) {
            Picture p = makePicture(kind, 200, 60, bits);
            Bytes data = encodeRaw(p.rows, bits, p.rows.size());
            for (std::size_t limit : {std::size_t(1), std::size_t(4095), std::size_t(4111), std::size_t(4112),
                                      std::size_t(4113), p.rows.size() - 1, p.rows.size(), p.rows.size() + 9})
                for (std::size_t piece : {data.size(), std::size_t(1), std::size_t(7)}) {
                    Bytes buffer(limit + 64, Guard);
                    tessel::LzwDecoder d;
                    ASSERT_TRUE(tessel::lzwDecodeStartInto(&d, bits, buffer.data(), limit));
                    for (std::size_t at = 0; at < data.size(); at += piece)
                        ASSERT_TRUE(tessel::lzwDecodeFeed(&d, data.data() + at, std::min(piece, data.size() - at)));
                    std::size_t expected = std::min(limit, p.rows.size());
                    ASSERT_EQ(tessel::lzwIndexCount(d), expected) << kindName(kind) << bits << " " << limit;
                    EXPECT_EQ(tessel::lzwIndices(d), buffer.data());
                    EXPECT_TRUE(std::equal(p.rows.begin(), p.rows.begin() + std::ptrdiff_t(expected), buffer.begin()))
                        << kindName(kind) << bits << " " << limit << " " << piece;
                    EXPECT_EQ(Bytes(buffer.begin() + std::ptrdiff_t(limit), buffer.end()), Bytes(64, Guard))
                        << kindName(kind) << bits << " " << limit << " " << piece;
                }
        }
}

} // namespace
