/*
 * Fills a libjpeg error manager from the standard one, then makes fatal errors longjmp to the
 * manager's armed buffer and discards messages.
 */
#include "codecs/jpeg_error.h"

namespace tessel {
namespace {

[[noreturn]] void jumpBack(j_common_ptr cinfo) {
    // Casting cinfo->err works because pub is the first member of JpegErrorManager.
    std::longjmp(reinterpret_cast<JpegErrorManager *>(cinfo->err)->jump, 1);
}

void printNothing(j_common_ptr) {}

} // namespace

jpeg_error_mgr *installJpegErrors(JpegErrorManager *manager) {
    jpeg_error_mgr *pub = jpeg_std_error(&manager->pub);
    pub->error_exit = jumpBack;
    pub->output_message = printNothing;
    return pub;
}

} // namespace tessel
