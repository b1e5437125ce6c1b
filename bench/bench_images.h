// Pictures for the conversion benchmarks: the BMP files bench/peer_images.py writes
// (TESSEL_BENCH_IMAGES, default /tmp/tessel-bench-images), or a synthetic stand-in.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/dib.h"

namespace benchimages {

inline std::string folder() {
    const char *env = std::getenv("TESSEL_BENCH_IMAGES");
    return env && *env ? env : "/tmp/tessel-bench-images";
}

// A 24-bit BMP file as an image; null when the file is missing or not a plain 24-bit BMP.
inline tessel::DibPtr readBmp24(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
    std::uint32_t offBits;
    std::memcpy(&offBits, &bytes[10], 4);
    tessel::BitmapInfoHeader h;
    std::memcpy(&h, &bytes[14], 40);
    std::uint32_t size = 0;
    if (h.biBitCount != 24 || h.biCompression != 0 ||
        !tessel::dibImageBytes(h.biWidth, std::abs(h.biHeight), 24, &size) ||
        bytes.size() < std::size_t(offBits) + size)
        return nullptr;
    h.biClrUsed = 0;
    return tessel::createDib(&h, &bytes[offBits], 40, size);
}

// A photo-like stand-in: smooth colour fields with noise.
inline tessel::DibPtr synthetic(int w, int h) {
    tessel::BitmapInfoHeader info{40, w, h, 1, 24, 0, 0, 0, 0, 0, 0};
    tessel::DibPtr dib = tessel::createDib(&info, nullptr);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 2.0);
    for (int y = 0; y < h; ++y) {
        std::uint8_t *row = tessel::dibRow(dib.get(), y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                double v = 128 + 100 * std::sin(x * (0.002 + 0.001 * c) + y * 0.003 * (c + 1)) + noise(rng);
                row[3 * x + c] = std::uint8_t(std::lround(std::fmin(255, std::fmax(0, v))));
            }
    }
    return dib;
}

// The named picture (photo, photo-1165, gradient, screen); the photo falls back to the stand-in.
inline const tessel::DibHandle *picture(const std::string &name) {
    static std::vector<std::pair<std::string, tessel::DibPtr>> cache;
    for (auto &[n, dib] : cache)
        if (n == name) return dib.get();
    tessel::DibPtr dib = readBmp24(folder() + "/" + name + ".bmp");
    if (!dib && name == "photo") dib = synthetic(4000, 3000);
    cache.emplace_back(name, std::move(dib));
    return cache.back().second.get();
}

inline std::int64_t pixelCount(const tessel::DibHandle *dib) {
    return std::int64_t(tessel::dibHeader(dib).biWidth) * tessel::dibHeader(dib).biHeight;
}

} // namespace benchimages
