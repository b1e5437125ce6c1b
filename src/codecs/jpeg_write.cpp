// JPEG writer: a JFIF file from 24-bit pixels (other depths through a converted copy), every
// component at full resolution, the density carried over in dots per inch.
#include <algorithm>

#include "codecs/codec_source.h"
#include "codecs/jpeg.h"
#include "codecs/jpeg_error.h"
#include "codecs/replace_file.h"
#include "core/error.h"

namespace tessel {
namespace {

// Everything the encode owns lives here, in the caller's frame, so a jump from libjpeg back to
// encodeJpeg skips no destructor.
struct JpegWriter {
    jpeg_compress_struct cinfo{};
    JpegErrorManager errors{};
    std::FILE *file = nullptr;
    const DibHandle *source = nullptr;
    int quality = 100, progressive = 0;
    ~JpegWriter() { jpeg_destroy_compress(&cinfo); } // safe on a never-created object
};

// Dots per inch from pixels per metre when both are given; JFIF holds 16-bit densities, so
// values are kept within 1..65535 instead of wrapping.
void writeDensity(jpeg_compress_struct *cinfo, const BitmapInfoHeader &h) {
    if (h.biXPelsPerMeter == 0 || h.biYPelsPerMeter == 0) return;
    auto dpi = [](std::int32_t ppm) {
        return UINT16(std::clamp<std::int64_t>((std::int64_t(ppm) * 254 + 5000) / 10000, 1, 65535));
    };
    cinfo->density_unit = 1;
    cinfo->X_density = dpi(h.biXPelsPerMeter);
    cinfo->Y_density = dpi(h.biYPelsPerMeter);
}

void configure(JpegWriter *w) {
    const BitmapInfoHeader &h = dibHeader(w->source);
    jpeg_compress_struct &cinfo = w->cinfo;
    cinfo.image_width = JDIMENSION(h.biWidth);
    cinfo.image_height = JDIMENSION(h.biHeight);
    cinfo.input_components = 3;
    // libjpeg reads the DIB's blue, green, red order itself: the same colour conversion as
    // from R, G, B samples, without a swapped copy of every row.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
    writeDensity(&cinfo, h);
    jpeg_set_quality(&cinfo, w->quality, TRUE);
    if (w->progressive) jpeg_simple_progression(&cinfo);
}

// DIB rows bottom-up, handed to libjpeg as they are.
void writeRows(JpegWriter *w) {
    jpeg_compress_struct &cinfo = w->cinfo;
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t *row = dibRow(w->source, std::int32_t(cinfo.image_height - 1 - cinfo.next_scanline));
        JSAMPROW line[1] = {const_cast<JSAMPROW>(row)}; // libjpeg only reads input rows
        jpeg_write_scanlines(&cinfo, line, 1);
    }
}

// The libjpeg calls, with the jump buffer armed. Keeps no owners in its own frame.
bool encodeJpeg(JpegWriter *w) {
    if (setjmp(w->errors.jump)) return false;
    w->cinfo.err = installJpegErrors(&w->errors);
    jpeg_create_compress(&w->cinfo);
    w->cinfo.mem->max_memory_to_use = JpegMemoryLimit;
    jpeg_stdio_dest(&w->cinfo, w->file);
    configure(w);
    jpeg_start_compress(&w->cinfo, TRUE);
    writeRows(w);
    jpeg_finish_compress(&w->cinfo);
    return true;
}

} // namespace

bool writeJpeg(const char *fileName, const DibHandle *dib, int quality, int progressive) {
    if (!fileName) return fail(ErrNoFileName);
    if (!dib) return fail(ErrNoImage);
    CodecSource source;
    if (!sourceAs24Bit(dib, &source)) return false;
    ReplacedFile out;
    if (!openReplacement(fileName, &out)) return false;
    JpegWriter writer;
    writer.file = out.file.get();
    writer.source = source.dib;
    writer.quality = quality;
    writer.progressive = progressive;
    if (!encodeJpeg(&writer)) return fail(ErrJpeg);
    return finishReplacement(&out);
}

} // namespace tessel
