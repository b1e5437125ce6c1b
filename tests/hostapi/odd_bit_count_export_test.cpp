// BMP files of bit counts no DIB operation handles (2, 3, 5, 7, 12, 48, 64) load as they are;
// every export that takes an image then does what it documents for "any other bit count", or
// refuses with 0x40003 where reading the image as one of the handled depths would overrun it.
// Each case checks the result, the error word, that a refused image is untouched and that
// nothing leaks (the sanitizer build checks every access).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../codecs/bmp_fixtures.h"
#include "../gdi/screen_fixture.h"
#include "tessel/errors.h"
#include "tessel/options.h"
#include "testhost.h"

using namespace testhost;
using namespace bmptest;

namespace {

// Every image in these cases is 5 x 3.
constexpr std::int32_t Width = 5, Height = 3;
// The error word most refusing exports are expected to leave.
constexpr std::int32_t Refused = 0x40003;

// Row length in bytes, rounded up to whole 32-bit words: at 3 bits, 5 pixels take 15 bits, (15 +
// 31) / 32 * 4 = 4 bytes; at 48 bits, 240 bits give 271 / 32 = 8 words, so 32 bytes.
std::uint32_t strideOf(std::uint32_t width, std::uint32_t bits) { return (width * bits + 31) / 32 * 4; }

// A 5 x 3 file of the given bit count: 2^bits grey entries up to 8 bits, distinct pixel bytes.
Bytes oddFile(std::uint16_t bits) {
    BmpSpec s;
    s.width = Width, s.height = Height, s.bits = bits;
    // Only depths up to 8 bits get a colour table, e.g. 128 grey entries at 7 bits.
    if (bits <= 8) s.palette = greyPalette(1u << bits);
    // The pixel bytes fill exactly stride times height, e.g. 4 * 3 = 12 bytes at 3 bits.
    s.pixels = pattern(strideOf(Width, bits) * Height, 3);
    return buildBmp(s);
}

// The loaded image under test and its snapshot taken before the export runs; every check gets one.
// A case that deletes the image sets image to 0 so the test body does not delete it again.
struct Odd {
    TestHost &t;
    std::int32_t image;
    std::uint16_t bits;
    TestHost::Block before;
    std::string dir;

    bool small() const { return bits <= 8; }
    // Colour table entries: 2^bits up to 8 bits (32 at 5 bits), none above. The header size
    // asserted in the test body is 40 + 4 times this.
    std::uint32_t entries() const { return small() ? 1u << bits : 0u; }
    // The call failed with code and left the image as it was.
    void refused(std::int32_t ret, std::int32_t code = Refused) {
        EXPECT_EQ(ret, -1);
        // Printed in hex so a wrong code reads in the same form as Refused.
        EXPECT_EQ(t.lastError(), code) << std::hex << t.lastError();
        EXPECT_EQ(t.block(image), before) << "a refused image changed";
    }
    // The call succeeded and changed nothing.
    void unchanged(std::int32_t ret) {
        EXPECT_EQ(ret, 0);
        EXPECT_EQ(t.block(image), before);
    }
    // Looks only at the pixel area after the header.
    bool allZero(const TestHost::Block &b) const {
        return std::all_of(b.pixels(), b.pixels() + b.imageBytes, [](std::uint8_t v) { return v == 0; });
    }
};

// A 24-bit 5 x 3 image for the exports that take two.
std::int32_t plain24(TestHost &t) { return t.createImage({Width, Height, 24}, {}, pattern(16 * Height, 9)); }

// The name becomes part of the generated test name; check runs against the loaded image.
struct ExportCase {
    const char *name;
    std::function<void(Odd &)> check;
};

// The export writes the new handle into the variable passed last.
std::int32_t newHandle(TestHost &t, const char *name, std::vector<Arg> args, Variable &result) {
    args.push_back(variable(result));
    return t.call(name, std::move(args));
}

// A quarter turn swaps width and height and keeps the bit count and header size. The pixel size is
// recomputed from the new row length: at 3 bits, strideOf(3, 3) = 4 bytes times 5 rows = 20 bytes.
void checkTurnedQuarter(Odd &o) {
    ASSERT_EQ(o.t.call("ts_TurnDIB", {integer(o.image), integer(90)}), 0);
    TestHost::Block b = o.t.block(o.image);
    EXPECT_EQ(b.width(), Height);
    EXPECT_EQ(b.height(), Width);
    EXPECT_EQ(b.bitCount(), o.bits);
    EXPECT_EQ(b.headerBytes, o.before.headerBytes);
    EXPECT_EQ(b.imageBytes, strideOf(Height, o.bits) * Width);
    // Bytes after the 40-byte info header are the colour table, which must survive the turn
    // unchanged.
    EXPECT_TRUE(std::equal(b.bytes.begin() + 40, b.bytes.begin() + b.headerBytes, o.before.bytes.begin() + 40))
        << "the colour table stays";
    EXPECT_TRUE(o.allZero(b)) << "a quarter turn moves no pixels of this bit count";
}

// cut returns either a new handle or the same image (the half turn works in place), so only a new
// handle is deleted afterwards.
void checkCut(Odd &o, const std::function<std::int32_t()> &cut) {
    std::int32_t made = cut();
    ASSERT_NE(made, 0);
    TestHost::Block b = o.t.block(made);
    EXPECT_EQ(b.bitCount(), o.bits);
    EXPECT_EQ(b.headerBytes, o.before.headerBytes);
    // The result keeps the original 5 x 3 size, so its pixel size matches the source's.
    EXPECT_EQ(b.imageBytes, strideOf(Width, o.bits) * Height);
    EXPECT_TRUE(o.allZero(b)) << "rows of this bit count stay zero";
    if (made != o.image) o.t.deleteImage(made);
}

void checkPng(Odd &o, const char *name, Arg options) {
    // Each export gets its own file, named after it.
    std::string path = o.dir + "/" + name + ".png";
    std::int32_t ret = o.t.call(name, {string(path), integer(o.image), options});
    // Below 24 bits a row is shorter than 3 bytes per pixel, so both PNG exports must refuse.
    if (o.bits < 24) {
        o.refused(ret); // three bytes per pixel would be read from shorter rows
        return;
    }
    // Rows of 48 or 64 bits hold the three bytes per pixel the colour row takes.
    EXPECT_EQ(ret, 0);
    Bytes png = readFile(path);
    // Offsets 24 and 25 of the file must exist before they are read.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[24], 8); // bit depth
    EXPECT_EQ(png[25], 2); // colour type
    EXPECT_EQ(o.t.block(o.image), o.before);
}

// Drawing cuts the rectangle first; the platform then refuses a DIB section of this bit count.
void checkDraw(Odd &o, const char *name, std::vector<Arg> extra) {
    // An 8 x 8 screen filled with one colour, attached below as device 1, which the first argument
    // names.
    gditest::TestScreen screen(8, 8, 0x123456);
    gditest::attach(o.t, {{1, &screen}});
    gditest::Pixels shown = screen.all();
    // The device, four zeros, then the image; extra appends the arguments each drawing export
    // takes after these.
    std::vector<Arg> args = {integer(1), integer(0), integer(0), integer(0), integer(0), integer(o.image)};
    args.insert(args.end(), extra.begin(), extra.end());
    // Drawing fails with 0xa0003 rather than Refused, and still must not touch the image.
    o.refused(o.t.call(name, args), 0xa0003);
    // Nothing may have been drawn.
    EXPECT_EQ(screen.all(), shown);
}

// Each entry runs once for every bit count in the instantiation below.
const ExportCase Cases[] = {
    {"CopyDIB",
     [](Odd &o) {
         Variable &r = o.t.ints({0});
         ASSERT_EQ(newHandle(o.t, "ts_CopyDIB", {integer(o.image)}, r), 0);
         // The copy matches the original block byte for byte, header included.
         EXPECT_EQ(o.t.block(TestHost::intAt(r, 0)), o.before);
         o.t.deleteImage(TestHost::intAt(r, 0));
     }},
    {"DeleteDIB",
     [](Odd &o) {
         Variable &v = o.t.ints({o.image});
         EXPECT_EQ(o.t.call("ts_DeleteDIB", {variable(v)}), 0);
         // Deleting zeroes the handle variable.
         EXPECT_EQ(TestHost::intAt(v, 0), 0);
         // The image is gone, so the test body must not delete it again.
         o.image = 0;
     }},
    {"HeadDIB",
     [](Odd &o) {
         // Only the first three of the nine words are checked: width, height and bit count.
         Variable &h = o.t.intArray(9);
         EXPECT_EQ(o.t.call("ts_HeadDIB", {integer(o.image), variable(h)}), 0);
         EXPECT_EQ(TestHost::intAt(h, 0), Width);
         EXPECT_EQ(TestHost::intAt(h, 1), Height);
         EXPECT_EQ(TestHost::intAt(h, 2), o.bits);
     }},
    {"GetDIB",
     [](Odd &o) {
         Variable &h = o.t.intArray(9), &pal = o.t.intArray(16), &px = o.t.bytes(1);
         std::int32_t ret = o.t.call("ts_GetDIB", {integer(o.image), variable(h), variable(pal), variable(px)});
         // The return value is the pixel byte count negated, and the result value is the colour
         // table entry count.
         EXPECT_EQ(ret, -std::int32_t(o.before.imageBytes));
         EXPECT_EQ(o.t.resultValue(), std::int32_t(o.entries()));
         // All pixel bytes must come back through px, even though px was made 1 byte long.
         EXPECT_TRUE(std::equal(o.before.pixels(), o.before.pixels() + o.before.imageBytes, tshost::bytes(px)));
     }},
    {"PaletteDIB",
     [](Odd &o) {
         Variable &pal = o.t.intArray(16);
         std::int32_t ret = o.t.call("ts_PaletteDIB", {integer(o.image), variable(pal)});
         // Returns the entry count negated: 0 above 8 bits, where the error word must also be
         // ErrNoPalette.
         EXPECT_EQ(ret, -std::int32_t(o.entries()));
         if (!o.small()) {
             EXPECT_EQ(o.t.lastError(), tessel::ErrNoPalette);
         }
     }},
    {"PixelDIB",
     [](Odd &o) {
         Variable &r = o.t.ints({7});
         EXPECT_EQ(o.t.call("ts_PixelDIB", {integer(o.image), integer(1), integer(1), variable(r)}), -1);
         // The result variable, set to 7 beforehand, is overwritten with -1.
         EXPECT_EQ(TestHost::intAt(r, 0), -1);
     }},
    {"CutDIB",
     [](Odd &o) {
         // With all four numbers zero the cut covers the whole 5 x 3 image, as checkCut expects.
         checkCut(o, [&] {
             Variable &r = o.t.ints({0});
             EXPECT_EQ(
                 newHandle(o.t, "ts_CutDIB", {integer(o.image), integer(0), integer(0), integer(0), integer(0)}, r), 0);
             return TestHost::intAt(r, 0);
         });
     }},
    {"DIBtoRLE", [](Odd &o) { o.refused(o.t.call("ts_DIBtoRLE", {integer(o.image)}), tessel::ErrRleBitCount); }},
    {"RLEtoDIB", [](Odd &o) { o.unchanged(o.t.call("ts_RLEtoDIB", {integer(o.image)})); }},
    {"IsRLE", [](Odd &o) { EXPECT_EQ(o.t.call("ts_IsRLE", {integer(o.image)}), -1); }},
    {"DIBto24Bit", [](Odd &o) { o.refused(o.t.call("ts_DIBto24Bit", {integer(o.image)})); }},
    {"DIBto16Bit", [](Odd &o) { o.refused(o.t.call("ts_DIBto16Bit", {integer(o.image)})); }},
    {"DIBto16BitEx",
     [](Odd &o) {
         // Both dither arguments, 0 here and DitherNone next, must refuse alike.
         o.refused(o.t.call("ts_DIBto16BitEx", {integer(o.image), integer(0)}));
     }},
    {"DIBto16BitExPlain",
     [](Odd &o) {
         o.refused(o.t.call("ts_DIBto16BitEx", {integer(o.image), integer(tessel::DitherNone)}));
     }},
    {"DIBto8Bit", [](Odd &o) { o.refused(o.t.call("ts_DIBto8Bit", {integer(o.image)})); }},
    {"ColorDIB",
     [](Odd &o) {
         EXPECT_EQ(o.t.call("ts_ColorDIB", {integer(o.image)}), 0);
         EXPECT_EQ(o.t.block(o.image), o.before);
     }},
    {"ResizeDIB",
     [](Odd &o) {
         o.refused(o.t.call("ts_ResizeDIB", {integer(o.image), integer(7), integer(2)}));
     }},
    {"TurnDIBQuarter", checkTurnedQuarter},
    {"TurnDIBHalf",
     [](Odd &o) {
         // The half turn works in place, so checkCut gets back the image's own handle and does not
         // delete it.
         checkCut(o, [&] {
             EXPECT_EQ(o.t.call("ts_TurnDIB", {integer(o.image), integer(180)}), 0);
             return o.image;
         });
     }},
    {"TurnDIBex",
     [](Odd &o) {
         // Refusal must not depend on the angle: 30000 and 0 are both refused.
         o.refused(o.t.call("ts_TurnDIBex", {integer(o.image), integer(30000)}));
     }},
    {"TurnDIBexZero",
     [](Odd &o) {
         o.refused(o.t.call("ts_TurnDIBex", {integer(o.image), integer(0)}));
     }},
    {"PasteDIBSource",
     [](Odd &o) {
         // The odd image is the source here; the 24-bit destination must stay as it was.
         std::int32_t dst = plain24(o.t);
         TestHost::Block dstBefore = o.t.block(dst);
         o.refused(
             o.t.call("ts_PasteDIB", {integer(dst), integer(0), integer(0), integer(0), integer(0), integer(o.image)}));
         EXPECT_EQ(o.t.block(dst), dstBefore);
         o.t.deleteImage(dst);
     }},
    {"PasteDIBDestination",
     [](Odd &o) {
         // Here the odd image is the destination.
         std::int32_t src = plain24(o.t);
         o.refused(
             o.t.call("ts_PasteDIB", {integer(o.image), integer(0), integer(0), integer(0), integer(0), integer(src)}));
         o.t.deleteImage(src);
     }},
    {"PasteDIBMask",
     [](Odd &o) {
         // A mask must be a plain 8-bit image: any other is refused as a missing argument.
         std::int32_t dst = plain24(o.t), src = plain24(o.t);
         TestHost::Block dstBefore = o.t.block(dst);
         // The odd image is passed as the tenth argument, after a plain source.
         o.refused(o.t.call("ts_PasteDIB", {integer(dst), integer(0), integer(0), integer(0), integer(0), integer(src),
                                            integer(0), integer(0), integer(4), integer(o.image)}),
                   0x20001);
         EXPECT_EQ(o.t.block(dst), dstBefore);
         o.t.deleteImage(dst);
         o.t.deleteImage(src);
     }},
    {"TableDIB",
     [](Odd &o) {
         // Three 256-entry tables; the image is left as it was.
         Variable &a = o.t.intArray(256), &b = o.t.intArray(256), &c = o.t.intArray(256);
         o.unchanged(o.t.call("ts_TableDIB", {integer(o.image), variable(a), variable(b), variable(c)}));
     }},
    {"ContrastDIB",
     [](Odd &o) {
         o.unchanged(o.t.call("ts_ContrastDIB", {integer(o.image), integer(500)}));
     }},
    {"GammaDIB",
     [](Odd &o) {
         o.unchanged(o.t.call("ts_GammaDIB", {integer(o.image), integer(2000)}));
     }},
    {"ShadeDIB",
     [](Odd &o) {
         o.unchanged(o.t.call("ts_ShadeDIB", {integer(o.image), integer(500)}));
     }},
    {"ToneDIB",
     [](Odd &o) {
         o.unchanged(o.t.call("ts_ToneDIB", {integer(o.image), integer(40), integer(-40), integer(9)}));
     }},
    {"GrayDIB", [](Odd &o) { o.unchanged(o.t.call("ts_GrayDIB", {integer(o.image)})); }},
    {"RepaintDIB",
     [](Odd &o) {
         // Two colour pairs, then their count of 2.
         Variable &from = o.t.ints({0, 0x808080}), &to = o.t.ints({0xFFFFFF, 0x112233});
         o.unchanged(o.t.call("ts_RepaintDIB", {integer(o.image), variable(from), variable(to), integer(2)}));
     }},
    {"ReplaceDIB",
     [](Odd &o) {
         o.unchanged(o.t.call("ts_ReplaceDIB", {integer(o.image), integer(2), integer(0), integer(1)}));
     }},
    {"DIBtoBMP",
     [](Odd &o) {
         std::string path = o.dir + "/w.bmp";
         // Saving and loading back must give the same block, header and pixels included.
         ASSERT_EQ(save(o.t, o.image, path), 0);
         Loaded back = load(o.t, path);
         ASSERT_EQ(back.ret, 0);
         EXPECT_EQ(o.t.block(back.handle), o.before);
         o.t.deleteImage(back.handle);
     }},
    {"DIBtoJPG",
     [](Odd &o) {
         o.refused(o.t.call("ts_DIBtoJPG", {string(o.dir + "/w.jpg"), integer(o.image)}));
     }},
    {"DIBtoPNG", [](Odd &o) { checkPng(o, "ts_DIBtoPNG", integer(0)); }},
    {"DIBtoPNGex", [](Odd &o) { checkPng(o, "ts_DIBtoPNGex", variable(o.t.intArray(12))); }},
    {"DIBtoGIF",
     [](Odd &o) {
         o.refused(o.t.call("ts_DIBtoGIF", {string(o.dir + "/w.gif"), integer(o.image)}));
     }},
    {"DIBtoGIFex",
     [](Odd &o) {
         Variable &info = o.t.intArray(12);
         o.refused(o.t.call("ts_DIBtoGIFex", {string(o.dir + "/w.gif"), integer(o.image), variable(info)}));
     }},
    {"DIBtoGIFAni",
     [](Odd &o) {
         // The first frame is a plain 24-bit image; the odd second frame alone must refuse the
         // whole animation.
         std::int32_t other = plain24(o.t);
         Variable &frames = o.t.ints({other, o.image});
         o.refused(o.t.call("ts_DIBtoGIFAni", {string(o.dir + "/a.gif"), variable(frames), integer(2)}));
         o.t.deleteImage(other);
     }},
    {"DIBtoDC", [](Odd &o) { checkDraw(o, "ts_DIBtoDC", {}); }},
    {"DIBtoDCex",
     [](Odd &o) {
         checkDraw(o, "ts_DIBtoDCex", {integer(0), integer(0), integer(0), integer(0)});
     }},
    {"DIBtoDCex2",
     [](Odd &o) {
         checkDraw(o, "ts_DIBtoDCex2", {integer(0), integer(0), integer(0), integer(0), integer(0xCC0020), integer(3)});
     }},
};

// Parameters are one bit count paired with one export case.
class OddBitCounts : public testing::TestWithParam<std::tuple<int, ExportCase>> {};

TEST_P(OddBitCounts, ExportsDoWhatTheyDocument) {
    auto bits = std::uint16_t(std::get<0>(GetParam()));
    TestHost t;
    // Creating and deleting one image allocates the handle table's block before the count below,
    // so that block is not reported as a leak.
    t.deleteImage(t.createImage({1, 1, 24})); // the handle table's own block lives on from here
    std::string dir = scratchDir("odd-bits");
    // Baseline of live blocks before the odd image is loaded.
    std::int64_t live = t.liveBlocks();
    Loaded l = load(t, writeFile(dir, "odd.bmp", oddFile(bits)));
    ASSERT_EQ(l.ret, 0) << std::hex << l.error;
    // The snapshot is taken right after loading, before any export runs.
    Odd o{t, l.handle, bits, t.block(l.handle), dir};
    ASSERT_EQ(o.before.bitCount(), bits);
    // At 5 bits, 40 + 4 * 32 = 168 header bytes.
    ASSERT_EQ(o.before.headerBytes, 40 + 4 * o.entries());
    ASSERT_EQ(o.before.imageBytes, strideOf(Width, bits) * Height);
    // lastError must reflect only the export under test.
    t.clearError();
    std::get<1>(GetParam()).check(o);
    // Skipped when the case has already deleted the image.
    if (o.image) t.deleteImage(o.image);
    EXPECT_EQ(t.liveBlocks(), live) << "leak";
}

INSTANTIATE_TEST_SUITE_P(Bmp, OddBitCounts,
                         testing::Combine(testing::Values(2, 3, 5, 7, 12, 48, 64), testing::ValuesIn(Cases)),
                         [](const auto &info) {
                             // Names look like bits12_CutDIB.
                             return "bits" + std::to_string(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Making such an image from a script is still refused.
TEST(OddBitCountsCreate, CreateDibRefusesThem) {
    TestHost t;
    for (std::int32_t bits : {2, 3, 5, 7, 12, 48, 64}) {
        SCOPED_TRACE(bits);
        t.clearError();
        // Even with a two-entry table, creation returns handle 0 and leaves Refused for every one
        // of these bit counts.
        EXPECT_EQ(t.createImage({Width, Height, bits}, {0, 0xFFFFFF}), 0);
        EXPECT_EQ(t.lastError(), Refused);
    }
}

} // namespace
