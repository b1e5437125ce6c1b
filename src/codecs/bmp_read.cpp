// Reading Windows BMP files into DIBs (one packed block, 40-byte header, bottom-up rows; RLE
// files keep their stream).
//
// Info headers read: the 40-byte BITMAPINFOHEADER (bit-field masks in the 12 bytes after it)
// and the 12-byte core header (16-bit sizes, 3-byte colour entries). Every other header size is
// refused, as detection refuses it, so the load-any-format entry and this reader take the same
// files. The bit count is kept as the file gives it (0 reads as 24): workers say for themselves
// what they do with a count they do not handle.
//
// Tolerances, each on purpose:
// - the pixels start at bfOffBits whenever it lies between the start of the colour table and
//   the end of the file: a gap before the pixels is skipped, and colour entries bfOffBits cuts
//   off stay black. Any other bfOffBits is ignored and the pixels follow the colour table;
// - a file that ends inside its colour table or uncompressed pixels loads, the missing colour
//   entries black and the missing pixel bytes zero (only a file ending inside its headers fails);
// - an RLE stream is never taken longer than the bytes the file holds after its start;
// - planes, resolution, reserved fields and bfSize (but as the RLE length of last resort) are
//   not examined.
//
// Sizes are checked before anything is allocated: more than 256 colour entries where the file
// cannot hold them, or a picture whose row or byte size the stride helper refuses, is
// ErrBmpSize; a picture beyond MaxDibBytes is ErrOutOfMemory when it is genuine (the file holds
// its bytes, or it is RLE), else ErrBmpSize.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "codecs/bmp.h"
#include "codecs/bmp_stream.h"
#include "codecs/file_owner.h"
#include "core/error.h"

namespace tessel {
namespace {

constexpr std::uint32_t FileHeaderBytes = 14;
constexpr std::uint32_t CoreHeaderBytes = 12;
constexpr std::uint32_t InfoHeaderBytes = 40;
constexpr std::uint32_t MaskBytes = 12;

// What the headers say about the picture and where its parts lie in the file.
struct BmpLayout {
    std::uint64_t fileLength;
    std::uint32_t bfSize, bfOffBits;
    std::uint32_t infoBytes; // size of the info header in the file
    BitmapInfoHeader h;      // as it goes into the DIB: biSize 40, positive height
    std::uint32_t masks[3];  // red, green, blue for BI_BITFIELDS
    bool topDown;
    std::uint32_t entryBytes; // 3 after a core header, else 4
    std::uint64_t tableStart, tableBytes, pixelStart;
    std::uint32_t headerBytes, imageBytes;
};

std::uint16_t le16(const std::uint8_t *p) { return std::uint16_t(p[0] | p[1] << 8); }
std::uint32_t le32(const std::uint8_t *p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Headers must be whole: a file that ends inside them is a read error.
bool readExact(std::FILE *file, void *to, std::size_t n) {
    return std::fread(to, 1, n, file) == n || fail(ErrFileRead);
}

bool readFileHeader(std::FILE *file, BmpLayout &b) {
    std::uint8_t bytes[FileHeaderBytes + 4];
    std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    if (std::ferror(file)) return fail(ErrFileRead);
    if (got < 2 || bytes[0] != 'B' || bytes[1] != 'M') return fail(ErrNotBmp);
    if (got < sizeof bytes) return fail(ErrFileRead);
    b.bfSize = le32(bytes + 2);
    b.bfOffBits = le32(bytes + 10);
    b.infoBytes = le32(bytes + 14);
    return true;
}

// The 12-byte core header: 16-bit unsigned width and height, planes, bit count.
bool readCoreHeader(std::FILE *file, BmpLayout &b) {
    std::uint8_t bytes[8];
    if (!readExact(file, bytes, sizeof bytes)) return false;
    b.h = BitmapInfoHeader{40, le16(bytes), le16(bytes + 2), le16(bytes + 4), le16(bytes + 6), 0, 0, 0, 0, 0, 0};
    b.entryBytes = 3;
    return true;
}

bool readInfoHeader(std::FILE *file, BmpLayout &b) {
    if (b.infoBytes == CoreHeaderBytes) return readCoreHeader(file, b);
    if (b.infoBytes != InfoHeaderBytes) return fail(ErrBmpHeader);
    std::uint8_t bytes[InfoHeaderBytes];
    if (!readExact(file, bytes + 4, InfoHeaderBytes - 4)) return false;
    std::memcpy(bytes, &b.infoBytes, 4);
    std::memcpy(&b.h, bytes, sizeof b.h);
    b.entryBytes = 4;
    return true;
}

bool normaliseHeader(BmpLayout &b) {
    BitmapInfoHeader &h = b.h;
    h.biSize = 40;
    if (h.biBitCount == 0) h.biBitCount = 24;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return fail(ErrBmpSize);
    b.topDown = h.biHeight < 0;
    if (b.topDown) h.biHeight = -h.biHeight;
    return true;
}

bool checkCompression(const BmpLayout &b) {
    if (isRle(b.h)) return !b.topDown || fail(ErrBmpTopDownRle);
    return b.h.biCompression == BiRgb || b.h.biCompression == BiBitfields || fail(ErrBmpCompression);
}

bool readHeaders(std::FILE *file, BmpLayout &b) {
    if (!readFileHeader(file, b) || !readInfoHeader(file, b) || !normaliseHeader(b) || !checkCompression(b))
        return false;
    return !hasMasks(b.h) || readExact(file, b.masks, MaskBytes);
}

// Bytes the file holds from offset on.
std::uint64_t bytesAfter(const BmpLayout &b, std::uint64_t offset) {
    return offset < b.fileLength ? b.fileLength - offset : 0;
}

// Where the colour table and the pixels lie. A colour count beyond 256 entries must be one the
// file can hold (so an absurd biClrUsed is refused before allocating); a table of up to 256 that
// the file or bfOffBits cuts short keeps its missing entries black.
bool placeData(BmpLayout &b) {
    b.tableStart = FileHeaderBytes + b.infoBytes + (hasMasks(b.h) ? MaskBytes : 0);
    std::uint32_t entries = paletteEntries(b.h);
    b.tableBytes = std::uint64_t(entries) * b.entryBytes;
    if (entries > 256 && b.tableBytes > bytesAfter(b, b.tableStart)) return fail(ErrBmpSize);
    bool offsetUsable = b.bfOffBits >= b.tableStart && b.bfOffBits <= b.fileLength;
    b.pixelStart = offsetUsable ? b.bfOffBits : b.tableStart + b.tableBytes;
    return true;
}

// Bytes of the uncompressed picture, or 0 when no BMP could describe that many.
std::uint64_t pictureBytes(const BitmapInfoHeader &h) {
    std::uint64_t stride = dibStride(h.biWidth, h.biBitCount);
    if (stride == 0 || stride > UINT32_MAX / std::uint64_t(h.biHeight)) return 0;
    return stride * std::uint64_t(h.biHeight);
}

// The stream length: biSizeImage, else what bfSize leaves after the pixel start; never more
// than the file holds.
bool rleStreamBytes(const BmpLayout &b, std::uint64_t available, std::uint64_t *bytes) {
    std::uint64_t stream = b.h.biSizeImage;
    if (stream == 0 && b.bfSize > b.pixelStart) stream = b.bfSize - b.pixelStart;
    *bytes = std::min(stream, available);
    return *bytes > 0 || fail(ErrBmpRleSize);
}

bool sizeDib(BmpLayout &b) {
    std::uint64_t header = headerPartBytes(b.h);
    std::uint64_t picture = pictureBytes(b.h);
    if (picture == 0) return fail(ErrBmpSize);
    std::uint64_t available = bytesAfter(b, b.pixelStart);
    std::uint64_t image = picture;
    if (isRle(b.h) && !rleStreamBytes(b, available, &image)) return false;
    if (header + picture > MaxDibBytes) return fail(isRle(b.h) || picture <= available ? ErrOutOfMemory : ErrBmpSize);
    b.headerBytes = std::uint32_t(header);
    b.imageBytes = std::uint32_t(image);
    return true;
}

// Whether the file may end before the pixels do (or its length is unknown).
bool mayEndEarly(const BmpLayout &b) {
    return b.fileLength == UnknownLength || bytesAfter(b, b.pixelStart) < b.imageBytes;
}

// Colour entries the file lacks read as black. When the file may end early the block starts
// zeroed, so missing pixels are zero and a tiny file claiming a large picture costs no memory it
// does not fill; otherwise the file covers every pixel byte and nothing is cleared twice.
DibPtr allocateDib(const BmpLayout &b) {
    DibPtr dib = mayEndEarly(b) ? allocZeroedDib(b.headerBytes, b.imageBytes) : allocDib(b.headerBytes, b.imageBytes);
    if (!dib) return nullptr;
    std::memcpy(dib->block, &b.h, sizeof b.h);
    std::memset(dib->block + sizeof b.h, 0, b.headerBytes - sizeof b.h);
    if (hasMasks(b.h)) std::memcpy(dib->block + 40, b.masks, MaskBytes);
    return dib;
}

// Core-header entries (blue, green, red) widened in place to RGBQUADs, last first so that no
// entry is overwritten before it is read.
void widenTriples(std::uint8_t *table, std::size_t entries) {
    for (std::size_t i = entries; i-- > 0;) {
        std::uint8_t blue = table[3 * i], green = table[3 * i + 1], red = table[3 * i + 2];
        table[4 * i] = blue;
        table[4 * i + 1] = green;
        table[4 * i + 2] = red;
        table[4 * i + 3] = 0;
    }
}

// Reads the colour table into the block (entries past bfOffBits stay black); *taken tells
// how many bytes it took from the file.
bool readColourTable(std::FILE *file, const BmpLayout &b, DibHandle *dib, std::uint64_t *taken) {
    auto *table = reinterpret_cast<std::uint8_t *>(dibPalette(dib));
    std::uint64_t want = std::min({b.tableBytes, b.pixelStart - b.tableStart, bytesAfter(b, b.tableStart)});
    want -= want % b.entryBytes;
    *taken = want;
    if (want > 0 && !readExact(file, table, std::size_t(want))) return false;
    if (b.entryBytes == 3) widenTriples(table, std::size_t(want / 3));
    return true;
}

bool skipForward(std::FILE *file, std::uint64_t bytes) {
    if (bytes == 0) return true;
    return (bytes <= std::uint64_t(INT64_MAX) && fseeko(file, off_t(bytes), SEEK_CUR) == 0) || fail(ErrFileSeek);
}

// Top-down rows: the file's first row becomes the last row in memory. Returns the bytes read.
std::size_t readTopDownRows(std::FILE *file, DibHandle *dib) {
    std::uint32_t stride = dibStride(dib);
    std::int32_t height = dibHeader(dib).biHeight;
    std::size_t total = 0;
    for (std::int32_t row = 0; row < height; ++row) {
        std::size_t got = std::fread(dibRow(dib, height - 1 - row), 1, stride, file);
        total += got;
        if (got < stride) break;
    }
    return total;
}

// A file that ends early leaves the rest of the zeroed pixels alone. One that was long enough
// when the read began and then ended early changed under us: a read error, like a real one.
bool readPixels(std::FILE *file, const BmpLayout &b, DibHandle *dib) {
    std::size_t got = b.topDown ? readTopDownRows(file, dib) : std::fread(dib->bits, 1, dib->imageBytes, file);
    return !(std::ferror(file) || (got < dib->imageBytes && !mayEndEarly(b))) || fail(ErrFileRead);
}

std::uint64_t streamLength(std::FILE *file) {
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return UnknownLength;
    return std::uint64_t(st.st_size);
}

} // namespace

DibPtr readBmpStream(std::FILE *file, std::uint64_t fileLength) {
    BmpLayout b{};
    b.fileLength = fileLength;
    if (!readHeaders(file, b) || !placeData(b) || !sizeDib(b)) return nullptr;
    DibPtr dib = allocateDib(b);
    std::uint64_t taken = 0;
    if (!dib || !readColourTable(file, b, dib.get(), &taken)) return nullptr;
    if (bytesAfter(b, b.pixelStart) == 0) return dib; // the file ends before its pixels: all zero
    if (!skipForward(file, b.pixelStart - b.tableStart - taken) || !readPixels(file, b, dib.get())) return nullptr;
    return dib;
}

DibPtr readBmp(const char *fileName) {
    StdioFile file = openNamedFile(fileName, "rb");
    if (!file) return nullptr;
    return readBmpStream(file.get(), streamLength(file.get()));
}

} // namespace tessel
