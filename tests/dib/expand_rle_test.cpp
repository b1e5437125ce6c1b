// The run-length expander on headers no creation path makes, and the workers' expanded copies.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/error.h"
#include "dib/rle.h"
#include "tessel/errors.h"

namespace {

// Headers no creation path makes: RLE8 marked on 4 bits, RLE4 on 8 bits.
TEST(ExpandRle, CompressionMustMatchTheBitCount) {
    for (auto [bits, compression] : {std::pair{4, 1}, std::pair{8, 2}, std::pair{24, 1}}) {
        tessel::DibPtr dib = tessel::allocDib(40 + 64, 4);
        ASSERT_TRUE(dib);
        std::memset(dib->block, 0, 40 + 64 + 4);
        tessel::BitmapInfoHeader &h = tessel::dibHeader(dib.get());
        h = tessel::BitmapInfoHeader{40, 4, 1, 1, std::uint16_t(bits), std::uint32_t(compression), 4, 0, 0, 16, 0};
        std::uint8_t *block = dib->block;
        tessel::clearError();
        EXPECT_FALSE(tessel::expandRle(dib.get()));
        EXPECT_EQ(tessel::lastError(), tessel::ErrRleBitCount);
        EXPECT_EQ(dib->block, block);
    }
}

// The stream is imageBytes long whatever the header's biSizeImage says.
TEST(ExpandRle, ImageBytesBoundTheStreamNotTheHeader) {
    const std::uint8_t stream[] = {2, 5, 0, 0, 2, 6}; // no end of bitmap: the stream just ends
    std::vector<std::uint8_t> header(40 + 4 * 256, 0);
    tessel::BitmapInfoHeader h{40, 2, 3, 1, 8, 1, sizeof stream, 0, 0, 0, 0};
    std::memcpy(header.data(), &h, sizeof h);
    tessel::DibPtr dib = tessel::createDib(header.data(), stream);
    ASSERT_TRUE(dib);
    tessel::dibHeader(dib.get()).biSizeImage = 0x7FFFFFFF;
    ASSERT_TRUE(tessel::expandRle(dib.get()));
    EXPECT_EQ(dib->imageBytes, 12u);
    EXPECT_EQ(tessel::dibHeader(dib.get()).biSizeImage, 12u);
    const std::uint8_t expected[12] = {5, 5, 0, 0, 6, 6, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(dib->bits, expected, 12), 0);
}

// Workers that read pixels of a compressed image expand a copy, never the image.
TEST(PlainPixels, CompressedImagesAreReadFromAnExpandedCopy) {
    const std::uint8_t stream[] = {2, 0x77, 0, 0, 2, 0x99, 0, 1};
    std::vector<std::uint8_t> header(40 + 4 * 16, 0);
    tessel::BitmapInfoHeader h{40, 2, 2, 1, 4, 2, sizeof stream, 0, 0, 0, 0};
    std::memcpy(header.data(), &h, sizeof h);
    tessel::DibPtr dib = tessel::createDib(header.data(), stream);
    ASSERT_TRUE(dib);
    std::uint8_t *block = dib->block;
    tessel::PlainDib plain;
    ASSERT_TRUE(tessel::plainPixels(dib.get(), &plain));
    ASSERT_TRUE(plain.owned);
    EXPECT_EQ(tessel::dibHeader(plain.dib).biCompression, 0u);
    EXPECT_EQ(plain.dib->bits[0], 0x77);
    EXPECT_EQ(plain.dib->bits[4], 0x99);
    EXPECT_EQ(dib->block, block);
    EXPECT_TRUE(tessel::dibIsRle(dib.get()));

    tessel::DibPtr copy = tessel::plainCopy(dib.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->imageBytes, 8u);

    tessel::PlainDib same;
    ASSERT_TRUE(tessel::plainPixels(plain.dib, &same));
    EXPECT_EQ(same.dib, plain.dib);
    EXPECT_FALSE(same.owned);
}

} // namespace
