// The JPEG and PNG files the codec benchmarks decode, and the pictures they encode, made from
// the 4000 x 3000 bench photo (bench_images.h). The first codec benchmark of a run writes them
// with this library into the bench picture folder, where bench/peers/jpeg_png_pillow.py reads
// the same files for Pillow:
//   photo.jpg     the photo at quality 90, baseline, no subsampling
//   photo.png     the photo as 8-bit RGB
//   photo-p8.png  the photo reduced to 256 colours (median cut, no diffusion), 8-bit palette
// Both sides encode the pixels decoded from photo.png and photo-p8.png.
#pragma once

#include <filesystem>
#include <string>

#include "bench_images.h"
#include "codecs/jpeg.h"
#include "codecs/png.h"
#include "convert/dither.h"
#include "convert/to8bit.h"

namespace codecfiles {

inline std::string path(const char *name) { return benchimages::folder() + "/" + name; }

inline bool writeFiles() {
    const tessel::DibHandle *photo = benchimages::picture("photo");
    if (!photo) return false;
    std::filesystem::create_directories(benchimages::folder());
    tessel::DibPtr reduced = tessel::copyDib(photo);
    return reduced && tessel::convertTo8Bit(reduced.get(), {}, tessel::NoDither) &&
           tessel::writeJpeg(path("photo.jpg").c_str(), photo, 90, 0) &&
           tessel::writePng(path("photo.png").c_str(), photo, 0) &&
           tessel::writePng(path("photo-p8.png").c_str(), reduced.get(), 0);
}

// The file's path once all three files are written; empty when they could not be.
inline std::string file(const char *name) {
    static const bool written = writeFiles();
    return written ? path(name) : std::string();
}

// The PNG file of that depth (24 or 8 bits).
inline std::string pngFile(std::int64_t bits) { return file(bits == 8 ? "photo-p8.png" : "photo.png"); }

// The picture decoded from the PNG file of that depth, kept for the run.
inline const tessel::DibHandle *picture(std::int64_t bits) {
    static tessel::DibPtr colour, palette;
    tessel::DibPtr &slot = bits == 8 ? palette : colour;
    if (!slot) slot = tessel::readPng(pngFile(bits).c_str());
    return slot.get();
}

inline std::string outputPath(const char *name) { return (std::filesystem::temp_directory_path() / name).string(); }

} // namespace codecfiles
