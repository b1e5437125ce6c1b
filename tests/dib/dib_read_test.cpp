// Copying an image's parts into a caller's buffers: the header, pixels and colour table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/error.h"
#include "dib/dib_read.h"
#include "tessel/errors.h"

namespace {

// A 2 x 2 24-bit image: 6 bytes per row padded to 8, so 16 pixel bytes. All pointers null, or a
// header buffer given without its length, is ErrNoArgument. A pixel length of 15 is
// ErrBufferTooSmall, and both lengths are then set to the sizes needed, 40 and 16.
TEST(CopyDibData, LengthsDecide) {
    std::uint8_t header[40] = {};
    tessel::BitmapInfoHeader h{40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(header, &h, 40);
    tessel::DibPtr dib = tessel::createDib(header, nullptr);
    ASSERT_TRUE(dib);
    std::uint8_t head[64], px[16];
    std::uint32_t hl = 40, pl = 15;
    tessel::clearError();
    EXPECT_FALSE(tessel::copyDibData(dib.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(tessel::lastError(), tessel::ErrNoArgument);
    tessel::clearError();
    EXPECT_FALSE(tessel::copyDibData(dib.get(), head, nullptr, nullptr, &pl));
    EXPECT_EQ(tessel::lastError(), tessel::ErrNoArgument);
    EXPECT_FALSE(tessel::copyDibData(dib.get(), head, &hl, px, &pl));
    EXPECT_EQ(tessel::lastError(), tessel::ErrBufferTooSmall);
    EXPECT_EQ(hl, 40u);
    EXPECT_EQ(pl, 16u);
    tessel::clearError();
    EXPECT_TRUE(tessel::copyDibData(dib.get(), head, &hl, px, &pl));
    EXPECT_EQ(std::memcmp(head, dib->block, 40), 0);
    EXPECT_EQ(tessel::lastError(), 0);
    pl = 0;
    EXPECT_TRUE(tessel::copyDibData(dib.get(), head, &hl, nullptr, nullptr)); // the header alone
    // A null image is ErrNoImage.
    EXPECT_FALSE(tessel::copyDibData(nullptr, head, &hl, px, &pl));
    EXPECT_EQ(tessel::lastError(), tessel::ErrNoImage);
}

// Each of the 16 table bytes holds its own offset, so entry 0's first byte, blue, is 40. Slots
// past the table are zeroed although they were filled with 0xEE, and a 4-entry buffer takes
// exactly 4 entries.
TEST(ReadPalette, BoundedByTheBufferAndZeroFilled) {
    std::vector<std::uint8_t> header(40 + 16 * 4);
    tessel::BitmapInfoHeader h{40, 1, 1, 1, 4, 0, 0, 0, 0, 0, 0};
    std::memcpy(header.data(), &h, 40);
    for (std::size_t i = 40; i < header.size(); ++i) header[i] = std::uint8_t(i);
    tessel::DibPtr dib = tessel::createDib(header.data(), nullptr);
    tessel::RgbQuad buffer[20];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(tessel::readPalette(dib.get(), buffer, 20), 16u);
    EXPECT_EQ(buffer[0].blue, 40);
    EXPECT_EQ(buffer[19].red, 0);
    EXPECT_EQ(tessel::readPalette(dib.get(), buffer, 4), 4u);
}

} // namespace
