// The writer's image data: the DIB's rows in stream order into the LZW encoder, its code
// stream framed as sub-blocks of 255 bytes, a shorter last one and the terminator.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "codecs/gif_io.h"
#include "codecs/gif_lzw.h"
#include "codecs/gif_rows.h"
#include "core/dib.h"
#include "core/error.h"

namespace tessel {

namespace {

// Frames bytes into sub-blocks in place: each block's data follows the slot its length byte
// will fill, and whole blocks are written 64 at a time.
struct SubBlockWriter {
    static constexpr std::size_t Capacity = 256 * 64;
    std::FILE *file = nullptr;
    std::size_t blockStart = 0; // the open block's length byte
    std::size_t used = 1;       // bytes in framed, the open block's data included
    bool failed = false;
    std::uint8_t framed[Capacity];

    void write(std::size_t n) {
        if (!failed && std::fwrite(framed, 1, n, file) != n) {
            failed = true;
            setError(ErrFileWrite);
        }
    }
    // Writes the closed blocks and moves the open one to the front.
    void writeClosed() {
        write(blockStart);
        std::memmove(framed, framed + blockStart, used - blockStart);
        used -= blockStart;
        blockStart = 0;
    }
    void add(const std::uint8_t *bytes, std::size_t n) {
        while (n > 0) {
            std::size_t take = std::min(blockStart + 256 - used, n);
            std::memcpy(framed + used, bytes, take);
            used += take, bytes += take, n -= take;
            if (used < blockStart + 256) continue;
            framed[blockStart] = 255;
            blockStart = used++;
            if (blockStart + 256 > Capacity) writeClosed();
        }
    }
    // Closes the open block (unless it is empty) and writes everything with the terminator.
    bool finish() {
        std::size_t open = used - blockStart - 1;
        framed[blockStart] = std::uint8_t(open);
        if (open) framed[used++] = 0;
        write(used);
        return !failed;
    }
};

bool addToBlocks(void *context, const std::uint8_t *bytes, std::size_t n) {
    auto *w = static_cast<SubBlockWriter *>(context);
    w->add(bytes, n);
    return !w->failed;
}

} // namespace

bool writeGifPixels(const std::uint8_t *bits, std::int32_t width, std::int32_t height, int minCodeSize, std::FILE *file,
                    bool interlaced, bool compress, std::int32_t dictionarySize) {
    if (!file) return fail(ErrNoArgument);
    std::unique_ptr<SubBlockWriter, FreeBytes> blocks(
        static_cast<SubBlockWriter *>(allocBytes(sizeof(SubBlockWriter))));
    if (!blocks) return fail(ErrOutOfMemory);
    new (blocks.get()) SubBlockWriter();
    blocks->file = file;
    LzwEncoderPtr e = lzwEncodeStart(minCodeSize, compress, dictionarySize, {addToBlocks, blocks.get()});
    if (!e) return false;
    if (width < 0 || height < 0) return fail(ErrBadSize);
    if (width == 0) height = 0; // nothing to read; also keeps the stride rule out of play
    std::uint32_t stride = dibStride(width, 8);
    forEachStreamRow(height, interlaced, [&](std::int32_t imageRow) {
        lzwEncodePut(e.get(), bits + std::size_t(height - 1 - imageRow) * stride, std::size_t(width));
    });
    return lzwEncodeFinish(e.get()) && blocks->finish();
}

} // namespace tessel
