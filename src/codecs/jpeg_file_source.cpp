// A libjpeg source manager with a large buffer; see jpeg_file_source.h.
#include "codecs/jpeg_file_source.h"

#include <jerror.h>

namespace tessel {
namespace {

constexpr std::size_t SourceBlock = 64 * 1024;

struct FileSource {
    jpeg_source_mgr pub; // first, so libjpeg's pointer to it is one to the whole record
    std::FILE *file;
    JOCTET *buffer;
    bool started; // a block was read: an empty file is an error, a short one a warning
};

FileSource *sourceOf(j_decompress_ptr cinfo) { return reinterpret_cast<FileSource *>(cinfo->src); }

void startSource(j_decompress_ptr cinfo) { sourceOf(cinfo)->started = false; }

boolean fillBuffer(j_decompress_ptr cinfo) {
    FileSource *s = sourceOf(cinfo);
    std::size_t n = std::fread(s->buffer, 1, SourceBlock, s->file);
    if (n == 0) {
        if (!s->started) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s->buffer[0] = 0xFF; // an end-of-image marker ends what is there
        s->buffer[1] = JPEG_EOI;
        n = 2;
    }
    s->pub.next_input_byte = s->buffer;
    s->pub.bytes_in_buffer = n;
    s->started = true;
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr *src = cinfo->src;
    if (count <= 0) return;
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        src->fill_input_buffer(cinfo); // never suspends: it always fills
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= std::size_t(count);
}

void endSource(j_decompress_ptr) {}

} // namespace

void useJpegFileSource(jpeg_decompress_struct *cinfo, std::FILE *file) {
    auto pool = reinterpret_cast<j_common_ptr>(cinfo);
    auto *s = static_cast<FileSource *>(cinfo->mem->alloc_small(pool, JPOOL_PERMANENT, sizeof(FileSource)));
    s->buffer = static_cast<JOCTET *>(cinfo->mem->alloc_large(pool, JPOOL_PERMANENT, SourceBlock));
    s->file = file;
    s->started = false;
    s->pub.init_source = startSource;
    s->pub.fill_input_buffer = fillBuffer;
    s->pub.skip_input_data = skipInput;
    s->pub.resync_to_restart = jpeg_resync_to_restart;
    s->pub.term_source = endSource;
    s->pub.bytes_in_buffer = 0;
    s->pub.next_input_byte = nullptr;
    cinfo->src = &s->pub;
}

} // namespace tessel
