// libjpeg's error manager with error_exit replaced by a jump back into the reader or writer.
//
// libjpeg cannot return an error: error_exit must not return. It longjmps to the buffer armed
// by the operation. The frames it skips are libjpeg's own (C, nothing to destroy); the function
// that arms the buffer keeps no owners in its own frame, they live in a record in the caller's
// frame, so nothing with a destructor is ever jumped over.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace tessel {

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Fills the manager from jpeg_std_error and replaces error_exit; warnings stay libjpeg's, but
// nothing is printed (the library writes nothing to the console).
jpeg_error_mgr *installJpegErrors(JpegErrorManager *manager);

// libjpeg's own bookkeeping is allowed at most this much memory; images that would need more
// (huge progressive files) fail cleanly instead of exhausting the machine.
constexpr long JpegMemoryLimit = 1L << 30;

} // namespace tessel
