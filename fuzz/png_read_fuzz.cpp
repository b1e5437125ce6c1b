// The PNG reader on arbitrary bytes, read from memory exactly as from a file of that length.
// A loaded image is also written out again, so the writer sees every shape the reader makes.
#include <cstdint>
#include <cstdio>

#include "codecs/file_owner.h"
#include "codecs/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    tessel::StdioFile in(fmemopen(const_cast<std::uint8_t *>(data), size, "rb"));
    if (!in) return 0;
    tessel::DibPtr dib = tessel::readPngStream(in.get());
    if (dib) tessel::writePng("/dev/null", dib.get(), size & 1);
    return 0;
}
