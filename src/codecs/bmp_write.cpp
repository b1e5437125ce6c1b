// Writing DIBs as BMP files: the 14-byte file header, then the packed block exactly as the image
// holds it (40-byte header, masks, colour table, pixels or RLE stream), so that reading the file
// back gives the same block.
#include "codecs/bmp.h"
#include "codecs/bmp_stream.h"
#include "codecs/replace_file.h"
#include "core/error.h"

namespace tessel {
namespace {

void putLe32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

} // namespace

bool writeBmpStream(const DibHandle *dib, std::FILE *file) {
    std::size_t blockBytes = std::size_t(dib->headerBytes) + dib->imageBytes;
    std::uint8_t header[14] = {'B', 'M'};
    putLe32(header + 2, std::uint32_t(sizeof header + blockBytes));
    putLe32(header + 10, std::uint32_t(sizeof header + dib->headerBytes));
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header ||
        std::fwrite(dib->block, 1, blockBytes, file) != blockBytes) {
        return fail(ErrFileWrite);
    }
    return true;
}

bool writeBmp(const DibHandle *dib, const char *fileName) {
    if (!fileName || !*fileName) return fail(ErrNoFileName);
    // Checked before the file is created, so a bad handle leaves no empty file behind.
    if (!dib) return fail(ErrNoImage);
    ReplacedFile out;
    if (!openReplacement(fileName, &out)) return false;
    return writeBmpStream(dib, out.file.get()) && finishReplacement(&out);
}

} // namespace tessel
