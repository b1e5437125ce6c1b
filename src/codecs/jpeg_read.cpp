// JPEG reader: libjpeg decodes with its default settings, each scanline becomes one bottom-up
// 24-bit DIB row (grey replicated, CMYK multiplied out, colour delivered by libjpeg as BGR).
#include <cstring>

#include "codecs/file_owner.h"
#include "codecs/jpeg.h"
#include "codecs/jpeg_error.h"
#include "core/error.h"

namespace tessel {
namespace {

// Everything the decode owns lives here, in the caller's frame, so a jump from libjpeg back to
// decodeJpeg skips no destructor; the destructor releases whatever was made.
struct JpegReader {
    jpeg_decompress_struct cinfo{};
    JpegErrorManager errors{};
    std::FILE *file = nullptr;
    DibPtr dib;
    bool outOfMemory = false;
    ~JpegReader() { jpeg_destroy_decompress(&cinfo); } // safe on a never-created object
};

// Pixels per metre from the JFIF density fields.
void readDensity(const jpeg_decompress_struct &cinfo, BitmapInfoHeader *h) {
    if (cinfo.density_unit == 1) {
        h->biXPelsPerMeter = (std::int32_t(cinfo.X_density) * 3937 + 50) / 100;
        h->biYPelsPerMeter = (std::int32_t(cinfo.Y_density) * 3937 + 50) / 100;
    } else if (cinfo.density_unit == 2) {
        h->biXPelsPerMeter = std::int32_t(cinfo.X_density) * 100;
        h->biYPelsPerMeter = std::int32_t(cinfo.Y_density) * 100;
    }
}

// Allocates the 24-bit image once the header is known; refuses sizes beyond the DIB limit
// before libjpeg allocates anything for the image itself.
bool allocateImage(JpegReader *r) {
    std::uint32_t imageBytes = 0;
    if (!dibImageBytes(r->cinfo.image_width, r->cinfo.image_height, 24, &imageBytes)) {
        r->outOfMemory = true;
        return fail(ErrOutOfMemory);
    }
    r->dib = allocDib(40, imageBytes);
    if (!r->dib) {
        r->outOfMemory = true;
        return false;
    }
    BitmapInfoHeader h{
        40, std::int32_t(r->cinfo.image_width), std::int32_t(r->cinfo.image_height), 1, 24, BiRgb, imageBytes, 0, 0, 0,
        0};
    readDensity(r->cinfo, &h);
    std::memcpy(r->dib->block, &h, sizeof h);
    return true;
}

void greyToBgr(const JSAMPLE *in, std::uint8_t *out, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
}

// K - round((255 - s) * K / 255), which is the nearest integer to K * s / 255.
inline std::uint8_t cmykChannel(unsigned s, unsigned k) { return std::uint8_t(k - ((255 - s) * k + 127) / 255); }

void cmykToBgr(const JSAMPLE *in, std::uint8_t *out, JDIMENSION width) {
    for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = cmykChannel(in[2], in[3]);
        out[1] = cmykChannel(in[1], in[3]);
        out[2] = cmykChannel(in[0], in[3]);
    }
}

using RowConverter = void (*)(const JSAMPLE *, std::uint8_t *, JDIMENSION);

// The converter for libjpeg's output colour space, or null for a layout we do not read.
// Colour output needs none: libjpeg delivers it as blue, green, red (see decodeJpeg).
bool converterFor(const jpeg_decompress_struct &cinfo, RowConverter *convert) {
    switch (cinfo.out_color_space) {
    case JCS_GRAYSCALE: *convert = greyToBgr; return cinfo.output_components == 1;
    case JCS_CMYK: *convert = cmykToBgr; return cinfo.output_components == 4;
    case JCS_EXT_BGR: *convert = nullptr; return cinfo.output_components == 3;
    default: return false;
    }
}

// libjpeg's colour conversion writes the same values in either channel order; asking for
// blue, green, red lets it decode straight into the DIB rows, with no sample buffer and no
// swap per pixel.
void decodeColourAsBgr(jpeg_decompress_struct *cinfo) {
    if (cinfo->out_color_space == JCS_RGB) cinfo->out_color_space = JCS_EXT_BGR;
}

std::uint8_t *nextRow(JpegReader *r) {
    return dibRow(r->dib.get(), std::int32_t(r->cinfo.output_height - 1 - r->cinfo.output_scanline));
}

// Scanlines into the DIB rows, through libjpeg's one-row buffer when a conversion is needed.
void readRows(JpegReader *r, RowConverter convert) {
    jpeg_decompress_struct &cinfo = r->cinfo;
    JSAMPARRAY line = nullptr;
    if (convert)
        line = cinfo.mem->alloc_sarray(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                       cinfo.output_width * cinfo.output_components, 1);
    const std::uint32_t stride = dibStride(r->dib.get());
    const std::size_t pixelBytes = std::size_t(cinfo.output_width) * 3;
    while (cinfo.output_scanline < cinfo.output_height) {
        std::uint8_t *row = nextRow(r);
        if (convert) {
            jpeg_read_scanlines(&cinfo, line, 1);
            convert(line[0], row, cinfo.output_width);
        } else {
            JSAMPROW direct[1] = {row};
            jpeg_read_scanlines(&cinfo, direct, 1);
        }
        std::memset(row + pixelBytes, 0, stride - pixelBytes);
    }
}

// The libjpeg calls, with the jump buffer armed. Keeps no owners in its own frame.
bool decodeJpeg(JpegReader *r) {
    if (setjmp(r->errors.jump)) return false;
    r->cinfo.err = installJpegErrors(&r->errors);
    jpeg_create_decompress(&r->cinfo);
    r->cinfo.mem->max_memory_to_use = JpegMemoryLimit;
    jpeg_stdio_src(&r->cinfo, r->file);
    jpeg_read_header(&r->cinfo, TRUE);
    if (!allocateImage(r)) return false;
    decodeColourAsBgr(&r->cinfo);
    jpeg_start_decompress(&r->cinfo);
    RowConverter convert = nullptr;
    if (!converterFor(r->cinfo, &convert) || r->cinfo.output_width != r->cinfo.image_width ||
        r->cinfo.output_height != r->cinfo.image_height)
        return false;
    readRows(r, convert);
    jpeg_finish_decompress(&r->cinfo);
    return true;
}

} // namespace

DibPtr readJpeg(const char *fileName) {
    StdioFile file = openNamedFile(fileName, "rb");
    if (!file) return nullptr;
    return readJpegStream(file.get());
}

DibPtr readJpegStream(std::FILE *file) {
    JpegReader reader;
    reader.file = file;
    if (!decodeJpeg(&reader)) {
        if (!reader.outOfMemory) return fail(ErrJpeg);
        return nullptr;
    }
    return std::move(reader.dib);
}

} // namespace tessel
