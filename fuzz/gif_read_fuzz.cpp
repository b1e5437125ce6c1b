// The GIF reader on arbitrary files. The last byte also chooses the requests, as a script's info
// array would make them: bit 0 passes an information record, bits 1-3 ask for the background
// index, the transparent index and a minimum colour-bit count (bits 4-7). Images of more than 16 M pixels are skipped:
// every pixel byte of a loaded image is read here, so such a header alone costs up to a gigabyte of reading, which says
// nothing new and stalls the fuzzer (what such files cost the reader itself is bounded by the small-input cost tests).
// Images beyond the fuzzers' block cap fail as out of memory (see block_cap.h).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "block_cap.h"
#include "codecs/gif.h"
#include "gif_fuzz_image.h"
#include "hostapi/script_records.h"

namespace {

// Reads every pixel byte, so that a block shorter than its header says is caught by the
// sanitizer. The loop is not traced for coverage: it has none to find, and tracing its compare
// on every byte took most of the fuzzer's time.
#ifdef __clang__
__attribute__((no_sanitize("coverage")))
#endif
void touchPixels(const std::uint8_t *bits, std::uint32_t count) {
    volatile std::uint8_t sum = 0;
    std::uint8_t s = 0;
    for (std::uint32_t i = 0; i < count; ++i) s = std::uint8_t(s + bits[i]);
    sum = s;
    (void)sum;
}

int memoryFile() {
    static int fd = memfd_create("gif_read_fuzz", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzzcap::capBlocks();
    giffuzz::FirstImage first;
    if (giffuzz::findFirstImage(data, size, &first) && std::uint64_t(first.width) * first.height > (1u << 24)) return 0;
    int fd = memoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    std::uint8_t options = size ? data[size - 1] : 0;
    std::int32_t request[tessel::GifInfoElements] = {};
    request[0] =
        std::int32_t((options & 2 ? tessel::GifBackgroundIndex : 0u) |
                     (options & 4 ? tessel::GifTransparentIndex : 0u) | (options & 8 ? tessel::GifMinColourBits : 0u));
    request[8] = options >> 4;
    tessel::GifInfo info;
    tessel::DibPtr dib =
        options & 1 ? tessel::readGif(path, &info, tessel::gifRequestFromInts(request)) : tessel::readGif(path);
    if (dib) touchPixels(dib->bits, dib->imageBytes);
    return 0;
}
