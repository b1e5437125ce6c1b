// A libjpeg source manager reading a stdio stream in 64 KiB blocks. libjpeg's Huffman decoder
// takes its fast path only while a few hundred bytes are buffered ahead, so the standard
// source's 4 KiB blocks send one byte in eight down the slow path; with 64 KiB blocks the
// decode of a photo at 1/8 of its size takes about a tenth less time. It behaves as the
// standard stdio source otherwise: the same errors, and a premature end of the file reads as
// the end of the image, with libjpeg's warning.
#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace tessel {

// Like jpeg_stdio_src: the caller keeps the stream open until the decompressor is destroyed.
void useJpegFileSource(jpeg_decompress_struct *cinfo, std::FILE *file);

} // namespace tessel
