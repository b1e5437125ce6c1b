// The LZW encoder on its own: the reference dictionary it is checked against, and raw code streams
// written to a byte sink in pieces of any size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/gif_lzw.h"
#include "core/error.h"
#include "gif_lzw_reference.h"
#include "gif_lzw_support.h"

using namespace giftest;
using namespace lzwtest;

static_assert(gifref::DefaultDictionarySize == tessel::GifDefaultDictionarySize);

namespace {

// insertAll returns the records in stored order. A key equal to one already stored is not added
// again, so count never exceeds keys.size(). The records point into the strings of keys.
std::vector<std::string> insertAll(const std::vector<std::string> &keys) {
    std::vector<gifref::LzwString> records(keys.size());
    std::int32_t count = 0;
    for (const std::string &k : keys) {
        gifref::LzwString key{0, std::int32_t(k.size()), reinterpret_cast<const std::uint8_t *>(k.data())};
        gifref::insertSorted(&key, records.data(), &count, sizeof key, gifref::compareLzwStrings);
    }
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i)
        out.emplace_back(reinterpret_cast<const char *>(records[std::size_t(i)].start),
                         std::size_t(records[std::size_t(i)].length));
    return out;
}

TEST(ReferenceInsertSorted, InsertsAtTheTrueSortedPosition) {
    // Stopping as soon as the range shrinks to one record would give [AA, DD, CC] and [AA, BB, EE, DD].
    EXPECT_EQ(insertAll({"AA", "CC", "DD"}), (std::vector<std::string>{"AA", "CC", "DD"}));
    EXPECT_EQ(insertAll({"AA", "BB", "DD", "EE"}), (std::vector<std::string>{"AA", "BB", "DD", "EE"}));
    // The second "B" is found rather than inserted. Shorter strings come first, giving A, B, C,
    // BB, AAA.
    EXPECT_EQ(insertAll({"B", "AAA", "C", "A", "BB", "B"}), (std::vector<std::string>{"A", "B", "C", "BB", "AAA"}));
    std::mt19937 rng(3);
    std::vector<std::string> keys, sorted;
    for (int i = 0; i < 500; ++i)
        keys.push_back(std::string(1 + rng() % 3, char('a' + rng() % 5)) + char('a' + rng() % 7));
    sorted = insertAll(keys);
    for (std::size_t i = 1; i < sorted.size(); ++i)
        ASSERT_TRUE(sorted[i - 1].size() < sorted[i].size() ||
                    (sorted[i - 1].size() == sorted[i].size() && sorted[i - 1] < sorted[i]))
            << sorted[i - 1] << " before " << sorted[i];
}

// For each mode and code size, encoding in 1-byte, 7-byte and whole pieces must give exactly the
// data bytes of encodeStream's sub-blocks.
TEST(LzwEncode, PiecesOfAnySizeGiveTheStreamOfTheImageData) {
    for (bool compress : {true, false})
        for (int m : {2, 5, 8}) {
            Picture p = makePicture(Kind::Dithered, 321, 57, m, std::uint32_t(m));
            Bytes expect = subBlockData(encodeStream(p, m, false, compress));
            for (std::size_t piece : {std::size_t(1), std::size_t(7), p.rows.size()})
                EXPECT_TRUE(encodeRaw(p.rows, m, piece, compress) == expect) << "m=" << m << " piece " << piece;
        }
    // With m = 2, clear is 4 and end is 5. Bits fill from the low end: 4 sets bit 2 (0x04), 1 sets
    // bit 3 (0x08), and 5 sets bits 6 and 8. That gives 0x4C and then 0x01.
    EXPECT_EQ(encodeRaw({1}, 2, 1), (Bytes{0x4C, 0x01})); // 3-bit codes 4, 1, 5
    // Clear 4 gives 0x04, and end 5 at bits 3 to 5 adds 0x28, making 0x2C.
    EXPECT_EQ(encodeRaw({}, 2, 1), (Bytes{0x2C}));        // clear, end
}

// The sink counts its calls through context and refuses every one. After the first refusal, the
// encoder must not call it again through two large puts and a finish, and finish must report
// failure.
TEST(LzwEncode, SinkFailureIsReportedAndEndsWriting) {
    int calls = 0;
    auto refuse = [](void *context, const std::uint8_t *, std::size_t) {
        ++*static_cast<int *>(context);
        return false;
    };
    tessel::LzwEncoderPtr e = tessel::lzwEncodeStart(8, true, 4095, {refuse, &calls});
    ASSERT_TRUE(e);
    Picture p = makePicture(Kind::Random, 300, 300, 8);
    tessel::lzwEncodePut(e.get(), p.rows.data(), p.rows.size());
    tessel::lzwEncodePut(e.get(), p.rows.data(), p.rows.size());
    EXPECT_FALSE(tessel::lzwEncodeFinish(e.get()));
    EXPECT_EQ(calls, 1);
}

} // namespace
