// Every codec worker that takes a file name refuses a missing one with ErrNoFileName (the exports
// never pass one; the check keeps a direct caller safe).
#include <gtest/gtest.h>

#include "codecs/detect.h"
#include "codecs/jpeg.h"
#include "codecs/png.h"
#include "core/error.h"
#include "tessel/errors.h"

namespace {

struct NoNameCase {
    const char *worker;
    bool (*refused)(); // calls the worker without a name; true when it reports failure
};

const NoNameCase noNameCases[] = {
    {"loadImage", [] { return !tessel::loadImage(nullptr); }},
    {"detectImageType",
     [] {
         std::uint32_t subtype = 7;
         return tessel::detectImageType(nullptr, &subtype) == tessel::ImageDetectFailed && subtype == 0;
     }},
    {"readJpeg", [] { return !tessel::readJpeg(nullptr); }},
    {"writeJpeg", [] { return !tessel::writeJpeg(nullptr, nullptr, 100, 0); }},
    {"readPng", [] { return !tessel::readPng(nullptr); }},
    {"writePng", [] { return !tessel::writePng(nullptr, nullptr, 0); }},
    {"writePngEx", [] { return !tessel::writePngEx(nullptr, nullptr, tessel::PngWriteOptions{}, nullptr); }},
    {"readPngInfo", [] { return !tessel::readPngInfo(nullptr, {}, nullptr, nullptr, 0); }},
};

class NoFileName : public testing::TestWithParam<NoNameCase> {};

TEST_P(NoFileName, IsRefusedWithItsCode) {
    tessel::clearError();
    EXPECT_TRUE(GetParam().refused());
    EXPECT_EQ(tessel::lastError(), tessel::ErrNoFileName);
}

INSTANTIATE_TEST_SUITE_P(CodecWorkers, NoFileName, testing::ValuesIn(noNameCases),
                         [](const testing::TestParamInfo<NoNameCase> &info) { return info.param.worker; });

} // namespace
