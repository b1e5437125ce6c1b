// The JPEG reader on arbitrary bytes, read from memory exactly as from a file of that length;
// images beyond the fuzzers' block cap fail as out of memory (see block_cap.h).
#include <cstdint>
#include <cstdio>

#include "block_cap.h"
#include "codecs/file_owner.h"
#include "codecs/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzzcap::capBlocks();
    if (size == 0) return 0;
    tessel::StdioFile in(fmemopen(const_cast<std::uint8_t *>(data), size, "rb"));
    if (!in) return 0;
    tessel::DibPtr dib = tessel::readJpegStream(in.get());
    return 0;
}
