/*
 * Exercises ts_GIFtoDIB and ts_GIFtoDIBex through the test host: GifBuilder assembles GIF bytes
 * block by block, and ReadFixture saves each file under a new name in a scratch directory, calls
 * the export and reads back the handle, error and info array. Helpers decode the returned pixel
 * block into top-down indices and its colour table, so results compare with the Picture the stream
 * was built from. The tests cover signatures, blocks before the image, truncation, depth choice,
 * the info record, argument errors and allocation failures, then compare corpus files with giflib
 * and, where available, Pillow.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "alloc_walk.h"
#include "gif_test_support.h"
#include "tessel/errors.h"
#include "tessel/options.h"
#include "testhost.h"

using namespace testhost;
using namespace giftest;

namespace {

// Builds GIF files piece by piece.
struct GifBuilder {
    // The file so far; every builder call appends to it and returns the builder, so calls chain in
    // file order.
    Bytes b;
    GifBuilder &raw(std::initializer_list<std::uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    // Little-endian 16-bit value as GIF stores it; bits above 15 are dropped.
    GifBuilder &u16(std::uint32_t v) { return raw({std::uint8_t(v), std::uint8_t(v >> 8)}); }
    GifBuilder &signature(const char *s = "GIF89a") {
        // Copies exactly six bytes, so the string must have at least six characters.
        b.insert(b.end(), s, s + 6);
        return *this;
    }
    // Screen descriptor; tableBits 0 = no global table.
    GifBuilder &screen(std::uint32_t w, std::uint32_t h, int tableBits, std::uint8_t background = 0) {
        u16(w).u16(h);
        // Packed byte: 0x80 marks a global table and the low three bits hold its size less one, so
        // tableBits 8 gives 0x87 and 256 entries; the last byte, the aspect ratio, stays 0.
        return raw({std::uint8_t(tableBits ? 0x80 | (tableBits - 1) : 0), background, 0});
    }
    // 2^bits entries, entry i = base + i * 0x010203 (as 0xRRGGBB).
    GifBuilder &table(int bits, std::uint32_t base) {
        for (std::uint32_t i = 0; i < (1u << bits); ++i) {
            // Base 0x102030 with i 1 gives bytes 11 22 33; bits above 23, reached in large tables,
            // are dropped by the byte casts.
            std::uint32_t c = base + i * 0x010203;
            raw({std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
        }
        return *this;
    }
    GifBuilder &gce(bool transparent, std::uint8_t index, std::uint8_t size = 4, std::uint8_t terminator = 0) {
        // Graphic control extension: introducer 0x21, label 0xF9, block size, flags with bit 0 for
        // transparency, a delay of 10 stored little-endian, the transparent index and the
        // terminator; size and terminator default to the valid 4 and 0 and are varied to build
        // broken blocks.
        return raw({0x21, 0xF9, size, std::uint8_t(transparent ? 1 : 0), 10, 0, index, terminator});
    }
    // Comment extension of two sub-blocks, 5 and 3 bytes long, then the zero-length terminator.
    GifBuilder &comment() { return raw({0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 3, 'a', 'b', 'c', 0}); }
    GifBuilder &looping() {
        // Application extension with an 11-byte identifier and one 3-byte sub-block, which the
        // loader is expected to skip whole.
        raw({0x21, 0xFF, 11});
        const char *id = "NETSCAPE2.0";
        b.insert(b.end(), id, id + 11);
        return raw({3, 1, 0, 0, 0});
    }
    // Plain text extension: a 12-byte header sub-block, a 2-byte text sub-block, then the
    // terminator.
    GifBuilder &plainText() { return raw({0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 2, 'h', 'i', 0}); }
    // Image descriptor (with separator), optional local table, code size and data for pixels.
    GifBuilder &image(const Picture &p, int m, std::uint32_t left = 0, std::uint32_t top = 0, int localBits = 0,
                      std::uint32_t localBase = 0, bool interlaced = false) {
        // 0x2C starts an image descriptor: position, then size, each as two little-endian 16-bit
        // fields.
        raw({0x2C});
        u16(left).u16(top).u16(std::uint32_t(p.width)).u16(std::uint32_t(p.height));
        // 0x80 marks a local table and 0x40 interlacing; the low three bits give the local table
        // size less one.
        raw({std::uint8_t((localBits ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0))});
        if (localBits) table(localBits, localBase);
        // LZW minimum code size, followed by referenceStream's data for the same m and row order.
        raw({std::uint8_t(m)});
        Bytes s = referenceStream(p, m, interlaced);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // 0x3B ends the file; some tests leave it off because reading stops before it.
    GifBuilder &trailer() { return raw({0x3B}); }
};

struct Loaded {
    // ret is the export's return value, handle the first element of the result array and error the
    // host's last error after the call.
    std::int32_t ret = 0, handle = 0, error = 0;
    std::vector<std::int32_t> info;
};

struct ReadFixture : ::testing::Test {
    TestHost t;
    std::string dir = scratchDir("gif_read");
    // Gives each saved file a new name within the scratch directory.
    int files = 0;

    std::string save(const Bytes &b) {
        std::string path = dir + "/" + std::to_string(files++) + ".gif";
        writeBytes(path, b);
        return path;
    }
    Loaded load(const std::string &path) {
        Variable &result = t.intArray(1);
        // Cleared first so error reflects this call only.
        t.clearError();
        Loaded l;
        l.ret = t.call("ts_GIFtoDIB", {string(path), variable(result)});
        l.handle = TestHost::intAt(result, 0);
        l.error = t.lastError();
        return l;
    }
    Loaded loadEx(const std::string &path, std::vector<std::int32_t> request = {}, std::int32_t elements = 9) {
        Variable &result = t.intArray(1);
        Variable &info = t.intArray(elements);
        // Requests are written into the info array before the call; slots past request.size() keep
        // their initial contents.
        for (std::size_t i = 0; i < request.size(); ++i) tshost::ints(info)[i] = request[i];
        t.clearError();
        Loaded l;
        l.ret = t.call("ts_GIFtoDIBex", {string(path), variable(result), variable(info)});
        l.handle = TestHost::intAt(result, 0);
        l.error = t.lastError();
        // Read back even after a failure, so tests can check what the loader left in the array.
        for (std::int32_t i = 0; i < elements; ++i) l.info.push_back(TestHost::intAt(info, i));
        return l;
    }
    // Top-down indices of a 1-, 4- or 8-bit image.
    Bytes indices(std::int32_t handle) {
        TestHost::Block b = t.block(handle);
        std::int32_t w = b.width(), h = b.height(), depth = b.bitCount();
        // Rows are padded to a multiple of four bytes: width 7 at depth 4 is 28 bits, (28 + 31) >>
        // 3 = 7, masked down to 4.
        std::size_t stride = ((std::size_t(depth) * std::size_t(w) + 31) >> 3) & ~std::size_t(3);
        Bytes out;
        for (std::int32_t y = 0; y < h; ++y) {
            // The block stores rows bottom-up, so image row y is block row h - 1 - y.
            const std::uint8_t *row = b.pixels() + std::size_t(h - 1 - y) * stride;
            for (std::int32_t x = 0; x < w; ++x)
                out.push_back(std::uint8_t(depth == 8   ? row[x]
                                           : depth == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                        : (row[x / 8] >> (7 - x % 8)) & 1));
        }
        return out;
    }
    std::uint32_t clrUsed(std::int32_t handle) {
        TestHost::Block b = t.block(handle);
        // Little-endian 32-bit value at byte 32, the colour count field of the 40-byte bitmap info
        // header.
        return std::uint32_t(b.bytes[32] | b.bytes[33] << 8 | b.bytes[34] << 16 | b.bytes[35] << 24);
    }
    // The colour table as 0xRRGGBB.
    std::vector<std::uint32_t> colours(std::int32_t handle) {
        TestHost::Block b = t.block(handle);
        std::vector<std::uint32_t> out;
        for (std::uint32_t i = 0; i < clrUsed(handle); ++i) {
            // Entries follow the 40-byte header, four bytes each in blue, green, red order; the
            // fourth byte is not read.
            const std::uint8_t *q = &b.bytes[40 + 4 * i];
            out.push_back(std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0]);
        }
        return out;
    }
};

Picture smallPicture(int bits, std::int32_t w = 7, std::int32_t h = 5) {
    // Fixed seed 11, so calls with the same size and bits give the same picture.
    return makePicture(Kind::Random, w, h, bits, 11);
}

TEST_F(ReadFixture, BothSignaturesLoadAndAnyOtherFails) {
    Picture p = smallPicture(8);
    for (const char *sig : {"GIF87a", "GIF89a"}) {
        Loaded l = load(save(GifBuilder().signature(sig).screen(7, 5, 8).table(8, 0).image(p, 8).trailer().b));
        ASSERT_EQ(l.ret, 0) << sig;
        EXPECT_EQ(indices(l.handle), p.rows);
        t.deleteImage(l.handle);
    }
    const char good[] = "GIF89a";
    for (int i = 0; i < 6; ++i) {
        char sig[7];
        std::memcpy(sig, good, 7);
        // Flipping bit 5 changes one signature byte, swapping a letter's case or moving a digit,
        // so no variant matches either signature.
        sig[i] ^= 0x20;
        Loaded l = load(save(GifBuilder().signature(sig).screen(7, 5, 8).table(8, 0).image(p, 8).b));
        // These files have no trailer, and the expected ErrNotGif shows the signature alone
        // decides.
        EXPECT_EQ(l.ret, -1);
        EXPECT_EQ(l.handle, 0);
        EXPECT_EQ(l.error, tessel::ErrNotGif) << i;
    }
}

TEST_F(ReadFixture, BlocksBeforeTheImage) {
    Picture p = smallPicture(2);
    // A fresh builder per call, with a valid header and a 2-bit global table, so cases share no
    // bytes.
    auto base = [&] { return GifBuilder().signature().screen(7, 5, 2).table(2, 0x102030); };
    struct Case {
        const char *what;
        Bytes file;
        std::int32_t error; // 0 = loads
    } cases[] = {
        {"comment, plain text and looping extensions are skipped",
         base().comment().plainText().looping().gce(false, 0).image(p, 2).trailer().b, 0},
        {"trailer before any image", base().trailer().b, tessel::ErrBadGifBlock},
        {"graphic control of block size 5", base().gce(true, 1, 5).image(p, 2).b, tessel::ErrBadGifBlock},
        {"graphic control without its terminator", base().gce(true, 1, 4, 7).image(p, 2).b, tessel::ErrBadGifBlock},
        {"unknown extension label", base().raw({0x21, 0x02, 0}).image(p, 2).b, tessel::ErrBadGifBlock},
        {"unknown introducer", base().raw({0x00}).image(p, 2).b, tessel::ErrBadGifBlock},
        {"extension cut short", base().raw({0x21, 0xFE, 9, 1}).b, tessel::ErrFileRead},
    };
    // A zero error means the file must load and match; any other value must be reported with ret
    // -1.
    for (const Case &c : cases) {
        Loaded l = load(save(c.file));
        if (c.error == 0) {
            ASSERT_EQ(l.ret, 0) << c.what;
            EXPECT_EQ(indices(l.handle), p.rows) << c.what;
            t.deleteImage(l.handle);
        } else {
            EXPECT_EQ(l.ret, -1) << c.what;
            EXPECT_EQ(l.error, c.error) << c.what;
        }
    }
}

TEST_F(ReadFixture, EveryTruncationBeforeTheImageDataEndsIsAReadError) {
    Picture p = smallPicture(8, 40, 30);
    Bytes file = GifBuilder().signature().screen(40, 30, 8).table(8, 0).comment().gce(true, 3).image(p, 8).trailer().b;
    // The image data ends just before the one-byte trailer, so only the full file and the file
    // without its trailer load.
    std::size_t dataEnd = file.size() - 1; // the trailer is never read
    // n starts at 0: even an empty file must report ErrFileRead, not ErrNotGif.
    for (std::size_t n = 0; n < file.size(); ++n) {
        Loaded l = load(save(Bytes(file.begin(), file.begin() + std::ptrdiff_t(n))));
        if (n < dataEnd) {
            ASSERT_EQ(l.ret, -1) << n;
            ASSERT_EQ(l.error, tessel::ErrFileRead) << n;
        } else {
            ASSERT_EQ(l.ret, 0) << n;
            EXPECT_EQ(indices(l.handle), p.rows);
            t.deleteImage(l.handle);
        }
    }
}

TEST_F(ReadFixture, DepthFollowsTheTableSize) {
    struct Case {
        int tableBits;
        std::int32_t depth;
    } cases[] = {{1, 1}, {2, 4}, {3, 4}, {4, 4}, {5, 8}, {8, 8}};
    // Two colours stay 1-bit, 4 to 16 give 4-bit blocks and 32 to 256 give 8-bit ones; clrUsed
    // keeps the file's count, not the depth's.
    for (const Case &c : cases) {
        Picture p = smallPicture(c.tableBits, 9, 4);
        // A GIF LZW minimum code size is never below 2, so 1-bit pictures are still coded with m =
        // 2.
        int m = std::max(c.tableBits, 2);
        Loaded l = load(save(
            GifBuilder().signature().screen(9, 4, c.tableBits).table(c.tableBits, 0x0A0B0C).image(p, m).trailer().b));
        ASSERT_EQ(l.ret, 0);
        EXPECT_EQ(t.block(l.handle).bitCount(), c.depth) << c.tableBits;
        EXPECT_EQ(clrUsed(l.handle), 1u << c.tableBits);
        // Entry 1 is base + 0x010203, e.g. 0x0A0B0C becomes 0x0B0D0F, showing the table is copied
        // in file order.
        EXPECT_EQ(colours(l.handle)[1], 0x0A0B0Cu + 0x010203u);
        EXPECT_EQ(indices(l.handle), p.rows);
        t.deleteImage(l.handle);
    }
    // Asking for at least 8 colour bits: a 2-colour file becomes an 8-bit image of 2 colours.
    Picture p = smallPicture(1);
    std::string two = save(GifBuilder().signature().screen(7, 5, 1).table(1, 0).image(p, 2).trailer().b);
    // The flag in element 0 selects the request and element 8 carries its value, 8 bits here.
    Loaded l = loadEx(two, {tessel::GifMinColourBits, 0, 0, 0, 0, 0, 0, 0, 8});
    ASSERT_EQ(l.ret, 0);
    EXPECT_EQ(t.block(l.handle).bitCount(), 8);
    EXPECT_EQ(clrUsed(l.handle), 2u);
    EXPECT_EQ(indices(l.handle), p.rows);
    EXPECT_EQ(l.info[0] & tessel::GifMinColourBits, 0u) << "requests are not echoed";
    // The request's value slot is overwritten with 0 as well.
    EXPECT_EQ(l.info[8], 0);
    t.deleteImage(l.handle);
    Loaded plain = load(two);
    EXPECT_EQ(t.block(plain.handle).bitCount(), 1) << "ts_GIFtoDIB makes no request";
    t.deleteImage(plain.handle);
}

TEST_F(ReadFixture, InformationRecord) {
    Picture p = smallPicture(3, 6, 4);
    // Screen 20 x 10 with a global table; image placed at 3, 2 with a local table; transparent index 5.
    std::string path = save(GifBuilder()
                                .signature()
                                .screen(20, 10, 4, 2)
                                .table(4, 0x100000)
                                .gce(true, 5)
                                .gce(false, 0) // does not clear the earlier transparency
                                .image(p, 3, 3, 2, 3, 0x400000)
                                .trailer()
                                .b);
    // Element 0 starts at 0 and every other slot at -1, so the expected record shows each slot the
    // loader writes, including the two trailing zeros.
    Loaded colours = loadEx(path, {0, -1, -1, -1, -1, -1, -1, -1, -1});
    ASSERT_EQ(colours.ret, 0);
    // Layout: flags, transparent colour, background colour, screen width and height, image left
    // and top, two zeros; transparent index 5 is looked up in the local table and background index
    // 2 in the global one.
    EXPECT_EQ(colours.info,
              (std::vector<std::int32_t>{tessel::GifPlaced | tessel::GifTransparent | tessel::GifBackground,
                                         0x400000 + 5 * 0x010203, 0x100000 + 2 * 0x010203, 20, 10, 3, 2, 0, 0}));
    EXPECT_EQ(this->colours(colours.handle)[0], 0x400000u) << "the local table replaces the global one";
    // A 3-bit local table gives 8 colours, which the depth rule turns into a 4-bit block.
    EXPECT_EQ(clrUsed(colours.handle), 8u);
    EXPECT_EQ(t.block(colours.handle).bitCount(), 4);
    t.deleteImage(colours.handle);

    // With both index flags set, slots 1 and 2 hold the indices 5 and 2 instead of colours, and
    // the flags come back in element 0.
    Loaded indices = loadEx(path, {tessel::GifBackgroundIndex | tessel::GifTransparentIndex});
    ASSERT_EQ(indices.ret, 0);
    EXPECT_EQ(indices.info,
              (std::vector<std::int32_t>{tessel::GifPlaced | tessel::GifTransparent | tessel::GifBackground |
                                             tessel::GifBackgroundIndex | tessel::GifTransparentIndex,
                                         5, 2, 20, 10, 3, 2, 0, 0}));
    t.deleteImage(indices.handle);
}

TEST_F(ReadFixture, FilesWithoutAGlobalTable) {
    Picture p = smallPicture(2, 4, 4);
    Loaded local =
        loadEx(save(GifBuilder().signature().screen(4, 4, 0).gce(true, 1).image(p, 2, 0, 0, 2, 0x203040).trailer().b));
    ASSERT_EQ(local.ret, 0);
    // Without a global table there is no GifBackground flag and the background slot is 0; the
    // transparent colour is the local table's entry 1.
    EXPECT_EQ(local.info,
              (std::vector<std::int32_t>{tessel::GifTransparent, 0x203040 + 0x010203, 0, 4, 4, 0, 0, 0, 0}));
    t.deleteImage(local.handle);
    // No colour table at all: an 8-bit image whose 256 colours are black.
    Loaded none = load(save(GifBuilder().signature().screen(4, 4, 0).image(p, 2).trailer().b));
    ASSERT_EQ(none.ret, 0);
    EXPECT_EQ(t.block(none.handle).bitCount(), 8);
    EXPECT_EQ(colours(none.handle), std::vector<std::uint32_t>(256, 0));
    EXPECT_EQ(indices(none.handle), p.rows);
    t.deleteImage(none.handle);
}

TEST_F(ReadFixture, InterlacedImagesComeBackInRowOrder) {
    Picture p = smallPicture(8, 11, 19);
    Loaded l =
        loadEx(save(GifBuilder().signature().screen(11, 19, 8).table(8, 0).image(p, 8, 0, 0, 0, 0, true).trailer().b));
    ASSERT_EQ(l.ret, 0);
    EXPECT_EQ(indices(l.handle), p.rows);
    // At 0,0 on a screen of its own size the image gets no GifPlaced flag; interlacing is
    // reported.
    EXPECT_EQ(l.info[0], std::int32_t(tessel::GifBackground | tessel::GifInterlaced));
    t.deleteImage(l.handle);
}

TEST_F(ReadFixture, ArgumentsAndFiles) {
    Picture p = smallPicture(8);
    std::string good = save(GifBuilder().signature().screen(7, 5, 8).table(8, 0).image(p, 8).trailer().b);
    // A path to no file and an empty path are told apart by their error codes.
    EXPECT_EQ(load(dir + "/missing.gif").error, tessel::ErrFileOpen);
    EXPECT_EQ(load("").error, tessel::ErrNoFileName);
    Variable &result = t.intArray(1);
    // An omitted path is refused by the host layer with its own code rather than through the
    // loader's error.
    EXPECT_EQ(t.call("ts_GIFtoDIB", {omitted(), variable(result)}), tshost::HostErrMissing);
    // An info array that is not an integer variable: 6, before the file is looked at.
    Variable &text = t.bytes(64);
    t.clearError();
    EXPECT_EQ(t.call("ts_GIFtoDIBex", {string(dir + "/missing.gif"), variable(result), variable(text)}), 6);
    EXPECT_EQ(t.lastError(), 0);
    // The result variable keeps its integer type after the refused call.
    EXPECT_EQ(result.rec.type, HOST_TYPE_INT);
    // A short info array is filled as far as it goes (the sanitizer build checks the bound).
    Loaded shortInfo = loadEx(good, {}, 4);
    ASSERT_EQ(shortInfo.ret, 0);
    // Only four slots exist: flags, the transparent and background colours (0 here, no
    // transparency and entry 0 black) and the screen width 7.
    EXPECT_EQ(shortInfo.info, (std::vector<std::int32_t>{tessel::GifBackground, 0, 0, 7}));
    t.deleteImage(shortInfo.handle);
    // After a failure the info array keeps what it held.
    Loaded failed = loadEx(dir + "/missing.gif",
                           {tessel::GifBackgroundIndex | tessel::GifTransparentIndex, 1, 2, 3, 4, 5, 6, 7, 8});
    // A missing file fails before any slot is written, so flags and values read back as given.
    EXPECT_EQ(failed.ret, -1);
    EXPECT_EQ(failed.info, (std::vector<std::int32_t>{tessel::GifBackgroundIndex | tessel::GifTransparentIndex, 1, 2, 3,
                                                      4, 5, 6, 7, 8}));
    // A frame of width 0 is refused by image creation.
    Picture empty{0, 5, {}};
    // A descriptor of width 0 must fail with ErrBadSize rather than a read or block error.
    EXPECT_EQ(load(save(GifBuilder().signature().screen(7, 5, 8).table(8, 0).image(empty, 8).trailer().b)).error,
              tessel::ErrBadSize);
}

TEST_F(ReadFixture, AllocationFailuresAreReportedAndFreed) {
    Picture p = smallPicture(8, 30, 20);
    std::string path = save(GifBuilder().signature().screen(30, 20, 8).table(8, 0).image(p, 8).trailer().b);
    Loaded last;
    // The first callable records the load and reports whether it succeeded; the second holds the
    // checks for a failed load: no handle, ErrOutOfMemory, and the all-zero info array left as it
    // was.
    walkAllocations(
        t,
        [&] {
            last = loadEx(path, {0, 0, 0, 0, 0, 0, 0, 0, 0});
            return last.ret == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(last.handle, 0);
            EXPECT_EQ(last.error, tessel::ErrOutOfMemory);
            EXPECT_EQ(last.info, std::vector<std::int32_t>(9, 0));
        });
    // last holds the final, successful load, whose pixels must still be right.
    EXPECT_EQ(indices(last.handle), p.rows);
    t.deleteImage(last.handle);
}

// ---- files no one here wrote ---------------------------------------------------------------

std::vector<std::string> corpusGifs() {
    std::vector<std::string> out;
    std::string root = TESSEL_TESTDATA_DIR;
    // With no corpus directory the list is empty and the corpus test skips.
    if (root.empty() || !std::filesystem::is_directory(root)) return out;
    for (const auto &e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().extension() == ".gif") out.push_back(e.path().string());
    // Directory iteration order is unspecified, so sorting keeps the run order and the Pillow
    // output numbering stable.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ReadFixture, CorpusFilesMatchGiflibAndPillow) {
    std::vector<std::string> gifs = corpusGifs();
    if (gifs.empty()) GTEST_SKIP() << "third-party test images are absent";
    struct Expect {
        std::string path;
        std::int32_t handle;
        GiflibImage g;
    };
    // Handles of compared files stay open until the Pillow pass, which reads them again and then
    // frees them.
    std::vector<Expect> loaded;
    int compared = 0;
    for (const std::string &path : gifs) {
        SCOPED_TRACE(path);
        GiflibImage g = giflibDecode(readBytes(path));
        Loaded l = loadEx(path);
        if (!g.ok || g.width == 0 || g.height == 0) { // files giflib refuses may load or fail, but cleanly
            if (l.ret == 0) t.deleteImage(l.handle);
            continue;
        }
        // Once giflib decodes a file with a non-empty frame, the loader must accept it too.
        ASSERT_EQ(l.ret, 0) << "error " << std::hex << l.error;
        TestHost::Block b = t.block(l.handle);
        EXPECT_EQ(b.width(), g.width);
        EXPECT_EQ(b.height(), g.height);
        // Slots 5 and 6 of the info record hold the frame position.
        EXPECT_EQ(l.info[5], g.left);
        EXPECT_EQ(l.info[6], g.top);
        EXPECT_EQ((l.info[0] & tessel::GifInterlaced) != 0, g.interlaced);
        EXPECT_EQ(colours(l.handle), g.colours);
        Bytes ours = indices(l.handle);
        // Only the low bitCount bits of each index survive packing, so giflib's indices are masked
        // the same way: depth 4 keeps index & 15.
        std::uint8_t mask = std::uint8_t((1u << b.bitCount()) - 1);
        Bytes theirs = g.indices;
        for (auto &v : theirs) v &= mask;
        EXPECT_TRUE(ours == theirs) << "indices differ from giflib's";
        if (g.transparent >= 0) {
            // A second load asks for the transparent index instead of its colour, returned in slot
            // 1.
            Loaded idx = loadEx(path, {tessel::GifTransparentIndex});
            EXPECT_EQ(idx.info[1], g.transparent);
            t.deleteImage(idx.handle);
        }
        // An optional .indexes file beside the image holds expected top-down indices, compared
        // byte for byte.
        std::filesystem::path reference = std::filesystem::path(path).replace_extension(".indexes");
        if (std::filesystem::exists(reference)) {
            EXPECT_TRUE(readBytes(reference.string()) == ours) << "differs from " << reference;
        }
        loaded.push_back({path, l.handle, g});
        ++compared;
    }
    // More than 20 files must have been compared, so a nearly empty corpus fails instead of
    // passing.
    EXPECT_GT(compared, 20);
    if (!havePillow()) GTEST_SKIP() << "python3 with Pillow is not available";
    // Pillow places the first frame on the logical screen: crop it back to the frame.
    std::string cmd = "/usr/bin/python3 -c \"import sys\nfrom PIL import Image\nfor a in sys.argv[1:]:\n"
                      "  f, l, t, w, h, out = a.split('|')\n  im = Image.open(f); im.seek(0)\n"
                      "  l, t, w, h = int(l), int(t), int(w), int(h)\n"
                      "  open(out, 'wb').write(im.crop((l, t, l + w, t + h)).tobytes())\"";
    // Each argument joins path, frame left, top, width, height and output file with '|', which the
    // script splits; single quotes keep each argument whole for the shell.
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        const GiflibImage &g = loaded[i].g;
        cmd += " '" + loaded[i].path + "|" + std::to_string(g.left) + "|" + std::to_string(g.top) + "|" +
               std::to_string(g.width) + "|" + std::to_string(g.height) + "|" + dir + "/pil" + std::to_string(i) + "'";
    }
    // One python run handles every file; a non-zero status fails the test before any comparison.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        Bytes pil = readBytes(dir + "/pil" + std::to_string(i));
        Bytes ours = indices(loaded[i].handle);
        // Palette-mode images give one byte per pixel, the same count as our indices; any other
        // size is reported rather than compared.
        if (pil.size() != ours.size()) {
            ADD_FAILURE() << loaded[i].path << ": Pillow gave " << pil.size() << " bytes (not palette indices?)";
        } else {
            EXPECT_TRUE(pil == ours) << loaded[i].path << ": indices differ from Pillow's";
        }
        t.deleteImage(loaded[i].handle);
    }
}

} // namespace
