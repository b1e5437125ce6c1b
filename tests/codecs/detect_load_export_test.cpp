/*
 * Checks ts_ToDIB, which loads a file by detecting its type from content. It must give the same
 * block as the format's own export, report ErrUnsupportedType for files it cannot place, pass on
 * the readers' own error codes, and leave no live blocks after a failure. Every call goes through
 * codec_support's load, which passes a file name and a result variable and returns the handle,
 * with the return value optionally. Tests that need the suites skip when testdataDir is empty.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "codec_support.h"
#include "tessel/errors.h"

using namespace testhost;
using namespace codectest;

namespace {

// ts_ToDIB hands each loadable type to its reader: the same image as the format's own export.
TEST(LoadAny, DispatchesToTheFormatsReader) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    const std::pair<const char *, const char *> cases[] = {
        {"bmpsuite/g/pal8.bmp", "ts_BMPtoDIB"},
        {"bmpsuite/g/pal8os2.bmp", "ts_BMPtoDIB"},
        {"libjpeg-turbo/testorig.jpg", "ts_JPGtoDIB"},
        {"exiftool/Canon.jpg", "ts_JPGtoDIB"},
        {"pngsuite/basn3p04.png", "ts_PNGtoDIB"},
        {"mozilla-jpeg/jpg-size-6x6.jpg", "ts_PNGtoDIB"}, // a PNG under a JPEG name
        {"giflib/pic/treescap.gif", "ts_GIFtoDIB"},
    };
    TestHost t;
    for (const auto &[file, exportName] : cases) {
        SCOPED_TRACE(file);
        std::int32_t ret = 0;
        std::int32_t any = load(t, "ts_ToDIB", root + "/" + file, &ret);
        ASSERT_EQ(ret, 0) << std::hex << t.lastError();
        std::int32_t own = load(t, exportName, root + "/" + file);
        // Blocks are compared whole, header and table included, so the two loaders must build
        // identical images.
        EXPECT_EQ(t.block(any), t.block(own));
        t.deleteImage(any);
        t.deleteImage(own);
    }
}

TEST(LoadAny, OtherTypesAndFailedDetectionAreUnsupported) {
    std::string root = testdataDir();
    std::string dir = scratchDir("load-any");
    std::ofstream(dir + "/text.txt") << "just text";
    // The length is given explicitly because the content holds NUL bytes.
    std::ofstream(dir + "/pic.pic", std::ios::binary) << std::string("PICx\x1A"
                                                                     "y\0\0",
                                                                     8);
    // These are a missing file, plain text, a PIC file and a directory, none of which may produce
    // an image.
    std::vector<std::string> files = {dir + "/missing.png", dir + "/text.txt", dir + "/pic.pic", dir};
    if (!root.empty()) files.insert(files.end(), {root + "/wuffs/hippopotamus.tiff", root + "/exiftool/PCX.pcx"});
    TestHost t;
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        t.clearError();
        std::int32_t ret = 0;
        EXPECT_EQ(load(t, "ts_ToDIB", file, &ret), 0);
        EXPECT_EQ(ret, -1);
        EXPECT_EQ(t.lastError(), tessel::ErrUnsupportedType);
    }
}

TEST(LoadAny, ReadersFailureCodesPassThrough) {
    std::string dir = scratchDir("load-any-codes");
    std::ofstream(dir + "/bad.png", std::ios::binary) << "\x89PNG\r\n\x1A\n broken";
    std::ofstream(dir + "/bad.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xDA\x00\x02garbage", 13);
    TestHost t;
    // A file that is detected but then fails to decode reports the reader's code, not
    // ErrUnsupportedType.
    for (const auto &[file, code] : {std::pair{"bad.png", tessel::ErrPng}, std::pair{"bad.jpg", tessel::ErrJpeg}}) {
        SCOPED_TRACE(file);
        t.clearError();
        EXPECT_EQ(load(t, "ts_ToDIB", dir + "/" + file), 0);
        EXPECT_EQ(t.lastError(), code);
    }
}

// Every suite file goes through the entry without a crash or a leak; the ones that must load
// and are of a type this library reads do load.
TEST(LoadAny, SuiteFilesLoadOrFailCleanly) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    int loaded = 0;
    for (const auto &[path, format, expect] : testsupport::suiteExpectations(root)) {
        SCOPED_TRACE(path);
        // The live-block count before the load lets a failed load be checked for leaks.
        std::int64_t live = t.liveBlocks();
        std::int32_t ret = 0;
        std::int32_t h = load(t, "ts_ToDIB", root + "/" + path, &ret);
        // BMP files with later info headers are not BMP files for this library, so they are exempt
        // from the must-load rule.
        const bool laterBmpHeader = format == "BMP" && hasLaterBmpHeader(root + "/" + path);
        if (expect == "decode" && testsupport::loadableFormat(format) && !laterBmpHeader) {
            EXPECT_EQ(ret, 0) << std::hex << t.lastError();
        }
        if (ret != 0) {
            EXPECT_EQ(t.liveBlocks(), live);
        }
        loaded += ret == 0;
        // The handle is deleted on both paths so that the next file starts from the same
        // live-block count.
        t.deleteImage(h);
    }
    EXPECT_GT(loaded, 350);
}

TEST(LoadAny, AllocationFailuresAreReportedAndFreed) {
    std::string root = testdataDir();
    if (root.empty()) GTEST_SKIP() << "no test suites";
    TestHost t;
    // One PNG and one JPEG each drive the loader through both of their reader paths.
    for (const char *file : {"pngsuite/basn2c08.png", "libjpeg-turbo/testorig.jpg"})
        walkLoadAllocations(t, "ts_ToDIB", root + "/" + file);
}

} // namespace
