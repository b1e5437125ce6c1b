// Allocation failures in the GIF image-data writer and reader: each is reported, frees what was
// made, and leaves the pixels untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "codecs/gif_io.h"
#include "core/alloc.h"
#include "core/error.h"
#include "gif_lzw_support.h"

using namespace giftest;
using namespace lzwtest;

namespace {

// walkWorker fails the nth allocation for n = 1, 2, … and reruns op each time. While op reaches
// allocation n, the run must fail with error 0x30001. Once op makes fewer than n allocations, the
// failure point lies past its last one, so that run must succeed and the walk ends. Every run must
// leave the live-block count as it found it.
template <typename Op> void walkWorker(Op op) {
    for (std::int64_t n = 1; n < 100; ++n) {
        std::int64_t live = tessel::liveBlockCount();
        tessel::failAllocationAt(n);
        tessel::clearError();
        bool ok = op();
        std::int64_t made = tessel::allocationCount();
        tessel::failAllocationAt(0);
        EXPECT_EQ(tessel::liveBlockCount(), live) << "allocation " << n;
        if (made < n) {
            EXPECT_TRUE(ok);
            // Success at n = 1 would mean op allocated nothing, so the walk would test no failure.
            EXPECT_GT(n, 1) << "the operation allocates";
            return;
        }
        EXPECT_FALSE(ok) << "allocation " << n;
        EXPECT_EQ(tessel::lastError(), 0x30001) << "allocation " << n;
    }
    // Reached only if op still reaches allocation 99.
    ADD_FAILURE() << "the walk did not end";
}

TEST(GifLzwCodec, AllocationFailuresAreReportedAndFreed) {
    Picture p = makePicture(Kind::Gradient, 50, 20, 8);
    Bytes block = dibBlock(p);
    Bytes stream = encodeStream(p, 8);
    // The writer is walked with and without compression; any write that succeeds must give the
    // same bytes as encodeStream.
    for (bool compress : {true, false}) {
        Bytes expect = encodeStream(p, 8, false, compress);
        walkWorker([&] {
            bool ok = false;
            Bytes out = captureFile([&](std::FILE *f) {
                return ok = tessel::writeGifPixels(block.data(), 50, 20, 8, f, false, compress, 4095);
            });
            if (ok) {
                EXPECT_EQ(out, expect);
            }
            return ok;
        });
    }
    Picture large = makePicture(Kind::Gradient, 400, 400, 8); // the index buffer grows twice
    Bytes largeStream = encodeStream(large, 8);
    // The pixels are prefilled with 0x77, so a failed read must leave every byte at 0x77. Rows are
    // padded to a multiple of 4: width 50 gives 52 bytes, times 20 rows is 1040.
    for (const Picture *pic : {&p, &large}) {
        const Bytes &s = pic == &p ? stream : largeStream;
        walkWorker([&] {
            Bytes pixels(std::size_t(pic->width + 3) / 4 * 4 * std::size_t(pic->height), 0x77);
            unsigned depth = 8;
            std::FILE *f = readFile(s);
            bool ok = tessel::readGifPixels(pixels.data(), pic->width, pic->height, &depth, 8, f, false);
            std::fclose(f);
            if (!ok) {
                EXPECT_EQ(pixels, Bytes(pixels.size(), 0x77));
            }
            return ok;
        });
    }
}

} // namespace
