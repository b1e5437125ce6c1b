// The scale a JPEG is decoded at for a resize: the smallest n/8 whose output is at least twice
// the target on both sides, taken only where libjpeg's rounding up of a reduced side adds
// little padding (see jpeg_read.cpp); otherwise the whole picture, exactly as readJpeg makes it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "codecs/jpeg.h"
#include "core/dib.h"
#include "testdata.h"

namespace {

struct ScaleCase {
    std::int32_t sourceWidth, sourceHeight; // the picture written
    std::int32_t width, height;             // the request, as ts_ResizeDIB reads it
    std::int32_t targetWidth, targetHeight; // the exact size the request names
    std::int32_t decodedWidth, decodedHeight;
};

const ScaleCase cases[] = {
    {256, 192, 16, -1, 16, 12, 32, 24},      // 1/8: exactly twice the target
    {256, 192, 17, -1, 17, 13, 64, 48},      // just past it: 2/8
    {256, 192, -1, 6, 8, 6, 32, 24},         // the height leads
    {256, 192, 64, 20, 64, 20, 128, 96},     // both sides given: the wider need decides
    {256, 192, 100, -1, 100, 75, 224, 168},  // 7/8
    {256, 192, 129, -1, 129, 97, 256, 192},  // no scale halves it: whole
    {256, 192, 0, 0, 256, 192, 256, 192},    // nothing asked: whole
    {256, 192, 600, -1, 600, 450, 256, 192}, // enlarging: whole
    {250, 190, 16, -1, 16, 12, 125, 95},     // 1/8 and 2/8 would pad too much: 4/8, exact
    {4000, 3000, 160, -1, 160, 120, 500, 375},
    {2000, 1500, 160, -1, 160, 120, 500, 375}, // 1/8 would end on half a block row: 2/8
    {60, 400, 10, 10, 10, 10, 60, 400},        // a side under 64 samples: whole
};

class JpegScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScale, DecodesAtTheSmallestScaleThatServesTheResize) {
    const ScaleCase &c = GetParam();
    tessel::BitmapInfoHeader info{40, c.sourceWidth, c.sourceHeight, 1, 24, 0, 0, 0, 0, 0, 0};
    tessel::DibPtr picture = tessel::createDib(&info, nullptr);
    ASSERT_TRUE(picture);
    std::string file = testsupport::scratchDir("jpeg-scale") + "/picture.jpg";
    ASSERT_TRUE(tessel::writeJpeg(file.c_str(), picture.get(), 90, 0));
    tessel::PixelSize target{};
    tessel::DibPtr dib = tessel::readJpegToCover(file.c_str(), c.width, c.height, &target);
    ASSERT_TRUE(dib);
    EXPECT_EQ(target.width, c.targetWidth);
    EXPECT_EQ(target.height, c.targetHeight);
    EXPECT_EQ(tessel::dibHeader(dib.get()).biWidth, c.decodedWidth);
    EXPECT_EQ(tessel::dibHeader(dib.get()).biHeight, c.decodedHeight);
    if (c.decodedWidth == c.sourceWidth) {
        tessel::DibPtr whole = tessel::readJpeg(file.c_str());
        ASSERT_TRUE(whole);
        EXPECT_EQ(dib->imageBytes, whole->imageBytes);
        EXPECT_EQ(0, std::memcmp(dib->block, whole->block, dib->headerBytes + dib->imageBytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, JpegScale, testing::ValuesIn(cases));

} // namespace
