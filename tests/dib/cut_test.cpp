#include <gtest/gtest.h>

#include <cstring>

#include "dib/cut.h"

namespace {

// A bit-field source's cut keeps its masks and says so, so its colours read the same.
TEST(CutDib, BitfieldSourceStaysBitfields) {
    std::uint8_t header[52] = {};
    tessel::BitmapInfoHeader h{40, 2, 1, 1, 16, 3, 0, 0, 0, 0, 0};
    std::memcpy(header, &h, 40);
    const std::uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(header + 40, masks, 12);
    const std::uint8_t row[4] = {0x00, 0xF8, 0x1F, 0x00};
    tessel::DibPtr dib = tessel::createDib(header, row);
    ASSERT_TRUE(dib);
    tessel::DibPtr made = tessel::cutDib(dib.get(), 0, 0, -2, 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(tessel::dibHeader(made.get()).biCompression, 3u);
    EXPECT_EQ(made->headerBytes, 52u);
    EXPECT_EQ(std::memcmp(made->block + 40, masks, 12), 0);
    EXPECT_EQ(made->bits[0], 0x1F);
    EXPECT_EQ(made->bits[3], 0xF8);
}

} // namespace
