// Small PNG files written with libpng directly (not through the library under test).
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace codectest {

// Describes one fixture for writeFixture: the defaults give a 1 x 1 8-bit grey non-interlaced
// image, and each optional chunk is written only when its field is set.
struct PngSpec {
    std::uint32_t width = 1, height = 1;
    int depth = 8, colourType = PNG_COLOR_TYPE_GRAY;
    // There must be height rows, each the packed byte length for width and depth, since they go
    // straight to png_write_image.
    std::vector<std::vector<std::uint8_t>> rows; // packed rows, top first
    std::vector<png_color> palette;
    int gammaFixed = 0; // gAMA when non-zero
    int physUnit = -1;  // pHYs when >= 0
    std::uint32_t physX = 0, physY = 0;
    int interlace = PNG_INTERLACE_NONE;
    // One alpha byte per palette entry, written as tRNS for a palette image.
    std::vector<std::uint8_t> trns; // palette alpha
    bool hasTrnsColour = false, hasBackground = false;
    png_color_16 trnsColour{}, background{}; // tRNS of a grey or RGB image, bKGD
};

// Writes the spec with libpng and returns false when the file cannot be opened or libpng reports
// an error.
inline bool writeFixture(const std::string &path, const PngSpec &s) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng errors jump back here; the structs are destroyed and the file closed before reporting
    // failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    // Compression and filter methods 0 are the only ones the PNG standard defines.
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType, s.interlace, 0, 0);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), int(s.trns.size()), nullptr);
    // A grey or RGB image's tRNS is one colour and no alpha bytes.
    if (s.hasTrnsColour) png_set_tRNS(png, info, nullptr, 1, &s.trnsColour);
    if (s.hasBackground) png_set_bKGD(png, info, &s.background);
    if (s.gammaFixed) png_set_gAMA_fixed(png, info, s.gammaFixed);
    if (s.physUnit >= 0) png_set_pHYs(png, info, s.physX, s.physY, s.physUnit);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const auto &r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

} // namespace codectest
