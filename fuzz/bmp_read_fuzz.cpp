// The BMP reader on arbitrary bytes, read from memory exactly as from a file of that length.
// A loaded image is also written out again, so the writer sees every shape the reader accepts.
// Images beyond the fuzzers' block cap fail as out of memory (see block_cap.h).
#include <cstdint>
#include <cstdio>

#include "block_cap.h"
#include "codecs/bmp_stream.h"
#include "codecs/file_owner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzzcap::capBlocks();
    if (size == 0) return 0;
    tessel::StdioFile in(fmemopen(const_cast<std::uint8_t *>(data), size, "rb"));
    if (!in) return 0;
    tessel::DibPtr dib = tessel::readBmpStream(in.get(), size);
    if (dib) {
        tessel::StdioFile out = tessel::openFile("/dev/null", "wb");
        if (out) tessel::writeBmpStream(dib.get(), out.get());
    }
    return 0;
}
