// Host screens for the device-context tests: a 24-bit picture in a memory DC of the platform
// layer, with a bare window to refresh, reachable through the test host's lookupScreen.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "tessel/host_screen.h"
#include "tessel/platform.h"
#include "tessel/platform/testing.h"
#include "testhost.h"

namespace gditest {

using Pixels = std::vector<std::uint32_t>; // 0x00RRGGBB, rows top-down

struct TestScreen {
    HostScreen rec{};
    HBITMAP bitmap = nullptr;
    HGDIOBJ original = nullptr;
    std::uint8_t *bits = nullptr;
    int width, height;

    TestScreen(int w, int h, std::uint32_t fill = 0xFFFFFF) : width(w), height(h) {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        void *p = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<std::uint8_t *>(p);
        rec.memoryDc = CreateCompatibleDC(nullptr);
        original = SelectObject(rec.memoryDc, bitmap);
        rec.windowHandle = TesselPlatformCreateWindow(w, h);
        rec.redrawFlag = 1;
        rec.viewWidth = w;
        rec.viewHeight = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) set(x, y, fill);
    }
    ~TestScreen() {
        SelectObject(rec.memoryDc, original);
        DeleteDC(rec.memoryDc);
        DeleteObject(bitmap);
        TesselPlatformDestroyWindow(rec.windowHandle);
    }
    TestScreen(const TestScreen &) = delete;
    TestScreen &operator=(const TestScreen &) = delete;

    std::size_t stride() const { return (std::size_t(width) * 3 + 3) / 4 * 4; }
    std::uint8_t *at(int x, int y) const { return bits + stride() * std::size_t(height - 1 - y) + 3 * std::size_t(x); }
    std::uint32_t get(int x, int y) const { return at(x, y)[0] | at(x, y)[1] << 8 | std::uint32_t(at(x, y)[2]) << 16; }
    void set(int x, int y, std::uint32_t rgb) {
        at(x, y)[0] = std::uint8_t(rgb);
        at(x, y)[1] = std::uint8_t(rgb >> 8);
        at(x, y)[2] = std::uint8_t(rgb >> 16);
    }
    Pixels all() const {
        Pixels out;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(get(x, y));
        return out;
    }
    // What the window shows, through a window DC.
    std::uint32_t shown(int x, int y) const {
        HDC dc = GetDC(rec.windowHandle);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(rec.windowHandle, dc);
        return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
};

// Makes the screens reachable by id; id 0 is the current screen unless the test says otherwise.
inline void attach(testhost::TestHost &t, std::map<std::int32_t, TestScreen *> screens) {
    t.host.screens = [screens](std::int32_t id) -> HostScreen * {
        auto found = screens.find(id);
        return found == screens.end() ? nullptr : &found->second->rec;
    };
}

// A 24-bit image from top-down pixels.
inline std::int32_t image24(testhost::TestHost &t, int w, int h, const Pixels &px) {
    std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> rows(stride * std::size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t *p = rows.data() + stride * std::size_t(h - 1 - y) + 3 * std::size_t(x);
            std::uint32_t c = px[std::size_t(y * w + x)];
            p[0] = std::uint8_t(c), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c >> 16);
        }
    return t.createImage({w, h, 24, 0, 0, 0, 0, 0, 0}, {}, rows);
}

// The pixels of a 24-bit image as the plug-in holds it, top-down.
inline Pixels pixels24(testhost::TestHost &t, std::int32_t handle) {
    testhost::TestHost::Block b = t.block(handle);
    Pixels out;
    if (b.bytes.empty() || b.bitCount() != 24) return out;
    int w = b.width(), h = b.height();
    std::size_t stride = (std::size_t(w) * 3 + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t *p = b.pixels() + stride * std::size_t(h - 1 - y) + 3 * std::size_t(x);
            out.push_back(p[0] | p[1] << 8 | std::uint32_t(p[2]) << 16);
        }
    return out;
}

// A distinct colour per position.
inline std::uint32_t tag(int x, int y) { return std::uint32_t(0x100000 * (x + 1) + 0x1000 * (y + 1) + 0x11); }

} // namespace gditest
