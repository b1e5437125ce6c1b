/*
 * Checks ts_GetImageType, which reads a file's opening bytes and returns its type code negated,
 * with a subtype left as the host's result text. Crafted files, written by bytesFile and, for BMP,
 * built by bmpHeader, cover each signature and the format checks after it. Other tests cover the
 * failure codes, a marker walk that stays linear on a long file, and detection of every suite
 * file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "build_cost.h"
#include "codec_support.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace codectest;

namespace {

struct Detected {
    std::int32_t ret;
    std::string subtype;
};

Detected detect(TestHost &t, const std::string &file) {
    std::int32_t r = t.call("ts_GetImageType", {string(file)});
    // resultText is read straight after the call, so it holds this call's subtype.
    return {r, t.resultText()};
}

std::string bytesFile(const std::string &dir, const std::string &name, const std::string &content) {
    std::string path = dir + "/" + name;
    // The stream is opened in binary mode and the string's full length is written, so embedded NUL
    // bytes are kept.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string bmpHeader(std::uint32_t headerSize, std::int32_t width, std::int32_t height, std::uint16_t bits,
                      std::uint32_t compression) {
    // The file header is "BM" followed by twelve zero bytes: size, reserved fields and pixel
    // offset are all 0.
    std::string s = "BM" + std::string(12, '\0');
    auto put = [&](std::uint32_t v, int n) {
        // Writes the low n bytes little-endian: put(258, 2) appends 0x02, 0x01.
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
    };
    put(headerSize, 4);
    if (headerSize == 12) {
        // The 12-byte header: 4 + 2 + 2 + 2 + 2 bytes, with 16-bit width and height and no
        // compression field.
        put(std::uint32_t(width), 2), put(std::uint32_t(height), 2), put(1, 2), put(bits, 2);
    } else {
        put(std::uint32_t(width), 4), put(std::uint32_t(height), 4), put(1, 2), put(bits, 2), put(compression, 4);
        // The 20 zero bytes bring the header to 4 + 4 + 4 + 2 + 2 + 4 + 20 = 40 bytes.
        s += std::string(20, '\0');
    }
    // Sixteen trailing zero bytes, so a crafted file is 70 bytes with the 40-byte header.
    return s + std::string(16, '\0');
}

struct Case {
    const char *name;
    std::string content;
    // type is the positive code; the call must return -type. In the table, every case expected as
    // unknown (0) also expects subtype "0".
    std::int32_t type;
    const char *subtype;
};

// The signature table and each format's further checks, on small crafted files.
TEST(DetectType, SignaturesAndFurtherChecks) {
    const std::string soi = "\xFF\xD8";
    // Explicit lengths keep the NUL bytes inside these marker strings.
    const std::string jfif = soi + std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    const std::string longApp0 = soi + std::string("\xFF\xE0\x00\x20JFIF\x00", 9) + std::string(25, 'x') + "\xFF\xDA";
    const std::string exifAfterComment = soi + std::string("\xFF\xFE\x00\x04xy\xFF\xE1\x00\x08"
                                                           "Exif\x00",
                                                           15);
    // Each near-miss case differs from a passing one in one respect, such as a short segment
    // length, a missing trailer or zero, a bad header size, a bit count of 2, width 0 or
    // compression 4, so each further check is exercised on its own.
    const Case cases[] = {
        {"jfif", jfif, 2, "0"},
        {"long-app0", longApp0, 2, "0"},
        {"exif",
         soi +
             std::string("\xFF\xE1\x00\x10"
                         "Exif\x00",
                         9) +
             std::string(12, 'z'),
         2, "1"},
        {"exif-after-comment", exifAfterComment, 2, "1"},
        {"sos-first", soi + std::string("\xFF\xDB\x00\x04\x01\x02\xFF\xDA", 8), 2, "0"},
        {"eoi", soi + "\xFF\xD9", 0, "0"},
        {"no-ff", soi + "\xFF\xDB\x00\x02\x00", 0, "0"},
        {"app0-too-short", soi + std::string("\xFF\xE0\x00\x03JFIF\x00\xFF\xDA", 11), 0, "0"},
        {"segment-too-short", soi + std::string("\xFF\xDB\x00\x01\xFF\xDA", 6), 0, "0"},
        {"jpeg-ends", soi + std::string("\xFF\xDB\x00\x10", 4), 0, "0"},
        {"png", "\x89PNG\r\n\x1A\n", 3, "0"},
        {"gif87", std::string("GIF87a", 6) + std::string(20, 'x') + std::string("\x00\x3B", 2), 4, "87"},
        {"gif89", std::string("GIF89a", 6) + std::string("\x00\x3B", 2), 4, "89"},
        {"gif-no-trailer", std::string("GIF89a", 6) + std::string(20, 'x') + ";", 0, "0"},
        {"tiff-ii", std::string("II\x2A\x00", 4), 5, "0"},
        {"tiff-mm", std::string("MM\x00\x2A", 4), 5, "0"},
        {"tiff-wrong", std::string("II\x00\x2A", 4), 0, "0"},
        {"pic",
         std::string("PICabc\x1A"
                     "def\x00\x00",
                     12),
         6, "0"},
        {"pic-no-zero",
         std::string("PICabc\x1A"
                     "def\x00\x01",
                     12),
         0, "0"},
        {"pic-ends",
         std::string("PICabc\x1A"
                     "def",
                     10),
         0, "0"},
        {"mag2", std::string("MAKI02  comment\x1A\x00", 17), 7, "0"},
        {"mag2-bad", std::string("MAKI02  comment\x1A\x01", 17), 0, "0"},
        {"mag1a", std::string("MAKI01A ") + std::string(23, ' ') + "\x1A", 7, "1"},
        {"mag1b", std::string("MAKI01B ") + std::string(23, ' ') + "\x1A", 7, "2"},
        {"mag1-bad", std::string("MAKI01A ") + std::string(24, ' '), 0, "0"},
        {"pcx-short", std::string("\x0A\x05\x01\x08", 4), 8, "0"},
        {"pcx-bad", std::string("\x0A\x05\x01\x08", 4) + std::string(70, '\0') + "x", 0, "0"},
        {"bmp", bmpHeader(40, 2, -2, 24, 0), 1, "0"},
        {"bmp-rle8", bmpHeader(40, 2, 2, 8, 1), 1, "1"},
        {"bmp-core", bmpHeader(12, 2, 2, 8, 0), 1, "2147483648"},
        {"bmp-header-66", bmpHeader(66, 2, 2, 8, 0), 0, "0"},
        {"bmp-bits-2", bmpHeader(40, 2, 2, 2, 0), 0, "0"},
        {"bmp-width-0", bmpHeader(40, 0, 2, 8, 0), 0, "0"},
        {"bmp-compression-4", bmpHeader(40, 2, 2, 24, 4), 0, "0"},
        {"bmp-reserved", "BM\0\0\0\0\1\0\0\0" + bmpHeader(40, 2, 2, 24, 0).substr(10), 0, "0"},
        {"empty", "", 0, "0"},
        {"text", "hello", 0, "0"},
    };
    std::string dir = scratchDir("detect");
    TestHost t;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Detected d = detect(t, bytesFile(dir, c.name, c.content));
        // The return value is the negated type, so unknown is 0.
        EXPECT_EQ(d.ret, -c.type);
        EXPECT_EQ(d.subtype, c.subtype);
    }
}

TEST(DetectType, FailuresReturnTheDetectionFailedCode) {
    TestHost t;
    t.clearError();
    Detected d = detect(t, "/nonexistent/file.png");
    // Failing to open or read the file gives the same return value; only lastError tells the two
    // apart.
    EXPECT_EQ(d.ret, -16777215);
    EXPECT_EQ(d.subtype, "0");
    EXPECT_EQ(t.lastError(), tessel::ErrFileOpen);
    t.clearError();
    // A directory can be opened but not read, so this case reaches ErrFileRead rather than
    // ErrFileOpen.
    d = detect(t, scratchDir("detect-dir"));
    EXPECT_EQ(d.ret, -16777215);
    EXPECT_EQ(t.lastError(), tessel::ErrFileRead);
}

// A crafted JPEG whose segments are all minimal must not make the walk slow or loop: every
// step moves forward, so a long file is walked once and the result is "unknown".
TEST(DetectType, MarkerWalkIsBoundedByTheFile) {
    std::string content = "\xFF\xD8";
    // That is 200000 minimal four-byte segments, 800000 bytes in all, for the walk to step
    // through.
    for (int i = 0; i < 200000; ++i) content += std::string("\xFF\xDB\x00\x02", 4);
    std::string dir = scratchDir("detect-walk");
    TestHost t;
    // walk2 is the same file ending with the two bytes that close the sos-first case, so the long
    // walk must reach its end and report JPEG.
    std::string walk = bytesFile(dir, "walk.jpg", content), walk2 = bytesFile(dir, "walk2.jpg", content + "\xFF\xDA");
    double start = testsupport::processCpuSeconds(); // CPU time: a busy machine does not count
    EXPECT_EQ(detect(t, walk).ret, 0);
    EXPECT_EQ(detect(t, walk2).ret, -2);
    // The limit is scaled by BuildCostFactor so that slower builds get a proportionally larger
    // allowance.
    EXPECT_LT(testsupport::processCpuSeconds() - start, 2.0 * testsupport::BuildCostFactor) << "CPU seconds";
}

// Every file of the suites is detected as the format its content says; the further checks may
// only turn a file that is not required to load into "unknown".
TEST(DetectType, SuiteFilesAreDetectedByContent) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    // BMP-BA files are expected as unknown (0).
    const std::map<std::string, std::int32_t> codes = {{"BMP", 1},  {"JPEG", 2}, {"PNG", 3},     {"GIF", 4},
                                                       {"TIFF", 5}, {"PCX", 8},  {"unknown", 0}, {"BMP-BA", 0}};
    TestHost t;
    int checked = 0;
    for (const auto &[path, format, expect] : testsupport::suiteExpectations(root)) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(codes.count(format)) << format;
        std::int32_t type = -detect(t, root + "/" + path).ret;
        // A file allowed to fail loading may come out as unknown, but it may never be detected as
        // a wrong format.
        if (type == 0 && (expect == "error" || expect == "either")) continue;
        // BMP files with the later (V4, V5) headers are not BMP files for this library.
        if (type == 0 && format == "BMP" && hasLaterBmpHeader(root + "/" + path)) continue;
        EXPECT_EQ(type, codes.at(format));
        ++checked;
    }
    // Requiring more than 400 checked files keeps the skips above from emptying the test.
    EXPECT_GT(checked, 400);
}

TEST(DetectType, ExifAndCoreHeaderSuiteFiles) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    // The core-header suite file gives the same subtype as the crafted bmp-core case, and
    // Canon.jpg gives subtype 1 like the crafted exif case.
    Detected d = detect(t, root + "/bmpsuite/g/pal8os2.bmp");
    EXPECT_EQ(d.ret, -1);
    EXPECT_EQ(d.subtype, "2147483648");
    d = detect(t, root + "/exiftool/Canon.jpg");
    EXPECT_EQ(d.ret, -2);
    EXPECT_EQ(d.subtype, "1");
}

} // namespace
