// The image data reader's row paths (rows decoded in place, through a sliding window, or whole
// when the file cannot be read twice) against a per-pixel model of the pixel block: stream row i
// is image row (interlace pass order), bottom-up in the block; pixel x of it keeps the low depth
// bits of the i * width + x-th index, most significant first; pixels the stream never reached are
// index 0; padding bits and bytes keep what the block held. Streams come from the reference
// encoder (the library's writer gives the same bytes: gif_lzw_test.cpp), which clears the table
// when it is full, and from a plain encoder here that does not (the table fills and stays full),
// cut short or running past the image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"
#include "codecs/gif_rows.h"
#include "core/error.h"
#include "gif_test_support.h"
#include "tessel/errors.h"

using namespace giftest;

namespace {

// Image rows in stream order: top to bottom, or the four interlace passes.
std::vector<std::int32_t> streamOrder(std::int32_t height, bool interlaced) {
    std::vector<std::int32_t> rows;
    if (!interlaced) {
        for (std::int32_t y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    for (auto [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (std::int32_t y = first; y < height; y += step) rows.push_back(y);
    return rows;
}

std::size_t strideOf(std::int32_t width, unsigned depth) {
    return ((std::size_t(depth) * std::size_t(width) + 31) >> 3) & ~std::size_t(3);
}

void setPixel(std::uint8_t *row, unsigned depth, std::int32_t x, unsigned v) {
    unsigned perByte = 8 / depth, shift = depth * (perByte - 1 - unsigned(x) % perByte), mask = (1u << depth) - 1;
    std::uint8_t &b = row[std::size_t(x) / perByte];
    b = std::uint8_t((b & ~(mask << shift)) | ((v & mask) << shift));
}

// The pixel block the model gives for indices in stream order (as many as the stream holds).
Bytes modelBlock(const Bytes &indices, std::int32_t width, std::int32_t height, unsigned depth, bool interlaced,
                 std::uint8_t fill) {
    std::size_t stride = strideOf(width, depth);
    Bytes block(stride * std::size_t(height), fill);
    std::vector<std::int32_t> order = streamOrder(height, interlaced);
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::uint8_t *row = block.data() + std::size_t(height - 1 - order[i]) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            std::size_t at = i * std::size_t(width) + std::size_t(x);
            setPixel(row, depth, x, at < indices.size() ? indices[at] : 0);
        }
    }
    return block;
}

// A plain LZW encoder that sends a clear code first and, when clearAt is given, once more before
// index clearAt, and no other: once the table is full it goes on with the strings it has. Code
// widths follow the decoder's count of entries.
Bytes encodeWithoutClears(const Bytes &indices, int m, std::size_t clearAt = 0) {
    const unsigned clear = 1u << m, firstFree = clear + 2, symbols = clear;
    std::vector<std::int32_t> child(std::size_t(tessel::GifMaxCodes) * symbols, -1);
    Bytes data;
    std::uint64_t acc = 0;
    unsigned bits = 0, size = unsigned(m) + 1, next = firstFree, codes = 0;
    auto put = [&](unsigned code) {
        acc |= std::uint64_t(code) << bits;
        for (bits += size; bits >= 8; bits -= 8, acc >>= 8) data.push_back(std::uint8_t(acc));
        if (codes++ > 0 && next < unsigned(tessel::GifMaxCodes))
            ++next; // the decoder adds an entry per code after the first
        if (next == (1u << size) && size < 12) ++size;
    };
    std::int64_t w = -1;
    unsigned assign = firstFree;
    auto restart = [&] {
        if (w >= 0) put(unsigned(w));
        put(clear);
        std::fill(child.begin(), child.end(), -1);
        size = unsigned(m) + 1;
        next = assign = firstFree;
        codes = 0;
        w = -1;
    };
    restart();
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i == clearAt && i > 0) restart();
        unsigned c = indices[i] & (symbols - 1);
        if (w < 0) {
            w = c;
            continue;
        }
        std::int32_t &link = child[std::size_t(w) * symbols + c];
        if (link >= 0) {
            w = link;
            continue;
        }
        put(unsigned(w));
        if (assign < unsigned(tessel::GifMaxCodes)) link = std::int32_t(assign++);
        w = c;
    }
    if (w >= 0) put(unsigned(w));
    put(clear + 1);
    if (bits) data.push_back(std::uint8_t(acc));
    Bytes framed;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - at);
        framed.push_back(std::uint8_t(n));
        framed.insert(framed.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + n));
    }
    framed.push_back(0);
    return framed;
}

// The picture's indices in the order a stream holds them.
Bytes inStreamOrder(const Picture &p, bool interlaced) {
    Bytes out;
    for (std::int32_t y : streamOrder(p.height, interlaced))
        out.insert(out.end(), p.rows.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(p.width)),
                   p.rows.begin() + std::ptrdiff_t(std::size_t(y + 1) * std::size_t(p.width)));
    return out;
}

struct Result {
    bool ok = false;
    std::int32_t error = 0;
    unsigned depth = 0;
    Bytes block;
};

// Decodes stream as the image data of a width x height image; through a pipe (a file that cannot
// be read twice) when piped.
Result decodeBlock(const Bytes &stream, std::int32_t width, std::int32_t height, int m, unsigned depthIn,
                   bool interlaced, std::uint8_t fill, bool piped = false) {
    Result r;
    r.depth = depthIn;
    r.block.assign(strideOf(width, tessel::gifDibDepth(depthIn)) * std::size_t(height), fill);
    std::FILE *f = nullptr;
    std::thread writer;
    if (piped) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        writer = std::thread([&stream, fd = ends[1]] {
            for (std::size_t at = 0; at < stream.size();) {
                ssize_t n = write(fd, stream.data() + at, stream.size() - at);
                if (n <= 0) break;
                at += std::size_t(n);
            }
            close(fd);
        });
        f = fdopen(ends[0], "rb");
    } else {
        f = readFile(stream);
    }
    tessel::clearError();
    r.ok = tessel::readGifPixels(r.block.data(), width, height, &r.depth, m, f, interlaced);
    r.error = tessel::lastError();
    while (piped && std::fgetc(f) != EOF) {
    }
    std::fclose(f);
    if (writer.joinable()) writer.join();
    return r;
}

// ---- a table of small shapes -----------------------------------------------------------------

enum class Stream { Reference, Plain, Short, Long };
const char *streamName(Stream s) {
    const char *names[] = {"reference", "plain", "short", "long"};
    return names[int(s)];
}

struct Shape {
    std::int32_t width;
    int bits; // of the colour table
    bool interlaced;
    Stream stream;
};

void PrintTo(const Shape &s, std::ostream *os) {
    *os << s.width << "x11 " << s.bits << "-bit" << (s.interlaced ? " interlaced " : " ") << streamName(s.stream);
}

std::vector<Shape> shapes() {
    std::vector<Shape> out;
    for (std::int32_t w = 1; w <= 33; ++w)
        for (int bits : {1, 2, 4, 8})
            for (bool interlaced : {false, true})
                for (Stream s : {Stream::Reference, Stream::Plain, Stream::Short, Stream::Long})
                    out.push_back({w, bits, interlaced, s});
    return out;
}

class RowPaths : public ::testing::TestWithParam<Shape> {};

TEST_P(RowPaths, MatchTheModelAndTheWholeImagePath) {
    const Shape &s = GetParam();
    constexpr std::int32_t Height = 11; // reaches every interlace pass
    int m = std::max(s.bits, 2);
    Picture p = makePicture(Kind::Dithered, s.width, Height, s.bits, std::uint32_t(s.width));
    Bytes indices = inStreamOrder(p, s.interlaced), stream;
    std::mt19937 rng(std::uint32_t(s.width * 16 + s.bits));
    switch (s.stream) {
    case Stream::Reference: stream = referenceStream(p, m, s.interlaced); break;
    case Stream::Plain: stream = encodeWithoutClears(indices, m); break;
    case Stream::Short: // ends inside a row: the rest of it and the rows after are index 0
        indices.resize(indices.size() / 2 + 1);
        stream = encodeWithoutClears(indices, m);
        break;
    case Stream::Long: // runs three rows and a bit past the image: ignored
        for (std::int32_t i = 0; i < 3 * s.width + 5; ++i)
            indices.push_back(std::uint8_t(rng() & ((1u << s.bits) - 1)));
        stream = encodeWithoutClears(indices, m);
        break;
    }
    unsigned depth = tessel::gifDibDepth(unsigned(s.bits));
    for (std::uint8_t fill : {std::uint8_t(0), std::uint8_t(0xA5)}) {
        Result seekable = decodeBlock(stream, s.width, Height, m, unsigned(s.bits), s.interlaced, fill);
        ASSERT_TRUE(seekable.ok);
        EXPECT_EQ(seekable.depth, depth);
        EXPECT_EQ(seekable.block, modelBlock(indices, s.width, Height, depth, s.interlaced, fill)) << int(fill);
        Result piped = decodeBlock(stream, s.width, Height, m, unsigned(s.bits), s.interlaced, fill, true);
        ASSERT_TRUE(piped.ok);
        EXPECT_EQ(piped.block, seekable.block) << "the whole-image path, fill " << int(fill);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, RowPaths, ::testing::ValuesIn(shapes()));

// ---- images that slide the window --------------------------------------------------------------

struct LargeShape {
    std::int32_t width, height;
    int bits;
    bool interlaced;
    Kind kind;
    bool withClears; // the reference encoder's stream, or one whose table fills and stays full
};

void PrintTo(const LargeShape &s, std::ostream *os) {
    *os << s.width << "x" << s.height << " " << s.bits << "-bit " << kindName(s.kind)
        << (s.interlaced ? " interlaced" : "") << (s.withClears ? " with clears" : " no clears");
}

class LargeRowPaths : public ::testing::TestWithParam<LargeShape> {};

TEST_P(LargeRowPaths, MatchTheModel) {
    const LargeShape &s = GetParam();
    int m = std::max(s.bits, 2);
    Picture p = makePicture(s.kind, s.width, s.height, s.bits, 3);
    Bytes indices = inStreamOrder(p, s.interlaced);
    Bytes stream =
        s.withClears ? referenceStream(p, m, s.interlaced) : encodeWithoutClears(indices, m, indices.size() / 3 + 1);
    unsigned depth = tessel::gifDibDepth(unsigned(s.bits));
    Result r = decodeBlock(stream, s.width, s.height, m, unsigned(s.bits), s.interlaced, 0x3C);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.block == modelBlock(indices, s.width, s.height, depth, s.interlaced, 0x3C));
    // A stream that stops a third of the way in.
    indices.resize(indices.size() / 3);
    r = decodeBlock(encodeWithoutClears(indices, m), s.width, s.height, m, unsigned(s.bits), s.interlaced, 0x3C);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.block == modelBlock(indices, s.width, s.height, depth, s.interlaced, 0x3C)) << "cut short";
}

INSTANTIATE_TEST_SUITE_P(Shapes, LargeRowPaths,
                         ::testing::Values(LargeShape{1001, 700, 1, false, Kind::Random, true},
                                           LargeShape{1001, 700, 4, false, Kind::Dithered, true},
                                           LargeShape{1001, 700, 4, true, Kind::Flat, false},
                                           LargeShape{1001, 700, 8, false, Kind::Dithered, false},
                                           LargeShape{1001, 700, 8, true, Kind::Gradient, true},
                                           LargeShape{999, 650, 8, false, Kind::Stripes, false},
                                           LargeShape{3000, 400, 2, true, Kind::Random, false}));

// A repeating run for as long as it takes the table to fill with ever longer strings (with one
// colour they span the most output they can), then varied rows that reuse those strings far
// behind, while the window slides on.
struct LongStrings {
    int bits;
    unsigned period;          // of the run's colours: 1, 0, 0, ... (one colour when 1)
    std::size_t run, clearAt; // the run starts at clearAt
};

void PrintTo(const LongStrings &s, std::ostream *os) { *os << s.bits << "-bit period " << s.period; }

class LongStringPaths : public ::testing::TestWithParam<LongStrings> {};

TEST_P(LongStringPaths, StayUsableAsTheWindowSlides) {
    const LongStrings &s = GetParam();
    constexpr std::int32_t Width = 4099, Height = 2300;
    Picture p = makePicture(Kind::Dithered, Width, Height, s.bits, 7);
    auto repeat = [&](std::size_t from, std::size_t n) {
        for (std::size_t i = 0; i < n && from + i < p.rows.size(); ++i)
            p.rows[from + i] = std::uint8_t(i % s.period == 0         ? 1
                                            : (i / s.period) % 3 == 0 ? 2 & ((1 << s.bits) - 1)
                                                                      : 0);
    };
    repeat(s.clearAt, s.run);
    for (std::size_t i = s.clearAt + s.run + 100000; i < p.rows.size(); i += 300000) repeat(i, 5000 + i % 7);
    int m = std::max(s.bits, 2);
    for (bool interlaced : {false, true}) {
        Bytes indices = inStreamOrder(p, interlaced);
        Result r = decodeBlock(encodeWithoutClears(indices, m, s.clearAt), Width, Height, m, unsigned(s.bits),
                               interlaced, 0xC3);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.block ==
                    modelBlock(indices, Width, Height, tessel::gifDibDepth(unsigned(s.bits)), interlaced, 0xC3))
            << interlaced;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, LongStringPaths,
                         ::testing::Values(LongStrings{1, 1, std::size_t(4096) * 4097 / 2 + 12345, 0},
                                           LongStrings{4, 1, std::size_t(4096) * 4097 / 2 + 12345, 0},
                                           LongStrings{4, 5, std::size_t(3000000), 777777},
                                           LongStrings{8, 3, std::size_t(2500000), 1234567}));

// ---- failures and untouched rows ---------------------------------------------------------------

TEST(RowPaths, AFileCutShortLeavesTheBlockUntouched) {
    for (int bits : {1, 4, 8})
        for (bool interlaced : {false, true}) {
            Picture p = makePicture(Kind::Random, 37, 29, bits, 5);
            Bytes stream = referenceStream(p, std::max(bits, 2), interlaced);
            for (std::size_t cut : {std::size_t(0), std::size_t(1), stream.size() / 2, stream.size() - 1})
                for (bool piped : {false, true}) {
                    Result r = decodeBlock(Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(cut)), 37, 29,
                                           std::max(bits, 2), unsigned(bits), interlaced, 0x5A, piped);
                    EXPECT_FALSE(r.ok) << bits << interlaced << " " << cut;
                    EXPECT_EQ(r.error, tessel::ErrFileRead) << bits << interlaced << " " << cut;
                    EXPECT_EQ(r.block, Bytes(r.block.size(), 0x5A)) << bits << interlaced << " " << cut;
                }
        }
}

// Rows a short stream never reaches are fresh zero pages: they are only read (here they are
// read-only, so a store would fault). Each row of the 1-bit image is one page.
TEST(RowPaths, RowsNeverReachedAreOnlyRead) {
    constexpr std::int32_t Width = 4096 * 8, Height = 64;
    const std::size_t page = 4096, size = page * Height;
    for (bool interlaced : {false, true}) {
        void *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(map, MAP_FAILED);
        auto *block = static_cast<std::uint8_t *>(map);
        ASSERT_EQ(mprotect(block, size - page, PROT_READ), 0); // all but the top row
        Bytes indices(1000, 1);
        indices[3] = 0;
        Bytes stream = encodeWithoutClears(indices, 2);
        std::FILE *f = readFile(stream);
        unsigned depth = 1;
        EXPECT_TRUE(tessel::readGifPixels(block, Width, Height, &depth, 2, f, interlaced));
        std::fclose(f);
        Bytes top(page, 0);
        std::fill(top.begin(), top.begin() + 125, 0xFF);
        top[0] = 0xEF;
        EXPECT_EQ(Bytes(block + size - page, block + size), top) << interlaced;
        EXPECT_EQ(Bytes(block, block + page), Bytes(page, 0)) << interlaced;
        munmap(map, size);
    }
}

// ---- the pieces --------------------------------------------------------------------------------

TEST(RowPieces, ImageRowOfFollowsTheStreamOrder) {
    for (std::int32_t h = 0; h <= 41; ++h)
        for (bool interlaced : {false, true}) {
            std::vector<std::int32_t> rows;
            tessel::forEachStreamRow(h, interlaced, [&](std::int32_t y) { rows.push_back(y); });
            EXPECT_EQ(rows, streamOrder(h, interlaced)) << h;
            for (std::int32_t i = 0; i < h; ++i)
                EXPECT_EQ(tessel::imageRowOf(i, h, interlaced), rows[std::size_t(i)]) << h << " " << i;
        }
}

TEST(RowPieces, PackIndexRowMatchesThePixelModelAtEveryWidth) {
    std::mt19937 rng(17);
    for (unsigned depth : {1u, 4u, 8u})
        for (std::int32_t w = 0; w <= 33; ++w) {
            Bytes indices(static_cast<std::size_t>(w));
            for (auto &v : indices) v = std::uint8_t(rng()); // high bits set: only the low depth bits count
            Bytes row(strideOf(w, depth) + 4);
            for (auto &b : row) b = std::uint8_t(rng());
            Bytes expect = row;
            for (std::int32_t x = 0; x < w; ++x) setPixel(expect.data(), depth, x, indices[std::size_t(x)]);
            tessel::packIndexRow(row.data(), depth, indices.data(), w);
            EXPECT_EQ(row, expect) << depth << " " << w;
        }
}

} // namespace
