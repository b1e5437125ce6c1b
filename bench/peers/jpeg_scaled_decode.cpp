// The JPEG decoder's own limit for the thumbnail job (bench/thumbnail_job.py): libjpeg-turbo
// alone decodes each file at a given DCT scale n/8 into one reused row, in one process,
// with its default settings otherwise, and keeps nothing.
//   jpeg-scaled-decode N:FILE [N:FILE ...]      (N = 1..8, the scale's numerator)
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {

struct Failure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void leave(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Failure *>(cinfo->err)->jump, 1); }

// row is the caller's, so nothing the jump returns past lives in this frame.
bool decode(const char *file, unsigned n, std::vector<JSAMPLE> &row) {
    std::FILE *in = std::fopen(file, "rb");
    if (!in) return false;
    jpeg_decompress_struct cinfo{};
    Failure failure{};
    cinfo.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = leave;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::fclose(in);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = n;
    cinfo.scale_denom = 8;
    jpeg_start_decompress(&cinfo);
    row.resize(std::size_t(cinfo.output_width) * cinfo.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<JSAMPLE> row;
    for (int i = 1; i < argc; ++i) {
        char *colon = std::strchr(argv[i], ':');
        unsigned n = colon ? unsigned(std::atoi(argv[i])) : 0;
        if (n < 1 || n > 8 || !decode(colon + 1, n, row)) {
            std::fprintf(stderr, "jpeg-scaled-decode: cannot decode %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}
