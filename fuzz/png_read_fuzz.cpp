// The PNG readers on arbitrary bytes, read from memory exactly as from a file of that length:
// the image reader, the alpha reader and the information query (with request bits from the
// input). A loaded image is also written out again with options taken from the input, so the
// writers see every shape the reader makes. Images beyond the fuzzers' block cap fail as out of
// memory (see block_cap.h).
#include <cstdint>
#include <cstdio>

#include "block_cap.h"
#include "codecs/file_owner.h"
#include "codecs/png.h"
#include "hostapi/script_records.h"

namespace {

tessel::StdioFile memoryFile(const std::uint8_t *data, std::size_t size) {
    return tessel::StdioFile(fmemopen(const_cast<std::uint8_t *>(data), size, "rb"));
}

std::uint32_t wordAt(const std::uint8_t *data, std::size_t size, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && at + i < size; ++i) v |= std::uint32_t(data[at + i]) << (8 * i);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzzcap::capBlocks();
    if (size == 0) return 0;
    if (tessel::StdioFile in = memoryFile(data, size)) {
        tessel::DibPtr dib = tessel::readPngStream(in.get());
        if (dib) {
            const std::int32_t options[tessel::PngInfoElements] = {std::int32_t(wordAt(data, size, size / 2) & 0x301FF),
                                                                   0,
                                                                   0,
                                                                   45455,
                                                                   std::int32_t(wordAt(data, size, size / 3)),
                                                                   std::int32_t(wordAt(data, size, size / 4))};
            char comment[] = "a\r\nb";
            tessel::writePngEx("/dev/null", dib.get(), tessel::pngInfoFromInts(options), comment);
        }
    }
    if (tessel::StdioFile in = memoryFile(data, size)) tessel::readPngAlphaStream(in.get());
    if (tessel::StdioFile in = memoryFile(data, size)) {
        tessel::PngInfo info;
        const auto request =
            tessel::pngRequestFromInt(std::int32_t(wordAt(data, size, size - 1 < 8 ? 0 : size - 4) & 0x3001E));
        std::uint8_t header[40 + 256 * 4];
        tessel::readPngInfoStream(in.get(), request, &info, header, sizeof header);
    }
    return 0;
}
