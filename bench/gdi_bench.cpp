// Block transfers of the platform layer at screen sizes, in bytes of destination per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessel/platform.h"

namespace {

// A DIB section selected into a memory DC; the destructor selects the original object back before
// deleting the DC and then the bitmap, because GDI does not delete a bitmap still selected into a
// DC.
struct Picture {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ original;
    Picture(int w, int h, int bpp) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, WORD(bpp), BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        auto *p = static_cast<unsigned char *>(bits);
        // Rows are padded to four bytes: at 1024 pixels and 24 bits, (24576 + 31) / 32 * 4 = 3072
        // bytes per row, 2,359,296 for 768 rows.
        std::size_t bytes = (std::size_t(w) * bpp + 31) / 32 * 4 * std::size_t(h);
        for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(i * 7 + i / 4096);
        dc = CreateCompatibleDC(nullptr);
        original = SelectObject(dc, bitmap);
    }
    ~Picture() {
        SelectObject(dc, original);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

void bmBitBlt(benchmark::State &state, int srcBpp, int dstBpp, DWORD rop) {
    Picture src(1024, 768, srcBpp), dst(1024, 768, dstBpp);
    for (auto _ : state) benchmark::DoNotOptimize(BitBlt(dst.dc, 0, 0, 1024, 768, src.dc, 0, 0, rop));
    // Counts destination bytes only: 1024 x 768 x 4 = 3,145,728 per transfer for a 32-bit
    // destination.
    state.SetBytesProcessed(state.iterations() * 1024 * 768 * (dstBpp / 8));
}

void bmStretch(benchmark::State &state, int mode) {
    Picture src(1024, 768, 24), dst(640, 480, 24);
    // The stretch mode belongs to the destination DC, so it governs every StretchBlt into it.
    SetStretchBltMode(dst.dc, mode);
    for (auto _ : state) benchmark::DoNotOptimize(StretchBlt(dst.dc, 0, 0, 640, 480, src.dc, 0, 0, 1024, 768, SRCCOPY));
    // 640 x 480 x 3 = 921,600 destination bytes per stretch.
    state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
}

BENCHMARK_CAPTURE(bmBitBlt, copy_24_to_24_1024x768, 24, 24, SRCCOPY);
BENCHMARK_CAPTURE(bmBitBlt, copy_24_to_32_1024x768, 24, 32, SRCCOPY);
BENCHMARK_CAPTURE(bmBitBlt, srcinvert_24_to_24_1024x768, 24, 24, SRCINVERT);
BENCHMARK_CAPTURE(bmBitBlt, copy_8_to_24_1024x768, 8, 24, SRCCOPY);
BENCHMARK_CAPTURE(bmStretch, coloroncolor_1024x768_to_640x480, COLORONCOLOR);
BENCHMARK_CAPTURE(bmStretch, halftone_1024x768_to_640x480, HALFTONE);

} // namespace
