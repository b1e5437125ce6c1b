// The BMP reader against the BMP suite in the shared test data, with Pillow as the independent
// decoder. Skipped when the suite (or Pillow, for the comparisons) is absent.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <filesystem>
#include <map>
#include <set>

#include "bmp_fixtures.h"
#include "tessel/errors.h"
#include "testhost.h"

using namespace testhost;
using namespace bmptest;

namespace {

std::string suiteDir() {
    std::string data = testdataDir();
    return data.empty() || !std::filesystem::is_directory(data + "/bmpsuite") ? "" : data + "/bmpsuite";
}

#define NEED_SUITE()                                                                                                   \
    std::string suite = suiteDir();                                                                                    \
    if (suite.empty()) GTEST_SKIP() << "the BMP suite is not in the shared test data"

std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".bmp") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Stored precision of each channel: the masks' widths for 16/32 bits, else 8.
void channelBits(const TestHost::Block &b, unsigned bits[3]) {
    std::uint32_t m[3] = {0xFF, 0xFF, 0xFF};
    if (b.bitCount() == 16 || b.bitCount() == 32) bitfieldMasks(b, m);
    for (int c = 0; c < 3; ++c) bits[c] = unsigned(std::popcount(m[c]));
}

// What every file of the suite does when loaded: 0 = loads, else the code it fails with.
// A file of g/ loads unless it is listed; every other entry is a decision, its reason beside it.
// Only the 40-byte and the 12-byte info headers are read: the V4 and V5 headers (108, 124
// bytes), the 52- and 56-byte ones and the OS/2 2.x ones (16, 64) end with 0x60002.
const std::map<std::string, std::int32_t> Outcomes = {
    {"g/pal8v4.bmp", tessel::ErrBmpHeader}, // V4 header
    {"g/pal8v5.bmp", tessel::ErrBmpHeader}, // V5 header
    {"b/badbitcount.bmp", 0},               // 30000 bits per pixel: a 30 MB picture, kept as it is
    {"b/badbitssize.bmp", 0},               // biSizeImage is ignored for uncompressed pixels
    {"b/baddens1.bmp", 0},                  // resolution is only metadata
    {"b/baddens2.bmp", 0},
    {"b/badfilesize.bmp", 0},                      // bfSize is ignored for uncompressed pixels
    {"b/badheadersize.bmp", tessel::ErrBmpHeader}, // a 66-byte info header
    {"b/badpalettesize.bmp", tessel::ErrBmpSize},  // 305 million colours do not fit in the file
    {"b/badplanes.bmp", 0},                        // planes are not examined
    {"b/badrle.bmp", 0},                           // RLE streams load as they are; expansion guards overruns
    {"b/badrle4.bmp", 0},
    {"b/badrle4bis.bmp", 0},
    {"b/badrle4ter.bmp", 0},
    {"b/badrlebis.bmp", 0},
    {"b/badrleter.bmp", 0},
    {"b/badwidth.bmp", tessel::ErrBmpSize},         // negative width
    {"b/pal8badindex.bmp", 0},                      // indices beyond the table are a pixel reader's matter
    {"b/reallybig.bmp", tessel::ErrBmpSize},        // 3000000 x 2000000: more than any BMP can hold
    {"b/rgb16-880.bmp", 0},                         // a zero blue mask reads as blue 0
    {"b/rletopdown.bmp", tessel::ErrBmpTopDownRle}, // RLE cannot be top-down
    {"b/shortfile.bmp", 0},                         // ends inside the pixels: the rest stays zero
    {"q/pal1huffmsb.bmp", tessel::ErrBmpHeader},    // 64-byte OS/2 2.x header
    {"q/pal1p1.bmp", 0},
    {"q/pal2.bmp", 0}, // 2 bits per pixel loads; the workers say what they do with it
    {"q/pal2color.bmp", 0},
    {"q/pal4rlecut.bmp", 0},
    {"q/pal4rletrns.bmp", 0},
    {"q/pal8offs.bmp", 0}, // pixels after a gap, found through bfOffBits
    {"q/pal8os2-hs.bmp", 0},
    {"q/pal8os2-sz.bmp", 0},
    {"q/pal8os2sp.bmp", 0},                       // short core palette: the entries bfOffBits cuts off stay black
    {"q/pal8os2v2-16.bmp", tessel::ErrBmpHeader}, // 16-byte OS/2 2.x header
    {"q/pal8os2v2-40sz.bmp", 0},
    {"q/pal8os2v2-sz.bmp", tessel::ErrBmpHeader}, // 64-byte OS/2 2.x header
    {"q/pal8os2v2.bmp", tessel::ErrBmpHeader},
    {"q/pal8oversizepal.bmp", 0}, // all 300 entries are kept
    {"q/pal8rlecut.bmp", 0},
    {"q/pal8rletrns.bmp", 0},
    {"q/rgb16-231.bmp", 0},
    {"q/rgb16-3103.bmp", 0},
    {"q/rgb16faketrns.bmp", 0},
    {"q/rgb24jpeg.bmp", tessel::ErrBmpHeader}, // 124-byte V5 header (embedded JPEG)
    {"q/rgb24largepal.bmp", 0},
    {"q/rgb24lprof.bmp", tessel::ErrBmpHeader}, // V5 header
    {"q/rgb24png.bmp", tessel::ErrBmpHeader},   // V5 header (embedded PNG)
    {"q/rgb24rle24.bmp", tessel::ErrBmpHeader}, // 64-byte OS/2 2.x header (RLE24)
    {"q/rgb32-111110.bmp", 0},
    {"q/rgb32-7187.bmp", 0},
    {"q/rgb32-xbgr.bmp", tessel::ErrBmpHeader}, // V5 header
    {"q/rgb32fakealpha.bmp", 0},
    {"q/rgb32h52.bmp", tessel::ErrBmpHeader},    // 52-byte header
    {"q/rgba16-1924.bmp", tessel::ErrBmpHeader}, // V5 header
    {"q/rgba16-4444.bmp", tessel::ErrBmpHeader},
    {"q/rgba16-5551.bmp", tessel::ErrBmpHeader},
    {"q/rgba32-1.bmp", tessel::ErrBmpHeader},
    {"q/rgba32-1010102.bmp", tessel::ErrBmpHeader},
    {"q/rgba32-2.bmp", tessel::ErrBmpHeader},
    {"q/rgba32-61754.bmp", tessel::ErrBmpHeader},
    {"q/rgba32-81284.bmp", tessel::ErrBmpHeader},
    {"q/rgba32abf.bmp", tessel::ErrBmpCompression}, // BI_ALPHABITFIELDS
    {"q/rgba32h56.bmp", tessel::ErrBmpHeader},      // 56-byte header
    {"q/rgba64.bmp", 0},                            // 64 bits per pixel loads as it is
    {"x/ba-bm.bmp", tessel::ErrNotBmp},             // an OS/2 bitmap array, not "BM"
};

TEST(BmpSuite, EveryFileHasItsOutcomeWithoutLeaks) {
    NEED_SUITE();
    TestHost t;
    t.deleteImage(t.createImage({1, 1, 24})); // the handle table's own block lives on from here
    std::size_t seen = 0;
    for (const char *group : {"g", "q", "b", "x"}) {
        for (const std::string &name : filesIn(suite + "/" + group)) {
            std::string key = std::string(group) + "/" + name;
            SCOPED_TRACE(key);
            std::int32_t expected = Outcomes.count(key) ? Outcomes.at(key) : group[0] == 'g' ? 0 : -1;
            ASSERT_NE(expected, -1) << "no decision recorded for this file";
            std::int64_t live = t.liveBlocks();
            Loaded l = load(t, suite + "/" + key);
            if (expected == 0) {
                EXPECT_EQ(l.ret, 0) << std::hex << "error 0x" << l.error;
                EXPECT_EQ(t.block(l.handle).bytes.size(),
                          0u + t.block(l.handle).headerBytes + t.block(l.handle).imageBytes);
                t.deleteImage(l.handle);
            } else {
                EXPECT_EQ(l.ret, -1);
                EXPECT_EQ(l.error, expected) << std::hex << "error 0x" << l.error;
            }
            EXPECT_EQ(t.liveBlocks(), live);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 27 + Outcomes.size() - 2); // g/ holds 27 files, two of them in the table
}

// The load-any-format entry takes the files the BMP reader takes, with the header sizes it reads:
// every file of another header size is refused by both. Files of bit counts outside 1, 4, 8,
// 16, 24, 32 are left to ts_BMPtoDIB (detection does not call them BMP).
TEST(BmpSuite, LoadAnyAgreesWithTheBmpReader) {
    NEED_SUITE();
    TestHost t;
    int refusedHeaders = 0;
    for (const char *group : {"g", "q", "b"}) {
        for (const std::string &name : filesIn(suite + "/" + group)) {
            std::string path = suite + "/" + group + "/" + name;
            SCOPED_TRACE(path);
            Loaded own = load(t, path);
            t.clearError();
            Variable &result = t.ints({0});
            std::int32_t any = t.call("ts_ToDIB", {string(path), variable(result)});
            std::int32_t handle = TestHost::intAt(result, 0);
            if (own.error == tessel::ErrBmpHeader) {
                EXPECT_EQ(any, -1);
                EXPECT_EQ(t.lastError(), tessel::ErrUnsupportedType);
                ++refusedHeaders;
            }
            if (any == 0) {
                EXPECT_EQ(t.block(handle), t.block(own.handle)) << "loaded by ts_ToDIB alone, or differently";
            }
            t.deleteImage(handle);
            t.deleteImage(own.handle);
        }
    }
    EXPECT_EQ(refusedHeaders,
              std::count_if(Outcomes.begin(), Outcomes.end(), [](const auto &o) { return o.second == 0x60002; }));
}

// Files Pillow refuses (bit-field layouts it does not know, header sizes it does not read) or
// misreads, that draw the same picture as another file of the suite; they are compared with
// Pillow's decode of that one. Pillow 9.4 drops the last pixel of every odd-length RLE4
// absolute block, so its pal4rle differs from the uncompressed pal4 in 5051 of 8128 pixels.
const std::map<std::string, std::string> SamePictureAs = {
    {"g/pal4rle.bmp", "g/pal4.bmp"},
    {"g/rgb32bf.bmp", "g/rgb24.bmp"},
};

// Loads and keeps what the reader made; ours[i] is empty when it did not load.
struct Decoded {
    std::vector<std::string> keys;
    std::vector<TestHost::Block> blocks;
    std::vector<std::array<unsigned, 3>> bits; // of the file as loaded, before any conversion
    std::vector<std::optional<Rgb>> pillow;
};

Decoded decodeBoth(TestHost &t, const std::string &suite, const std::vector<std::string> &keys,
                   const std::function<TestHost::Block(std::int32_t)> &prepare) {
    Decoded d;
    std::vector<std::string> references;
    for (const std::string &key : keys) {
        Loaded l = load(t, suite + "/" + key);
        d.keys.push_back(key);
        d.bits.emplace_back();
        channelBits(t.block(l.handle), d.bits.back().data());
        d.blocks.push_back(l.ret == 0 ? prepare(l.handle) : TestHost::Block{});
        t.deleteImage(l.handle);
        references.push_back(suite + "/" + (SamePictureAs.count(key) ? SamePictureAs.at(key) : key));
    }
    d.pillow = pillowDecode(references, scratchDir("bmp-suite-pillow"));
    return d;
}

// Files that load with a bit count no worker turns into colours (2 and 64 bits): there is no
// picture of ours to compare.
const std::set<std::string> NoColours = {"q/pal2.bmp", "q/pal2color.bmp", "q/rgba64.bmp"};

std::vector<std::string> comparable(const std::string &suite, bool rle) {
    std::vector<std::string> keys;
    for (const char *group : {"g", "q"})
        for (const std::string &name : filesIn(suite + "/" + group)) {
            std::string key = std::string(group) + "/" + name;
            if ((Outcomes.count(key) && Outcomes.at(key) != 0) || NoColours.count(key)) continue;
            bool isRle = name.find("rle") != std::string::npos;
            if (isRle == rle) keys.push_back(key);
        }
    return keys;
}

// Where the BMP format leaves the picture open, the two decoders may differ; these files are
// loaded but not compared (see the reasons).
const std::map<std::string, const char *> Ambiguous = {
    {"q/pal4rletrns.bmp", "pixels skipped by RLE deltas are undefined"},
    {"q/pal8rletrns.bmp", "pixels skipped by RLE deltas are undefined"},
    {"q/pal4rlecut.bmp", "pixels skipped by RLE deltas and early line ends are undefined"},
    {"q/pal8rlecut.bmp", "pixels skipped by RLE deltas and early line ends are undefined"},
};

void comparePictures(const Decoded &d, const char *how) {
    std::size_t compared = 0;
    for (std::size_t i = 0; i < d.keys.size(); ++i) {
        SCOPED_TRACE(d.keys[i] + " (" + how + ")");
        if (Ambiguous.count(d.keys[i]) || !d.pillow[i]) continue; // Pillow refuses the rest of q/
        ASSERT_FALSE(d.blocks[i].bytes.empty()) << "did not load";
        EXPECT_TRUE(sameAsPillow(referenceRgb(d.blocks[i]), *d.pillow[i], d.bits[i].data()));
        ++compared;
    }
    EXPECT_GE(compared, 20u);
}

// The pixels as loaded, decoded by the test's own reference reader, against Pillow.
TEST(BmpSuite, UncompressedPixelsMatchPillow) {
    NEED_SUITE();
    if (!pillowAvailable()) GTEST_SKIP() << "Debian python3 with python3-pil is not installed";
    TestHost t;
    comparePictures(decodeBoth(t, suite, comparable(suite, false), [&](std::int32_t h) { return t.block(h); }),
                    "as loaded");
}

// Every loadable file, RLE ones included, through the library's own conversion to 24 bits.
TEST(BmpSuite, ConvertedTo24BitsMatchPillow) {
    NEED_SUITE();
    if (!pillowAvailable()) GTEST_SKIP() << "Debian python3 with python3-pil is not installed";
    TestHost t;
    if (!t.find("ts_DIBto24Bit")) GTEST_SKIP() << "the conversion to 24 bits is not built";
    std::vector<std::string> keys = comparable(suite, false), rle = comparable(suite, true);
    keys.insert(keys.end(), rle.begin(), rle.end());
    auto convert = [&](std::int32_t h) {
        EXPECT_EQ(t.call("ts_DIBto24Bit", {integer(h)}), 0);
        return t.block(h);
    };
    comparePictures(decodeBoth(t, suite, keys, convert), "converted to 24 bits");
}

// RLE files load with their stream as the file holds it.
TEST(BmpSuite, RleStreamsAreTheFileBytes) {
    NEED_SUITE();
    TestHost t;
    for (const std::string &key : comparable(suite, true)) {
        SCOPED_TRACE(key);
        Bytes file = readFile(suite + "/" + key);
        Loaded l = load(t, suite + "/" + key);
        ASSERT_EQ(l.ret, 0);
        TestHost::Block b = t.block(l.handle);
        std::uint32_t offset = get32(&file[10]);
        ASSERT_EQ(b.imageBytes, file.size() - offset);
        EXPECT_TRUE(std::equal(b.pixels(), b.pixels() + b.imageBytes, file.begin() + offset));
        t.deleteImage(l.handle);
    }
}

} // namespace
