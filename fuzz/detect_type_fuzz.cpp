// Image type detection on arbitrary bytes: signature tests, the JPEG marker walk, the GIF
// trailer and the PIC and MAG scans, on a stream of exactly that length.
#include <cstdint>
#include <cstdio>

#include "codecs/detect.h"
#include "codecs/file_owner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    tessel::StdioFile in(fmemopen(const_cast<std::uint8_t *>(data), size, "rb"));
    if (!in) return 0;
    std::uint32_t subtype = 0;
    tessel::detectImageStream(in.get(), &subtype);
    return 0;
}
