// The .ico decoder on its own: bytes in, images out. DIB entries of every depth, with and
// without the AND mask; PNG entries; and the containers it must refuse.
#include "icon_decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tessel::platform::IconImage;
using Bytes = std::vector<uint8_t>;

// Appends v as two bytes, low byte first.
void put16(Bytes &b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
// The comma operator runs the two halves in order, so the 32-bit value is stored little-endian.
void put32(Bytes &b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }

// A DIB entry: header (height doubled, as icons store it), colour table, XOR rows, AND rows,
// each row given top-down and stored bottom-up.
Bytes dibEntry(int width, int height, int bits, const Bytes &palette, const std::vector<Bytes> &xorRows,
               const std::vector<Bytes> &andRows, uint32_t used = 0) {
    Bytes b;
    // These are the 40-byte bitmap header fields, in order: size, width, doubled height, planes,
    // bit count, compression, image size, horizontal and vertical resolution, colours used and
    // important colours.
    put32(b, 40), put32(b, uint32_t(width)), put32(b, uint32_t(2 * height));
    put16(b, 1), put16(b, uint32_t(bits)), put32(b, 0), put32(b, 0);
    put32(b, 0), put32(b, 0), put32(b, used), put32(b, 0);
    b.insert(b.end(), palette.begin(), palette.end());
    // The XOR rows are written in reverse order so that the stored image is bottom-up. Each given
    // row must already be padded to a multiple of four bytes.
    for (auto r = xorRows.rbegin(); r != xorRows.rend(); ++r) b.insert(b.end(), r->begin(), r->end());
    // An empty andRows writes no mask, which lets tests check entries that have none.
    for (auto r = andRows.rbegin(); r != andRows.rend(); ++r) b.insert(b.end(), r->begin(), r->end());
    return b;
}

// Builds the icon directory: reserved 0, type 1 and a count, then a 16-byte record per entry, then
// the entries in order. The records always claim 32 bits and zero width, yet the tests expect each
// depth's own decoding, so results come from each entry's own header. For example, with two
// entries the first starts at 6 + 32 = 38.
Bytes container(const std::vector<Bytes> &entries) {
    Bytes b;
    put16(b, 0), put16(b, 1), put16(b, uint32_t(entries.size()));
    uint32_t offset = 6 + 16 * uint32_t(entries.size());
    for (const Bytes &e : entries) {
        // Each record holds four zero bytes (width, height, colours, reserved), then planes, bit
        // count, byte size and offset.
        b.insert(b.end(), {0, 0, 0, 0}), put16(b, 1), put16(b, 32), put32(b, uint32_t(e.size())), put32(b, offset);
        offset += uint32_t(e.size());
    }
    for (const Bytes &e : entries) b.insert(b.end(), e.begin(), e.end());
    return b;
}

// 2 x 1 RGBA: opaque red, then blue at alpha 128.
const Bytes TwoPixelPng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                           0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
                           0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
                           0xcf, 0xc0, 0xf0, 0x9f, 0x81, 0xe1, 0x7f, 0x03, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x0b, 0xcb,
                           0x2e, 0xb1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 257 x 1 RGBA: one column wider than an icon may be.
const Bytes WidePng = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
                       0x52, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xde,
                       0x9b, 0x1b, 0x49, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60,
                       0x18, 0x05, 0xa3, 0x60, 0x14, 0x8c, 0x68, 0x00, 0x00, 0x04, 0x05, 0x00, 0x01, 0x4d, 0xe6,
                       0xc1, 0xf1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const Bytes TwoColours = {0x00, 0x00, 0xFF, 0, 0xFF, 0x00, 0x00, 0}; // red, blue (B, G, R, 0)

// Expected decoding of one file; argb holds width × height pixels, row by row.
struct Decoded {
    const char *name;
    Bytes file;
    int width, height;
    std::vector<uint32_t> argb; // top-down, 0xAARRGGBB
};

// gtest calls this to print a parameter, so failures show the case name instead of a dump of the
// bytes.
void PrintTo(const Decoded &d, std::ostream *os) { *os << d.name; }

// Example for one_bit_with_mask: table entry 0 is red and entry 1 is blue. Row 0's byte 0xA0 gives
// indices 1, 0, 1, and its mask bit for pixel 2 makes that pixel 0x00000000, with colour and alpha
// both cleared. In four_bit, the byte 0x12 gives index 1 from the high nibble and then index 2,
// which is past the two-entry table and comes out opaque black.
const Decoded Good[] = {
    {"one_bit_with_mask",
     container({dibEntry(3, 2, 1, TwoColours, {{0xA0, 0, 0, 0}, {0x40, 0, 0, 0}}, {{0x20, 0, 0, 0}, {0x00, 0, 0, 0}})}),
     3,
     2,
     {0xFF0000FF, 0xFFFF0000, 0x00000000, 0xFFFF0000, 0xFF0000FF, 0xFFFF0000}},
    {"four_bit_index_past_the_table_is_black",
     container({dibEntry(2, 1, 4, TwoColours, {{0x12, 0, 0, 0}}, {{0, 0, 0, 0}}, 2)}),
     2,
     1,
     {0xFF0000FF, 0xFF000000}},
    {"eight_bit_without_mask_is_opaque",
     container({dibEntry(1, 1, 8, Bytes(256 * 4, 0x11), {{7, 0, 0, 0}}, {})}),
     1,
     1,
     {0xFF111111}},
    {"twenty_four_bit",
     container({dibEntry(1, 1, 24, {}, {{0x30, 0x20, 0x10, 0}}, {{0, 0, 0, 0}})}),
     1,
     1,
     {0xFF102030}},
    {"thirty_two_bit_alpha_ignores_mask",
     container({dibEntry(1, 1, 32, {}, {{0x30, 0x20, 0x10, 0x80}}, {{0x80, 0, 0, 0}})}),
     1,
     1,
     {0x80102030}},
    {"thirty_two_bit_without_alpha_uses_mask",
     container({dibEntry(2, 1, 32, {}, {{1, 2, 3, 0, 4, 5, 6, 0}}, {{0x40, 0, 0, 0}})}),
     2,
     1,
     {0xFF030201, 0x00000000}},
    {"png_entry", container({TwoPixelPng}), 2, 1, {0xFFFF0000, 0x800000FF}},
};

class IconDecode : public testing::TestWithParam<Decoded> {};

TEST_P(IconDecode, GivesThePixels) {
    std::vector<IconImage> images;
    // decodeIco reads size bytes and appends one image per entry, returning false when it refuses
    // the file.
    ASSERT_TRUE(tessel::platform::decodeIco(GetParam().file.data(), GetParam().file.size(), images));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, GetParam().width);
    EXPECT_EQ(images[0].height, GetParam().height);
    EXPECT_EQ(images[0].argb, GetParam().argb);
}

INSTANTIATE_TEST_SUITE_P(Entries, IconDecode, testing::ValuesIn(Good),
                         [](const testing::TestParamInfo<Decoded> &info) { return std::string(info.param.name); });

TEST(IconDecode, EveryEntryOfTheContainer) {
    // A DIB entry followed by a PNG entry; the images come back in directory order.
    const Bytes file = container({dibEntry(1, 1, 24, {}, {{0, 0, 0, 0}}, {}), TwoPixelPng});
    std::vector<IconImage> images;
    ASSERT_TRUE(tessel::platform::decodeIco(file.data(), file.size(), images));
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].width, 2);
}

struct Refused {
    const char *name;
    Bytes file;
};

void PrintTo(const Refused &r, std::ostream *os) { *os << r.name; }

// b is taken by value, so the bytes are overwritten in a copy and OneEntry stays unchanged.
Bytes patched(Bytes b, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) b[at++] = v;
    return b;
}

const Bytes OneEntry = container({dibEntry(1, 1, 24, {}, {{0, 0, 0, 0}}, {{0, 0, 0, 0}})});
// The file header takes 6 bytes and the only record 16, so the record's byte size sits at offset
// 14, its offset field at 18, and the entry itself at 22.
constexpr size_t Header = 6 + 16; // where the single entry's DIB header starts

// Each patch rewrites low bytes at known places. Byte 2 is the type, and byte 4 the count (200
// records need 3206 bytes). Then come the record's size and offset. After that, the header size is
// changed to 39, which is below 40, or 200, which is past the entry. The width's low byte is
// patched to 0, or two bytes to 257. Header + 14 is the bit count, + 16 the compression, and + 8
// the doubled height (0x40 is 32 rows). The last case drops the final 30 bytes of the PNG.
const Refused Bad[] = {
    {"empty", {}},
    {"cursor_container", patched(OneEntry, 2, {2})},
    {"no_entries", patched(OneEntry, 4, {0})},
    {"directory_past_the_end", patched(OneEntry, 4, {200})},
    {"entry_offset_past_the_end", patched(OneEntry, 18, {0xFF, 0xFF})},
    {"entry_size_past_the_end", patched(OneEntry, 14, {0xFF, 0xFF})},
    {"header_too_small", patched(OneEntry, Header, {39})},
    {"header_larger_than_the_entry", patched(OneEntry, Header, {200})},
    {"zero_width", patched(OneEntry, Header + 4, {0})},
    {"wider_than_an_icon", patched(OneEntry, Header + 4, {0x01, 0x01})},
    {"unknown_bit_count", patched(OneEntry, Header + 14, {2})},
    {"compressed", patched(OneEntry, Header + 16, {1})},
    {"rows_past_the_entry", patched(OneEntry, Header + 8, {0x40})},
    {"png_wider_than_an_icon", container({WidePng})},
    {"png_cut_short", container({Bytes(TwoPixelPng.begin(), TwoPixelPng.end() - 30)})},
};

class IconRefused : public testing::TestWithParam<Refused> {};

TEST_P(IconRefused, IsNoIcon) {
    std::vector<IconImage> images;
    // Only the result is checked, not what was left in images.
    EXPECT_FALSE(tessel::platform::decodeIco(GetParam().file.data(), GetParam().file.size(), images));
}

INSTANTIATE_TEST_SUITE_P(Containers, IconRefused, testing::ValuesIn(Bad),
                         [](const testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

} // namespace
