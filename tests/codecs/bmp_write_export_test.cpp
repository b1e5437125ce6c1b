// The BMP writer through ts_DIBtoBMP: exact bytes, round trips, Pillow reading what we write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "alloc_walk.h"
#include "bmp_fixtures.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace bmptest;

namespace {

// At 24 bits a row of 13 pixels is 39 bytes, stored in 40; at 1 bit it is 2 bytes, stored in 4.
constexpr std::int32_t W = 13, H = 7; // an odd size, so every depth pads its rows

// A palette picture as indices, top row first.
std::vector<std::uint8_t> indexPicture(std::uint32_t colours) {
    std::vector<std::uint8_t> p(W * H);
    // Indices come in runs of three that shift by one place on each new row, so RLE has real runs
    // to code. For example i = 14 (row 1, column 1) gives 14/3 + 14/13 = 4 + 1 = 5, taken modulo
    // the colour count.
    for (std::int32_t i = 0; i < W * H; ++i) p[std::size_t(i)] = std::uint8_t((i / 3 + i / W) % colours);
    return p;
}

// A run-only RLE stream of a picture (bottom row first); RLE4 codes pixel pairs as runs of 2.
Bytes rleStream(const std::vector<std::uint8_t> &picture, unsigned bits) {
    // Runs never cross a row's end. Each row ends with the pair 0,0 and the stream ends with 0,1.
    // Counts fit a byte because W is 13.
    Bytes s;
    for (std::int32_t y = H - 1; y >= 0; --y) {
        const std::uint8_t *row = &picture[std::size_t(y * W)];
        for (std::int32_t x = 0; x < W;) {
            if (bits == 4) {
                // The first pixel goes in the high nibble. With an odd width the last pixel is a
                // run of 1 whose low nibble is 0, so a row of 13 is six pairs and one single.
                std::uint8_t pair = std::uint8_t(row[x] << 4 | (x + 1 < W ? row[x + 1] : 0));
                s.insert(s.end(), {std::uint8_t(x + 1 < W ? 2 : 1), pair});
                x += 2;
                continue;
            }
            std::int32_t n = 1;
            while (x + n < W && row[x + n] == row[x]) ++n;
            s.insert(s.end(), {std::uint8_t(n), row[x]});
            x += n;
        }
        s.insert(s.end(), {0, 0});
    }
    s.insert(s.end(), {0, 1});
    return s;
}

// Uncompressed bottom-up rows of a palette picture.
Bytes packRows(const std::vector<std::uint8_t> &picture, unsigned bits) {
    // Rows are rounded up to whole 32-bit words: 13 pixels at 4 bits are 52 bits, so 8 bytes.
    std::size_t stride = (std::size_t(W) * bits + 31) / 32 * 4;
    Bytes rows(stride * H, 0);
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            std::uint8_t v = picture[std::size_t(y * W + x)];
            // Row H-1-y because the rows are stored bottom-up; x * bits / 8 is the byte that holds
            // pixel x.
            std::uint8_t &b = rows[stride * std::size_t(H - 1 - y) + std::size_t(x) * bits / 8];
            // At 4 bits an even x goes in the high nibble; at 1 bit x = 0 goes in bit 7. Values
            // are already below 1 << bits, so OR-ing into the zeroed row sets just their bits.
            b |= std::uint8_t(bits == 8 ? v : bits == 4 ? v << (x % 2 ? 0 : 4) : v << (7 - x % 8));
        }
    return rows;
}

std::vector<std::int32_t> colourPalette(std::uint32_t n) {
    std::vector<std::int32_t> p;
    // Each entry is masked to 24 bits, so the top byte of every colour is 0.
    for (std::uint32_t i = 0; i < n; ++i) p.push_back(std::int32_t((i * 0x3B5F1D + 0x102030) & 0xFFFFFF));
    return p;
}

// name becomes the parameterised test's name, make builds the image and returns its handle, and
// channelBits gives the per-channel precision used when comparing with Pillow.
struct Kind {
    const char *name;
    std::function<std::int32_t(TestHost &)> make;
    unsigned channelBits[3];
};

std::int32_t paletteImage(TestHost &t, unsigned bits, std::uint32_t compression) {
    std::uint32_t colours = 1u << bits;
    std::vector<std::uint8_t> picture = indexPicture(colours);
    Bytes data = compression ? rleStream(picture, bits) : packRows(picture, bits);
    // For RLE the size field is the stream's length, since it cannot be worked out from the width;
    // uncompressed images pass 0.
    std::int32_t size = compression ? std::int32_t(data.size()) : 0;
    return t.createImage({W, H, std::int32_t(bits), std::int32_t(compression), size}, colourPalette(colours), data);
}

std::int32_t deepImage(TestHost &t, unsigned bits, std::int32_t clrUsed = 0) {
    std::size_t stride = (std::size_t(W) * bits + 31) / 32 * 4;
    // The pattern covers the whole stride, padding bytes included, so the writer must copy them as
    // they are.
    Bytes rows = pattern(stride * H, bits);
    return t.createImage({W, H, std::int32_t(bits), 0, 0, 0, 0, clrUsed}, {}, rows);
}

// Bit-field images come from a file, since ts_CreateDIB takes no masks.
std::int32_t bitfieldImage(TestHost &t, unsigned bits, std::vector<std::uint32_t> masks) {
    BmpSpec s;
    // Compression 3 means the masks that follow the header are used.
    s.width = W, s.height = H, s.bits = std::uint16_t(bits), s.compression = 3, s.masks = std::move(masks);
    s.pixels = pattern((std::size_t(W) * bits + 31) / 32 * 4 * H, 5);
    return load(t, writeFile(scratchDir("bmp-bitfield-source"), "f.bmp", buildBmp(s))).handle;
}

// For the 16-bit kinds, channelBits of 5,5,5 and 5,6,5 match the channel widths of their layouts.
const Kind Kinds[] = {
    {"pal1", [](TestHost &t) { return paletteImage(t, 1, 0); }, {8, 8, 8}},
    {"pal4", [](TestHost &t) { return paletteImage(t, 4, 0); }, {8, 8, 8}},
    {"pal8", [](TestHost &t) { return paletteImage(t, 8, 0); }, {8, 8, 8}},
    {"rle4", [](TestHost &t) { return paletteImage(t, 4, 2); }, {8, 8, 8}},
    {"rle8", [](TestHost &t) { return paletteImage(t, 8, 1); }, {8, 8, 8}},
    {"rgb16", [](TestHost &t) { return deepImage(t, 16); }, {5, 5, 5}},
    {"rgb16_565",
     [](TestHost &t) {
         return bitfieldImage(t, 16, {0xF800, 0x07E0, 0x001F});
     },
     {5, 6, 5}},
    {"rgb24", [](TestHost &t) { return deepImage(t, 24); }, {8, 8, 8}},
    {"rgb24_palette", [](TestHost &t) { return deepImage(t, 24, 3); }, {8, 8, 8}},
    {"rgb32", [](TestHost &t) { return deepImage(t, 32); }, {8, 8, 8}},
    {"rgb32_bitfields",
     [](TestHost &t) {
         return bitfieldImage(t, 32, {0xFF0000, 0xFF00, 0xFF});
     },
     {8, 8, 8}},
};

class WriteKinds : public testing::TestWithParam<Kind> {};

// The file is the file header and the block as it is; reading it gives the same block back.
TEST_P(WriteKinds, FileHoldsTheBlockAndReadsBackTheSame) {
    TestHost t;
    std::string dir = scratchDir("bmp-write-kinds");
    std::int32_t image = GetParam().make(t);
    ASSERT_GT(image, 0);
    // This snapshot lets the test check that saving leaves the image unchanged and that loading
    // gives back an equal block.
    TestHost::Block before = t.block(image);
    std::string path = dir + "/out.bmp";
    ASSERT_EQ(save(t, image, path), 0);
    EXPECT_EQ(t.block(image), before); // the writer never changes the image
    Bytes file = readFile(path);
    // The file is the 14-byte file header followed by the block, byte for byte.
    ASSERT_EQ(file.size(), 14 + before.bytes.size());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // Size at offset 2, reserved zero at 6, and the pixel offset at 10: past the file header and
    // the block's headerBytes.
    EXPECT_EQ(get32(&file[2]), file.size());
    EXPECT_EQ(get32(&file[6]), 0u);
    EXPECT_EQ(get32(&file[10]), 14 + before.headerBytes);
    EXPECT_TRUE(std::equal(before.bytes.begin(), before.bytes.end(), file.begin() + 14));
    Loaded back = load(t, path);
    ASSERT_EQ(back.ret, 0);
    EXPECT_EQ(t.block(back.handle), before);
    t.deleteImage(back.handle);
    t.deleteImage(image);
}

INSTANTIATE_TEST_SUITE_P(BmpWrite, WriteKinds, testing::ValuesIn(Kinds),
                         [](const auto &info) { return std::string(info.param.name); });

// The colours a written file must show: for RLE images those of the picture encoded.
Rgb expectedColours(TestHost &t, std::int32_t image) {
    // An RLE block holds the coded stream, not rows. So the picture is rebuilt with indexPicture
    // from the same colour count that paletteImage used, and each index is looked up in the table
    // at offset 40. Entries are B, G, R, so they are reversed here.
    TestHost::Block b = t.block(image);
    if (b.compression() != 1 && b.compression() != 2) return referenceRgb(b);
    std::vector<std::uint8_t> picture = indexPicture(1u << b.bitCount());
    Rgb rgb{W, H, {}};
    for (std::uint8_t index : picture) {
        const std::uint8_t *q = b.bytes.data() + 40 + 4 * index;
        rgb.pixels.insert(rgb.pixels.end(), {q[2], q[1], q[0]});
    }
    return rgb;
}

TEST(BmpWrite, PillowReadsOurFilesWithTheSamePixels) {
    if (!pillowAvailable()) GTEST_SKIP() << "Debian python3 with python3-pil is not installed";
    TestHost t;
    std::string dir = scratchDir("bmp-write-pillow");
    std::vector<std::string> files;
    std::vector<Rgb> expected;
    for (const Kind &k : Kinds) {
        // The expected colours are taken before the image is deleted. Files and expected values
        // are pushed in Kinds order, so index i matches Kinds[i] below.
        std::int32_t image = k.make(t);
        files.push_back(dir + "/" + k.name + ".bmp");
        ASSERT_EQ(save(t, image, files.back()), 0);
        expected.push_back(expectedColours(t, image));
        t.deleteImage(image);
    }
    // A single call decodes every file; each result is empty where Pillow failed.
    std::vector<std::optional<Rgb>> pillow = pillowDecode(files, dir);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(Kinds[i].name);
        ASSERT_TRUE(pillow[i].has_value()) << "Pillow could not open " << files[i];
        EXPECT_TRUE(sameAsPillow(expected[i], *pillow[i], Kinds[i].channelBits));
    }
}

TEST(BmpWrite, ExactBytesOfASmallImage) {
    TestHost t;
    std::string dir = scratchDir("bmp-write-golden");
    // A 2 x 2 24-bit image at 2835 pixels per metre on both axes. Each row is 6 bytes of pixels
    // padded to 8, so 16 bytes in all.
    std::int32_t image =
        t.createImage({2, 2, 24, 0, 0, 2835, 2835}, {}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    // In the golden bytes, 70 = 14 + 40 + 16, 54 = 14 + 40, and 2835 = 0x0B13 written
    // little-endian.
    ASSERT_EQ(save(t, image, dir + "/g.bmp"), 0);
    // One line per part of the file.
    // clang-format off
    const Bytes golden = {
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                           // file header
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0,             // size, width, height, planes, bits, BI_RGB
        16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // image size, resolution, colours
        1, 2, 3, 4, 5, 6, 0, 0,                                                   // bottom row
        7, 8, 9, 10, 11, 12, 0, 0};                                               // top row
    // clang-format on
    EXPECT_EQ(readFile(dir + "/g.bmp"), golden);
    t.deleteImage(image);
}

TEST(BmpWrite, Failures) {
    TestHost t;
    std::string dir = scratchDir("bmp-write-fail");
    // A 3 x 3 8-bit image with one palette colour.
    std::int32_t image = t.createImage({3, 3, 8}, {0xFF0000});
    struct {
        const char *name;
        std::string path;
        std::int32_t handle;
        std::int32_t code;
    } cases[] = {
        {"no image", dir + "/none.bmp", 0, tessel::ErrNoImage},
        {"freed image", dir + "/none.bmp", 0x7FFFFFF0, tessel::ErrNoImage},
        {"no file name", "", image, tessel::ErrNoFileName},
        {"missing folder", dir + "/missing/x.bmp", image, tessel::ErrFileOpen},
        {"full disk", "/dev/full", image, tessel::ErrFileWrite},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The error is cleared so that each case sees only its own code.
        t.clearError();
        // Every case must return -1 and set its own error code.
        EXPECT_EQ(save(t, c.handle, c.path), -1);
        EXPECT_EQ(t.lastError(), c.code);
    }
    struct stat st;
    // none.bmp must not exist afterwards, so a bad handle must be rejected before the file is
    // opened.
    EXPECT_NE(stat((dir + "/none.bmp").c_str(), &st), 0) << "a failed write for a bad handle created its file";
    // Leaving out the file name argument altogether is caught by the host, not by the writer.
    EXPECT_EQ(t.call("ts_DIBtoBMP", {omitted(), integer(image)}), tshost::HostErrMissing);
    t.deleteImage(image);
}

TEST(BmpWrite, MakesNoAllocations) {
    TestHost t;
    std::string dir = scratchDir("bmp-write-walk");
    std::int32_t image = paletteImage(t, 8, 1);
    // The save of an RLE8 image runs under the allocation walk. The per-failure callback does
    // nothing because no allocation is expected, which the count of 0 checks.
    std::int64_t made = walkAllocations(
        t, [&] { return save(t, image, dir + "/w.bmp") == 0; }, [&](std::int64_t) {});
    EXPECT_EQ(made, 0);
    t.deleteImage(image);
}

} // namespace
