// An independent decoder for tests: Pillow, through Debian's python3, reads an image file and
// hands back its pixels in the mode asked for ("RGB": three bytes per pixel, top row first;
// "P"/"L": one byte per pixel). Empty pixels when Pillow is missing or cannot read the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testhost {

struct PillowImage {
    std::int32_t width = 0, height = 0;
    std::string mode; // the file's own mode as Pillow reports it
    std::vector<std::uint8_t> pixels;
};

inline bool pillowAvailable() { return std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0; }

inline PillowImage pillowDecode(const std::string &path, const std::string &mode) {
    PillowImage img;
    std::string command = "/usr/bin/python3 -c 'import sys\n"
                          "from PIL import Image\n"
                          "im = Image.open(sys.argv[1]); im.load(); m = im.mode\n"
                          "if sys.argv[2] != \"asis\": im = im.convert(sys.argv[2])\n"
                          "sys.stdout.write(\"%d %d %s\\n\" % (im.size[0], im.size[1], m)); sys.stdout.flush()\n"
                          "sys.stdout.buffer.write(im.tobytes())' '" +
                          path + "' " + mode + " 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    if (!p) return img;
    char modeText[32] = {};
    if (std::fscanf(p, "%d %d %31s", &img.width, &img.height, modeText) == 3 && std::fgetc(p) == '\n') {
        img.mode = modeText;
        std::uint8_t chunk[65536];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) img.pixels.insert(img.pixels.end(), chunk, chunk + n);
    }
    pclose(p);
    return img;
}

// Writes a packed DIB (header part + pixels) as a BMP file.
inline bool writeBmpFile(const std::string &path, const std::vector<std::uint8_t> &block, std::uint32_t headerBytes) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::uint32_t fileSize = 14 + std::uint32_t(block.size()), offset = 14 + headerBytes, zero = 0;
    bool ok = std::fwrite("BM", 1, 2, f) == 2 && std::fwrite(&fileSize, 4, 1, f) == 1 &&
              std::fwrite(&zero, 4, 1, f) == 1 && std::fwrite(&offset, 4, 1, f) == 1 &&
              std::fwrite(block.data(), 1, block.size(), f) == block.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace testhost
