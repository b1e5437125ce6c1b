// ts_ToDIBex against what it stands for, ts_ToDIB followed by ts_ResizeDIB: the same image for
// every file that is not decoded at a reduced scale, and for JPEG files the same size with a
// mean difference per channel of at most 2 (the decoder's scaled inverse DCT rounds on its
// own).
#include <array>
#include <cmath>

#include "codec_support.h"

using namespace testhost;
using namespace codectest;

namespace {

struct Request {
    std::int32_t width, height;
};

std::int32_t loadAtSize(TestHost &t, const std::string &file, Request r, std::int32_t *ret = nullptr) {
    Variable &result = t.intArray(1);
    std::int32_t e = t.call("ts_ToDIBex", {string(file), integer(r.width), integer(r.height), variable(result)});
    if (ret) *ret = e;
    return TestHost::intAt(result, 0);
}

// The blocks of both routes, or empty blocks when the whole load fails.
std::pair<TestHost::Block, TestHost::Block> bothRoutes(TestHost &t, const std::string &file, Request r) {
    std::int32_t whole = load(t, "ts_ToDIB", file);
    if (!whole) return {};
    EXPECT_EQ(t.call("ts_ResizeDIB", {integer(whole), integer(r.width), integer(r.height)}), 0);
    std::int32_t atSize = loadAtSize(t, file, r);
    std::pair<TestHost::Block, TestHost::Block> blocks{t.block(whole), t.block(atSize)};
    t.deleteImage(whole);
    t.deleteImage(atSize);
    return blocks;
}

// Sizes that reach every kind of request on a picture of w x h: following sides, both sides
// given, each side kept, a reduction below an eighth, a size just past a scale step, and
// enlarging (decoded whole).
std::vector<Request> requestsFor(std::int32_t w, std::int32_t h) {
    return {{w / 2, -1}, {-1, std::max(1, h / 3)}, {std::max(1, w / 8), std::max(1, h / 5)},
            {1, 1},      {0, std::max(1, h / 4)},  {w / 8 + 1, 0},
            {-5, -5},    {w * 3 / 4, h * 3 / 4},   {w + 7, -1}};
}

// Mean absolute difference of each channel of two 24-bit images of one size.
std::array<double, 3> meanDifference(const TestHost::Block &a, const TestHost::Block &b) {
    std::array<double, 3> sum{};
    const std::size_t stride = (std::size_t(a.width()) * 3 + 3) & ~std::size_t(3);
    for (std::int32_t y = 0; y < a.height(); ++y)
        for (std::int32_t x = 0; x < a.width(); ++x)
            for (int c = 0; c < 3; ++c) {
                std::size_t at = stride * y + 3 * std::size_t(x) + c;
                sum[c] += std::abs(int(a.pixels()[at]) - int(b.pixels()[at]));
            }
    for (double &s : sum) s /= double(a.width()) * a.height();
    return sum;
}

std::vector<testsupport::SuiteExpectation> suiteFilesOf(bool jpeg) {
    std::vector<testsupport::SuiteExpectation> out;
    std::string root = testdataDir();
    if (root.empty()) return out;
    for (auto e : testsupport::suiteExpectations(root))
        if (e.expect == "decode" && testsupport::loadableFormat(e.format) && (e.format == "JPEG") == jpeg) {
            e.path = root + "/" + e.path;
            out.push_back(e);
        }
    return out;
}

TEST(LoadAtSize, OtherFormatsAreExactlyALoadAndAResize) {
    std::vector<testsupport::SuiteExpectation> files = suiteFilesOf(false);
    if (files.empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    int compared = 0;
    for (const auto &file : files) {
        std::int32_t probe = load(t, "ts_ToDIB", file.path);
        if (!probe) continue; // refused the same way below
        TestHost::Block b = t.block(probe);
        t.deleteImage(probe);
        for (Request r : requestsFor(b.width(), b.height())) {
            SCOPED_TRACE(file.path + " " + std::to_string(r.width) + " x " + std::to_string(r.height));
            auto [whole, atSize] = bothRoutes(t, file.path, r);
            EXPECT_EQ(atSize, whole);
            ++compared;
        }
    }
    EXPECT_GT(compared, 300);
}

TEST(LoadAtSize, JpegFilesDifferByTheDecodersRoundingOnly) {
    std::vector<testsupport::SuiteExpectation> files = suiteFilesOf(true);
    if (files.empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    double worst = 0;
    int compared = 0, exact = 0;
    for (const auto &file : files) {
        std::int32_t probe = load(t, "ts_ToDIB", file.path);
        if (!probe) continue;
        TestHost::Block b = t.block(probe);
        t.deleteImage(probe);
        for (Request r : requestsFor(b.width(), b.height())) {
            SCOPED_TRACE(file.path + " " + std::to_string(r.width) + " x " + std::to_string(r.height));
            auto [whole, atSize] = bothRoutes(t, file.path, r);
            ASSERT_EQ(atSize.bytes.size(), whole.bytes.size());
            EXPECT_TRUE(std::equal(whole.bytes.begin(), whole.bytes.begin() + 40, atSize.bytes.begin()));
            for (double d : meanDifference(whole, atSize)) {
                EXPECT_LE(d, 2.0);
                worst = std::max(worst, d);
            }
            exact += atSize == whole;
            ++compared;
        }
    }
    EXPECT_GT(compared, 600);
    EXPECT_GT(exact, 0);             // requests the whole picture serves
    EXPECT_GT(compared - exact, 15); // and requests decoded reduced
    std::printf("ts_ToDIBex on %d JPEG requests: worst mean difference per channel %.3f, %d exact\n", compared, worst,
                exact);
}

TEST(LoadAtSize, OmittedSizesGiveTheWholePictureAt24Bits) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    for (const char *file : {"bmpsuite/g/pal8.bmp", "libjpeg-turbo/testorig.jpg", "giflib/pic/treescap.gif"}) {
        SCOPED_TRACE(file);
        std::string path = root + "/" + file;
        Variable &result = t.intArray(1);
        ASSERT_EQ(t.call("ts_ToDIBex", {string(path), omitted(), omitted(), variable(result)}), 0);
        auto [whole, atSize] = bothRoutes(t, path, {0, 0});
        TestHost::Block omittedBlock = t.block(TestHost::intAt(result, 0));
        EXPECT_EQ(omittedBlock, whole);
        EXPECT_EQ(omittedBlock.bitCount(), 24);
        t.deleteImage(TestHost::intAt(result, 0));
    }
}

// Every failure of ts_ToDIB is one of ts_ToDIBex, with the same code and no image.
TEST(LoadAtSize, FailsAsTheLoadDoes) {
    std::string dir = scratchDir("load-at-size-codes");
    std::ofstream(dir + "/text.txt") << "just text";
    std::ofstream(dir + "/bad.png", std::ios::binary) << "\x89PNG\r\n\x1A\n broken";
    std::ofstream(dir + "/bad.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xDA\x00\x02garbage", 13);
    TestHost t;
    for (const char *name : {"missing.jpg", "text.txt", "bad.png", "bad.jpg"}) {
        SCOPED_TRACE(name);
        t.clearError();
        std::int32_t ret = 0;
        EXPECT_EQ(load(t, "ts_ToDIB", dir + "/" + name, &ret), 0);
        std::int32_t code = t.lastError();
        t.clearError();
        EXPECT_EQ(loadAtSize(t, dir + "/" + name, {16, -1}, &ret), 0);
        EXPECT_EQ(ret, -1);
        EXPECT_EQ(t.lastError(), code);
    }
}

// Damaged and truncated JPEG files (and every other JPEG of the suites) load or fail at a
// size as they do whole, with the same error code; a truncated one cut at any of a few points.
TEST(LoadAtSize, DamagedJpegFilesFailOrLoadAsTheWholeLoadDoes) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    std::vector<std::string> files;
    for (const auto &e : testsupport::suiteExpectations(root))
        if (e.format == "JPEG") files.push_back(root + "/" + e.path);
    std::string dir = scratchDir("load-at-size-cut");
    std::string photo = slurp(root + "/wuffs/harvesters.jpeg");
    for (std::size_t cut : {std::size_t(2), std::size_t(700), photo.size() / 3, photo.size() - 2}) {
        files.push_back(dir + "/cut" + std::to_string(cut) + ".jpg");
        std::ofstream(files.back(), std::ios::binary) << photo.substr(0, cut);
    }
    TestHost t;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        t.clearError();
        std::int32_t whole = load(t, "ts_ToDIB", file);
        std::int32_t wholeError = t.lastError();
        t.clearError();
        std::int32_t atSize = loadAtSize(t, file, {40, -1});
        EXPECT_EQ(atSize != 0, whole != 0);
        EXPECT_EQ(t.lastError(), wholeError);
        t.deleteImage(whole);
        t.deleteImage(atSize);
    }
}

TEST(LoadAtSize, AllocationFailuresLeaveNoImage) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    for (const char *file : {"libjpeg-turbo/testorig.jpg", "pngsuite/basn3p04.png"}) {
        SCOPED_TRACE(file);
        std::int32_t made = 0;
        walkAllocations(
            t,
            [&] {
                std::int32_t ret = 0;
                made = loadAtSize(t, root + "/" + file, {20, -1}, &ret);
                return ret == 0;
            },
            [&](std::int64_t) {
                EXPECT_EQ(made, 0);
                EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
            });
        t.deleteImage(made);
    }
}

} // namespace
