// Pixel memory and pixel values of surfaces.
#include "gdi_surface.h"

#include <cstdlib>
#include <cstring>

namespace tessel::platform {

// Each row is padded to a multiple of 32 bits. Example: width 10 at 24 bits is 240 bits, rounded
// up to 256, so the stride is 32 bytes. The total is checked against MaxSurfaceBytes before
// allocating, and on failure the surface is left unchanged.
bool surfaceAllocate(Surface &s, int32_t width, int32_t height, int bitCount, bool topDown) {
    if (width <= 0 || height <= 0) return false;
    uint64_t strideBits = (uint64_t(width) * uint64_t(bitCount) + 31) / 32 * 32;
    uint64_t stride = strideBits / 8;
    uint64_t bytes = stride * uint64_t(height);
    if (bytes > MaxSurfaceBytes) return false;
    auto *bits = static_cast<uint8_t *>(std::calloc(1, static_cast<size_t>(bytes)));
    if (!bits) return false;
    s.width = width;
    s.height = height;
    s.bitCount = static_cast<uint16_t>(bitCount);
    s.topDown = topDown;
    s.stride = static_cast<uint32_t>(stride);
    s.bits = bits;
    return true;
}

// Clearing the pointer makes a second call free null, which does nothing.
void surfaceFree(Surface &s) {
    std::free(s.bits);
    s.bits = nullptr;
    s.width = s.height = 0;
}

void surfaceSetDefaultMasks(Surface &s, int bitCount) {
    if (bitCount == 16) {
        s.masks[0] = 0x7C00;
        s.masks[1] = 0x03E0;
        s.masks[2] = 0x001F;
    } else if (bitCount == 32) {
        s.masks[0] = 0xFF0000;
        s.masks[1] = 0x00FF00;
        s.masks[2] = 0x0000FF;
    }
}

// At 24 bits raw values are always packed rgb. Other deeper formats compare masks, and palette
// formats compare the used part of their colour tables.
bool sameFormat(const Surface &a, const Surface &b) {
    if (a.bitCount != b.bitCount) return false;
    if (a.bitCount == 24) return true;
    if (a.bitCount > 8) return std::memcmp(a.masks, b.masks, sizeof a.masks) == 0;
    return a.colorCount == b.colorCount && std::memcmp(a.colors, b.colors, a.colorCount * sizeof(RGBQUAD)) == 0;
}

// Each mask is shifted down to its lowest set bit to find the channel's shift and maximum.
// Example: 0x03E0 gives shift 5 and max 31. A zero mask leaves both at 0.
void codecInit(PixelCodec &codec, const Surface &s) {
    codec.surface = &s;
    codec.nearest.clear();
    codec.packedRgb =
        s.bitCount == 24 || (s.bitCount == 32 && s.masks[0] == 0xFF0000 && s.masks[1] == 0xFF00 && s.masks[2] == 0xFF);
    for (int c = 0; c < 3; ++c) {
        uint32_t mask = s.masks[c];
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        codec.shift[c] = shift;
        codec.max[c] = mask;
    }
}

// Indices beyond the colour table read as black. Masked channels are scaled to 0-255 with
// rounding: a 5-bit 31 gives (31 * 255 + 15) / 31 = 255.
uint32_t PixelCodec::toRgbSlow(uint32_t raw) const {
    const Surface &s = *surface;
    if (s.bitCount <= 8) {
        if (raw >= s.colorCount) return 0;
        const RGBQUAD &q = s.colors[raw];
        return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
    if (s.bitCount == 24) return raw & 0xFFFFFF;
    uint32_t rgb = 0;
    for (int c = 0; c < 3; ++c) {
        uint32_t v = max[c] ? (((raw >> shift[c]) & max[c]) * 255 + max[c] / 2) / max[c] : 0;
        rgb |= v << (16 - 8 * c);
    }
    return rgb;
}

// Masked formats scale each 8-bit channel down with rounding. Palette formats search for the
// smallest squared RGB distance, keep the first entry on a tie, and cache up to 65536 answers.
uint32_t PixelCodec::fromRgbSlow(uint32_t rgb) {
    const Surface &s = *surface;
    if (s.bitCount > 8) {
        uint32_t raw = 0;
        for (int c = 0; c < 3; ++c) {
            uint32_t v = (rgb >> (16 - 8 * c)) & 0xFF;
            raw |= ((v * max[c] + 127) / 255) << shift[c];
        }
        return raw;
    }
    auto cached = nearest.find(rgb);
    if (cached != nearest.end()) return cached->second;
    int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    uint32_t best = 0;
    long bestDistance = -1;
    for (uint32_t i = 0; i < s.colorCount; ++i) {
        long dr = s.colors[i].rgbRed - r, dg = s.colors[i].rgbGreen - g, db = s.colors[i].rgbBlue - b;
        long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (nearest.size() < 65536) nearest.emplace(rgb, best);
    return best;
}

} // namespace tessel::platform
