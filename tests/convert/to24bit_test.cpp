// The 24-bit conversion worker on images no export can make, and on bit fields of any shape
// against the pixel reader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../dib/images.h"
#include "convert/to24bit.h"
#include "core/error.h"
#include "dib/pixel.h"
#include "tessel/errors.h"

using namespace dibtest;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A 24-bit image is already at the target depth, so conversion reports success and keeps the same
// block pointer. The same holds for a bit count of 0. A count of 2 is refused with ErrBadBitCount
// and still leaves the block in place.
TEST(ConvertTo24Bit, DeepImagesKeepTheirBlock) {
    std::uint8_t header[40] = {};
    // The fields are 40-byte header size, width 3, height 2, one plane, 24 bits and compression 0,
    // with the rest zero.
    tessel::BitmapInfoHeader h{40, 3, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(header, &h, 40);
    tessel::DibPtr dib = tessel::createDib(header, nullptr);
    // Kept so each later check can tell whether conversion swapped the block for a new allocation.
    std::uint8_t *block = dib->block;
    EXPECT_TRUE(tessel::convertTo24Bit(dib.get()));
    EXPECT_EQ(dib->block, block);
    tessel::dibHeader(dib.get()).biBitCount = 0; // no creation path makes one; reported as converted
    EXPECT_TRUE(tessel::convertTo24Bit(dib.get()));
    EXPECT_EQ(dib->block, block);
    tessel::dibHeader(dib.get()).biBitCount = 2;
    // Cleared first so the error read afterwards can only come from the failing call below.
    tessel::clearError();
    EXPECT_FALSE(tessel::convertTo24Bit(dib.get()));
    EXPECT_EQ(tessel::lastError(), tessel::ErrBadBitCount);
    EXPECT_EQ(dib->block, block);
}

// Builds a 52-byte header: the 40-byte info header with compression 3, followed by the red, green
// and blue masks as three 32-bit words. The four-argument createDib is given that header length
// and the pixel byte count.
tessel::DibPtr bitfields(std::uint16_t bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue,
                         const Bytes &pixels, std::int32_t width, std::int32_t height) {
    std::uint8_t header[52] = {};
    tessel::BitmapInfoHeader h{40, width, height, 1, bits, 3, 0, 0, 0, 0, 0};
    std::memcpy(header, &h, 40);
    const std::uint32_t masks[3] = {red, green, blue};
    std::memcpy(header + 40, masks, 12);
    return tessel::createDib(header, pixels.data(), 52, pixels.size());
}

TEST(ConvertTo24Bit, FiveSixFiveWidening) {
    // The pixel bytes are the 16-bit values 0x0020 and 0x07E0. The first has green level 1 of 63,
    // which widens to 4, and red and blue 0. The second has green 63, which widens to 255. Output
    // bytes run blue, green, red.
    tessel::DibPtr dib = bitfields(16, 0xF800, 0x07E0, 0x001F, {0x20, 0x00, 0xE0, 0x07}, 2, 1);
    ASSERT_TRUE(tessel::convertTo24Bit(dib.get()));
    EXPECT_EQ(Bytes(dib->bits, dib->bits + 6), (Bytes{0, 4, 0, 0, 255, 0}));
}

// Whatever the masks, the conversion agrees with the pixel reader (which widens each pixel
// on its own) and never misbehaves: zero masks, holes, channels wider than 8 bits, shifts of 32.
TEST(ConvertTo24Bit, AnyMasksAgreeWithThePixelReader) {
    // The mask sets include 5-5-5, 5-6-5, all zero, masks that overlap, a one-bit red, channels in
    // reversed order, channels wider than 8 bits, all ones, and masks reaching bit 31.
    const std::uint32_t masks[][3] = {{0x7C00, 0x03E0, 0x001F},
                                      {0xF800, 0x07E0, 0x001F},
                                      {0, 0, 0},
                                      {0x0F00, 0x00F0, 0x000F},
                                      {0xFFFF, 0, 0xFFFF},
                                      {0x8000, 0x7FE0, 0x001F},
                                      {0x00F0, 0x0F00, 0xF000},
                                      {0xFFC00000, 0x003FF800, 0x000007FF},
                                      {0xFF000000, 0x00FF0000, 0x0000FFFF},
                                      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
                                      {0x3FF00000, 0x000FFC00, 0x000003FF}};
    // Each mask set runs at both depths, so at 16 bits any mask bits above bit 15 lie outside the
    // pixel.
    for (std::uint16_t bits : {16, 32})
        for (const auto &m : masks) {
            SCOPED_TRACE(testing::Message()
                         << bits << " bits, masks " << std::hex << m[0] << " " << m[1] << " " << m[2]);
            // Width 37 gives 24-bit rows of 111 bytes, which is not a multiple of four, so row
            // padding is exercised.
            const std::int32_t width = 37, height = 3;
            Bytes pixels = runnyBytes(std::size_t(strideOf(width, bits) * height), m[0] ^ m[2] ^ bits);
            tessel::DibPtr dib = bitfields(bits, m[0], m[1], m[2], pixels, width, height);
            ASSERT_TRUE(dib);
            // Conversion works in place, so an untouched copy is kept for the reader to sample.
            tessel::DibPtr before = tessel::copyDib(dib.get());
            ASSERT_TRUE(tessel::convertTo24Bit(dib.get()));
            for (std::int32_t y = 0; y < height; ++y)
                for (std::int32_t x = 0; x < width; ++x) {
                    // Memory row y is checked against reader row height - 1 - y, because memory
                    // holds rows bottom first.
                    std::int32_t c = tessel::readPixel(before.get(), x, height - 1 - y);
                    const std::uint8_t *p = dib->bits + y * strideOf(width, 24) + 3 * x;
                    // Output bytes are blue, green, red. They are rebuilt with red in the low byte
                    // and blue at bit 16, so they compare with the reader's value.
                    ASSERT_EQ(std::int32_t(p[2] | p[1] << 8 | p[0] << 16), c) << x << "," << y;
                }
        }
}

} // namespace
