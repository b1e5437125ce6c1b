// A DIB section selected into a memory DC, with raw pixel access computed
// here (not through the layer) so tests check the layer's layout too.
#pragma once

#include "tessel/platform.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// Owns a DIB section selected into its own memory DC for the whole of its life. The destructor
// puts the DC's original bitmap back before deleting the section, because a bitmap still selected
// into a DC is not freed by DeleteObject.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ original = nullptr;
    uint8_t *bits = nullptr;
    int width = 0, height = 0, bitCount = 0;
    bool topDown = false;

    // height < 0 makes it top-down; masks given make it BI_BITFIELDS.
    Canvas(int w, int h, int bpp, std::vector<uint32_t> colors = {}, std::vector<uint32_t> masks = {})
        : width(w), height(h < 0 ? -h : h), bitCount(bpp), topDown(h < 0) {
        // Zeroed room for the header, a full 256-entry colour table and three 12-byte masks. Masks
        // and colours are both written straight after the header, so a canvas is given one or the
        // other.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12, 0);
        // h goes in unchanged, so a negative height reaches the layer as a top-down section.
        // biClrUsed is the number of colours given, or 0 when none are.
        BITMAPINFOHEADER header{
            sizeof(BITMAPINFOHEADER), w, h, 1, WORD(bpp), masks.empty() ? DWORD(BI_RGB) : DWORD(BI_BITFIELDS), 0, 0, 0,
            DWORD(colors.size()),     0};
        std::memcpy(info.data(), &header, sizeof header);
        uint8_t *after = info.data() + sizeof header;
        if (!masks.empty()) std::memcpy(after, masks.data(), 12);
        for (size_t i = 0; i < colors.size(); ++i) { // colors as 0x00RRGGBB
            // RGBQUAD holds blue, green, red in that order: 0x123456 becomes blue 0x56, green
            // 0x34, red 0x12.
            RGBQUAD q{uint8_t(colors[i]), uint8_t(colors[i] >> 8), uint8_t(colors[i] >> 16), 0};
            std::memcpy(after + 4 * i, &q, 4);
        }
        void *p = nullptr;
        // A null DC and DIB_RGB_COLORS make the table hold colours. On failure bits stays null,
        // which callers check through `bits`.
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO *>(info.data()), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint8_t *>(p);
        dc = CreateCompatibleDC(nullptr);
        original = SelectObject(dc, bitmap);
    }
    ~Canvas() {
        SelectObject(dc, original);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // Rows are padded to whole 32-bit words. For example, 3 pixels at 16 bits are 48 bits, and (48
    // + 31) / 32 * 4 gives 8 bytes.
    size_t stride() const { return (size_t(width) * bitCount + 31) / 32 * 4; }
    // A bottom-up section stores the last row first: with height 2, row 0 is the second row in
    // memory.
    uint8_t *row(int y) const { return bits + stride() * size_t(topDown ? y : height - 1 - y); }

    uint32_t get(int x, int y) const {
        const uint8_t *r = row(y);
        switch (bitCount) {
        // The most significant bit is the leftmost pixel. For example, x 9 reads byte 1 shifted
        // right by 6.
        case 1: return (r[x / 8] >> (7 - x % 8)) & 1;
        // An even x is the high nibble and an odd x the low one.
        case 4: return (r[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        case 8: return r[x];
        // The raw little-endian value with its mask fields still packed, not an RGB colour.
        case 16: return r[2 * x] | r[2 * x + 1] << 8;
        // Bytes stored blue, green, red come back as 0x00RRGGBB.
        case 24: return r[3 * x] | r[3 * x + 1] << 8 | uint32_t(r[3 * x + 2]) << 16;
        // 32 bits, read as the raw little-endian DWORD including its top byte.
        default: {
            uint32_t v;
            std::memcpy(&v, r + 4 * x, 4);
            return v;
        }
        }
    }
    void set(int x, int y, uint32_t v) {
        uint8_t *r = row(y);
        switch (bitCount) {
        // Clears the pixel's bit, then ORs in the low bit of v.
        case 1: r[x / 8] = uint8_t((r[x / 8] & ~(0x80 >> x % 8)) | ((v & 1) << (7 - x % 8))); break;
        case 4: r[x / 2] = uint8_t(x % 2 ? (r[x / 2] & 0xF0) | (v & 15) : (r[x / 2] & 0x0F) | (v & 15) << 4); break;
        case 8: r[x] = uint8_t(v); break;
        case 16:
            r[2 * x] = uint8_t(v);
            r[2 * x + 1] = uint8_t(v >> 8);
            break;
        case 24:
            r[3 * x] = uint8_t(v);
            r[3 * x + 1] = uint8_t(v >> 8);
            r[3 * x + 2] = uint8_t(v >> 16);
            break;
        default: std::memcpy(r + 4 * x, &v, 4); break;
        }
    }
    // Writes the raw value v: a palette index in palette layouts, a packed word in masked ones.
    void fill(uint32_t v) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) set(x, y, v);
    }
    std::vector<uint32_t> rowValues(int y) const {
        std::vector<uint32_t> out;
        for (int x = 0; x < width; ++x) out.push_back(get(x, y));
        return out;
    }
};
