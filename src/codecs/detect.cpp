// Image type detection: a 128-byte window from the start of the file (zero beyond its end),
// signature tests in a fixed order, and for some formats a short walk through the file.
// The first signature that matches decides; when its further checks fail the file is unknown.
#include <cstring>

#include "codecs/detect.h"
#include "codecs/file_owner.h"
#include "core/error.h"

namespace tessel {
namespace {

constexpr std::size_t WindowBytes = 128;
using Window = std::uint8_t[WindowBytes];

bool readExactly(std::FILE *f, void *out, std::size_t n) { return std::fread(out, 1, n, f) == n; }

std::uint32_t le32(const std::uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t le16(const std::uint8_t *p) { return std::uint16_t(p[0] | p[1] << 8); }

bool startsWith(const Window w, const char *text, std::size_t n) { return std::memcmp(w, text, n) == 0; }

ImageType checkBmp(std::FILE *f, std::uint32_t *subtype) {
    std::uint8_t size[4], rest[36];
    if (std::fseek(f, 14, SEEK_SET) != 0 || !readExactly(f, size, 4)) return ImageUnknown;
    std::int64_t width, height;
    std::uint16_t bitCount;
    std::uint32_t compression = 0;
    const bool core = le32(size) == 12;
    if (le32(size) == 40) {
        if (!readExactly(f, rest, 36)) return ImageUnknown;
        width = std::int32_t(le32(rest));
        height = std::int32_t(le32(rest + 4));
        bitCount = le16(rest + 10);
        compression = le32(rest + 12);
    } else if (core) {
        if (!readExactly(f, rest, 8)) return ImageUnknown;
        width = le16(rest);
        height = le16(rest + 2);
        bitCount = le16(rest + 6);
    } else {
        return ImageUnknown;
    }
    const bool depthOk = isDibBitCount(bitCount);
    if (width == 0 || height == 0 || !depthOk || compression > 3) return ImageUnknown;
    *subtype = compression | (core ? 0x80000000u : 0);
    return ImageBmp;
}

// Length of the segment whose two length bytes are next, minus the bytes already read of it;
// -1 at the end of the file or for a length too short to hold what was read (which would
// otherwise seek backwards and could loop forever).
long segmentRest(const std::uint8_t lengthBytes[2], long alreadyRead) {
    const long length = lengthBytes[0] << 8 | lengthBytes[1];
    return length < alreadyRead ? -1 : length - alreadyRead;
}

// What one marker says: a decision, or the bytes to skip to the next marker (-1 = stop, 0).
long jpegMarker(std::FILE *f, int marker, ImageType *decided, std::uint32_t *subtype) {
    std::uint8_t b[7];
    if (marker == 0xDA) {
        *decided = ImageJpeg;
        return -1;
    }
    if (marker == 0xD9) return -1;
    if (marker == 0xE0 || marker == 0xE1) {
        if (!readExactly(f, b, 7)) return -1;
        if (marker == 0xE0 && std::memcmp(b, "\x00\x10JFIF\x00", 7) == 0) *decided = ImageJpeg;
        if (marker == 0xE1 && std::memcmp(b + 2, "Exif\x00", 5) == 0) {
            *decided = ImageJpeg;
            *subtype = 1;
        }
        return *decided == ImageJpeg ? -1 : segmentRest(b, 7);
    }
    if (!readExactly(f, b, 2)) return -1;
    return segmentRest(b, 2);
}

// Walks the segments from offset 2, reading only their headers and seeking over their bodies.
// Every step moves forward by at least four bytes, so the walk ends with the file.
ImageType checkJpeg(std::FILE *f, std::uint32_t *subtype) {
    if (std::fseek(f, 2, SEEK_SET) != 0) return ImageUnknown;
    int c = std::getc(f);
    for (;;) {
        if (c != 0xFF) return ImageUnknown;
        const int marker = std::getc(f);
        if (marker == EOF) return ImageUnknown;
        ImageType decided = ImageUnknown;
        const long skip = jpegMarker(f, marker, &decided, subtype);
        if (skip < 0) return decided;
        if (skip > 0 && std::fseek(f, skip, SEEK_CUR) != 0) return ImageUnknown;
        c = std::getc(f);
    }
}

ImageType checkGif(std::FILE *f, const Window w, std::uint32_t *subtype) {
    std::uint8_t tail[2];
    if (std::fseek(f, -2, SEEK_END) != 0 || !readExactly(f, tail, 2)) return ImageUnknown;
    if (tail[0] != 0x00 || tail[1] != 0x3B) return ImageUnknown;
    *subtype = w[4] == '7' ? 87 : 89;
    return ImageGif;
}

// Reads until (and including) the first byte equal to value; false at the end of the file.
bool skipPast(std::FILE *f, int value) {
    for (int c; (c = std::getc(f)) != EOF;)
        if (c == value) return true;
    return false;
}

ImageType checkPic(std::FILE *f) {
    if (std::fseek(f, 3, SEEK_SET) != 0 || !skipPast(f, 0x1A) || !skipPast(f, 0x00)) return ImageUnknown;
    return std::getc(f) == 0x00 ? ImagePic : ImageUnknown;
}

ImageType checkMag(std::FILE *f, const Window w, std::uint32_t *subtype) {
    if (startsWith(w, "MAKI02  ", 8)) {
        if (std::fseek(f, 8, SEEK_SET) != 0 || !skipPast(f, 0x1A)) return ImageUnknown;
        return std::getc(f) == 0x00 ? ImageMag : ImageUnknown;
    }
    if (w[31] != 0x1A) return ImageUnknown;
    *subtype = w[6] == 'A' ? 1 : 2;
    return ImageMag;
}

bool isPcx(const Window w) {
    if (w[0] != 0x0A || w[63] != 0x00) return false;
    for (std::size_t i = 74; i <= 126; ++i)
        if (w[i] != 0) return false;
    return true;
}

ImageType classify(std::FILE *f, const Window w, std::uint32_t *subtype) {
    if (startsWith(w, "BM", 2) && le32(w + 6) == 0) return checkBmp(f, subtype);
    if (startsWith(w, "\xFF\xD8\xFF", 3)) return checkJpeg(f, subtype);
    if (startsWith(w, "\x89PNG\r\n\x1A\n", 8)) return ImagePng;
    if (startsWith(w, "GIF87a", 6) || startsWith(w, "GIF89a", 6)) return checkGif(f, w, subtype);
    if (startsWith(w, "II\x2A\x00", 4) || startsWith(w, "MM\x00\x2A", 4)) return ImageTiff;
    if (startsWith(w, "PIC", 3)) return checkPic(f);
    if (startsWith(w, "MAKI02  ", 8) || startsWith(w, "MAKI01A ", 8) || startsWith(w, "MAKI01B ", 8))
        return checkMag(f, w, subtype);
    if (isPcx(w)) return ImagePcx;
    return ImageUnknown;
}

} // namespace

ImageType detectImageType(const char *fileName, std::uint32_t *subtype) {
    std::uint32_t ignored = 0;
    if (!subtype) subtype = &ignored;
    *subtype = 0;
    if (!fileName) return fail(ErrNoFileName, ImageDetectFailed);
    StdioFile file = openFile(fileName, "rb");
    if (!file) return fail(ErrFileOpen, ImageDetectFailed);
    return detectImageStream(file.get(), subtype);
}

ImageType detectImageStream(std::FILE *file, std::uint32_t *subtype) {
    *subtype = 0;
    Window window = {};
    std::fread(window, 1, WindowBytes, file);
    if (std::ferror(file)) return fail(ErrFileRead, ImageDetectFailed);
    return classify(file, window, subtype);
}

} // namespace tessel
