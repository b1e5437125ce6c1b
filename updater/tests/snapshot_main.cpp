// Renders the updater's main window as the platform layer composes it (frame
// included) and writes it as a binary PPM file: the reference picture the
// end-to-end test compares the desktop's screenshot with.
#include "main_window.h"

#include <cstdio>
#include <vector>

namespace {

// Writes a P6 header, then three bytes per pixel in R, G, B order taken from bits 16-23, 8-15 and
// 0-7; the top byte is dropped. fclose's result is checked so a failed buffered write still counts
// as failure.
bool writePpm(const char *path, const std::vector<uint32_t> &pixels, int width, int height) {
    FILE *out = std::fopen(path, "wb");
    if (!out) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char **argv) {
    // The exit code is 2 for wrong usage, 1 for any failure and 0 for success.
    if (argc != 2) {
        std::fprintf(stderr, "usage: updater-snapshot OUTPUT.ppm\n");
        return 2;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);
    const updater::UpdaterSettings settings;
    HWND hwnd = updater::registerMainClass(instance) ? updater::createMainWindow(instance, settings) : nullptr;
    if (!hwnd) return 1;
    UpdateWindow(hwnd);
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    BITMAPINFO info{};
    // The size is the outer window rectangle, frame included. The negative height makes the DIB
    // top-down, matching the PPM's row order.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // Flags of 0 instead of PW_CLIENTONLY take in the frame. bits is checked because a failed
    // CreateDIBSection leaves it null.
    const bool printed = bits && PrintWindow(hwnd, dc, 0);
    std::vector<uint32_t> pixels;
    if (printed) {
        const auto *words = static_cast<const uint32_t *>(bits);
        pixels.assign(words, words + size_t(width) * size_t(height));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    // The quit message this posts is never read, since no message loop runs afterwards.
    DestroyWindow(hwnd);
    return printed && writePpm(argv[1], pixels, width, height) ? 0 : 1;
}
