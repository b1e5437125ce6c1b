// Icons: .ico images from an instance's resources or a file (decoded by
// icon_decode.cpp), the system's message-box icons drawn by the layer, and
// drawing with alpha blending.
#include "entry_guard.h"
#include "gdi_surface.h"
#include "text_font.h"
#include "user_window.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

// An icon handle points to one of these; `shared` marks icons that DestroyIcon reports as
// destroyed but keeps alive.
struct TesselIcon {
    std::vector<tessel::platform::IconImage> images;
    bool shared = false;
};

namespace tessel::platform {
namespace {

// Icons live for as long as the program may draw them; the tables are never
// destroyed, so icons still in use at exit stay reachable.
std::set<HICON> &liveIcons = *new std::set<HICON>;
// Keyed by instance plus nameKey, so an integer id and a string name never share an entry.
std::map<std::pair<HINSTANCE, std::string>, HICON> &sharedIcons =
    *new std::map<std::pair<HINSTANCE, std::string>, HICON>;

// The handle is the TesselIcon pointer itself; ownership moves to liveIcons only after the
// insertion succeeds.
HICON adopt(std::vector<IconImage> images, bool shared) {
    // Owned here until it is in the table: a failed insertion frees it.
    auto icon = std::make_unique<TesselIcon>(TesselIcon{std::move(images), shared});
    liveIcons.insert(icon.get());
    return icon.release();
}

// The image closest to `size`, preferring larger ones to scale down.
const IconImage *pick(HICON icon, int size) {
    // The first image starts as the candidate. Among images at least `size` wide the narrowest
    // wins; when none fits the widest wins. With widths 16, 32 and 48, size 24 picks 32 and size
    // 64 picks 48. An icon without images gives null.
    const IconImage *best = nullptr;
    for (const IconImage &image : icon->images) {
        if (!best) {
            best = &image;
            continue;
        }
        const bool fits = image.width >= size, bestFits = best->width >= size;
        if ((fits && (!bestFits || image.width < best->width)) || (!fits && !bestFits && image.width > best->width))
            best = &image;
    }
    return best;
}

// Area-averaged sample of the source square that covers destination pixel
// (x, y), with colours weighted by alpha.
uint32_t sample(const IconImage &image, int x, int y, int size) {
    // The source span for destination pixel x: a 32-wide image drawn at size 16 maps x=3 to
    // columns 6..7. When scaling up, the max keeps at least one column, so 16 drawn at 32 maps x=3
    // to column 1.
    const int x0 = x * image.width / size, x1 = std::max(x0 + 1, (x + 1) * image.width / size);
    const int y0 = y * image.height / size, y1 = std::max(y0 + 1, (y + 1) * image.height / size);
    uint64_t sum[4] = {0, 0, 0, 0};
    for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
            const uint32_t p = image.argb[size_t(sy) * size_t(image.width) + size_t(sx)];
            const uint32_t a = p >> 24;
            sum[3] += a;
            // Colours are weighted by alpha so the colour of transparent pixels does not bleed
            // into the average.
            for (int c = 0; c < 3; ++c) sum[c] += ((p >> (c * 8)) & 0xFF) * a;
        }
    const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
    // A fully transparent span returns 0, which drawIcon skips; this also keeps the channel
    // division below from dividing by zero.
    if (sum[3] == 0) return 0;
    // Alpha is the rounded mean over all n pixels; each colour is the rounded alpha-weighted mean.
    uint32_t out = uint32_t((sum[3] + n / 2) / n) << 24;
    for (int c = 0; c < 3; ++c) out |= uint32_t((sum[c] + sum[3] / 2) / sum[3]) << (c * 8);
    return out;
}

// Straight-alpha "over" blend of the low three channels, rounded; the result's top byte is zero.
// For alpha 128, foreground 255 and background 0, (255*128 + 127)/255 gives 128.
uint32_t blendOver(uint32_t argb, uint32_t background) {
    const uint32_t a = argb >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t f = (argb >> shift) & 0xFF, b = (background >> shift) & 0xFF;
        out |= ((f * a + b * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

std::vector<uint8_t> readFile(const char *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Empty files, files over 1 << 24 bytes and short reads all give an empty vector, which
    // decodeIco then receives.
    if (length <= 0 || length > (1 << 24)) return {};
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    in.read(reinterpret_cast<char *>(bytes.data()), length);
    return in ? bytes : std::vector<uint8_t>{};
}

HICON loadIcon(HINSTANCE instance, LPCSTR name, UINT flags) {
    std::vector<IconImage> images;
    if (flags & LR_LOADFROMFILE) {
        // An integer name cannot be a path, so it yields empty bytes and fails as
        // ERROR_FILE_NOT_FOUND; icons loaded from files are never shared.
        const std::vector<uint8_t> bytes = IS_INTRESOURCE(name) ? std::vector<uint8_t>{} : readFile(name);
        if (!decodeIco(bytes.data(), bytes.size(), images)) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return nullptr;
        }
        return adopt(std::move(images), false);
    }
    HRSRC resource = FindResourceA(instance, name, MAKEINTRESOURCEA(TESSEL_RT_ICON_FILE));
    // A missing resource returns null without setting an error here.
    if (!resource) return nullptr;
    const auto *bytes = static_cast<const uint8_t *>(LockResource(LoadResource(instance, resource)));
    if (!decodeIco(bytes, SizeofResource(instance, resource), images)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return adopt(std::move(images), (flags & LR_SHARED) != 0);
}

std::string nameKey(LPCSTR name) {
    // Integer ids become "#" plus the decimal id, so id 5 gives "#5"; string names are kept as
    // they are.
    if (!IS_INTRESOURCE(name)) return std::string(name);
    std::string key(1, '#');
    key.append(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    return key;
}

} // namespace

void drawIcon(Surface &s, HICON icon, int x, int y, int size) {
    // Unknown handles, surfaces without bits and non-positive sizes draw nothing.
    if (!liveIcons.count(icon) || !s.bits || size <= 0) return;
    const IconImage *image = pick(icon, size);
    if (!image || image->width <= 0) return;
    PixelCodec codec;
    codecInit(codec, s);
    // Scales the chosen image into a size x size square. Pixels off the surface and fully
    // transparent samples are skipped; any other pixel is read through the surface's codec,
    // blended and written back in the surface's own format.
    for (int dy = 0; dy < size; ++dy) {
        for (int dx = 0; dx < size; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= s.width || py >= s.height) continue;
            const uint32_t argb = sample(*image, dx, dy, size);
            if ((argb >> 24) == 0) continue;
            uint8_t *row = rowAt(s, py);
            const uint32_t under = codec.toRgb(readRaw(row, px, s.bitCount));
            writeRaw(row, px, s.bitCount, codec.fromRgb(blendOver(argb, under)));
        }
    }
}

// System icons are marked shared, so DestroyIcon never frees them.
HICON systemIconFromImages(std::vector<IconImage> images) { return adopt(std::move(images), true); }

} // namespace tessel::platform

using namespace tessel::platform;

extern "C" {

WINAPI_EXPORT HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT flags) try {
    // Cursor requests go to LoadCursorA; any other type besides icons, and a null name, are
    // rejected.
    if (type == IMAGE_CURSOR) return LoadCursorA(instance, name);
    if (type != IMAGE_ICON || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A null instance without LR_LOADFROMFILE means a system icon, which LoadIconA supplies and
    // which bypasses the cache here.
    if (!instance && !(flags & LR_LOADFROMFILE)) return LoadIconA(nullptr, name);
    const auto key = std::make_pair(instance, nameKey(name));
    // Only LR_SHARED requests look up and fill the cache, so repeating the same instance and name
    // returns the same handle.
    if (flags & LR_SHARED) {
        auto found = sharedIcons.find(key);
        if (found != sharedIcons.end()) return found->second;
    }
    HICON icon = loadIcon(instance, name, flags);
    if (icon && (flags & LR_SHARED)) sharedIcons[key] = icon;
    return icon;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name) try {
    // Icons from an instance are always loaded shared, so repeated calls return one handle.
    if (instance) return static_cast<HICON>(LoadImageA(instance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    const auto id = reinterpret_cast<ULONG_PTR>(name);
    // With no instance, each recognised id maps to a message-box icon, 32512 maps to
    // systemIcon(0), and any other id fails.
    switch (id) {
    case 32513: return systemIcon(MB_ICONHAND);
    case 32514: return systemIcon(MB_ICONQUESTION);
    case 32515: return systemIcon(MB_ICONEXCLAMATION);
    case 32516: return systemIcon(MB_ICONINFORMATION);
    case 32512: return systemIcon(0);
    default: SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND); return nullptr;
    }
}
ENTRY_GUARD(nullptr)

// The layer draws no cursors of its own: the desktop's arrow stays.
WINAPI_EXPORT HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) try {
    // One shared icon with no images, created on first use, is the handle for every accepted
    // cursor id; pick finds nothing in it, so drawing it draws nothing.
    static HCURSOR arrow = adopt({}, true);
    if (instance || !IS_INTRESOURCE(name)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return arrow;
}
ENTRY_GUARD(nullptr)

WINAPI_EXPORT BOOL WINAPI DestroyIcon(HICON icon) try {
    if (!liveIcons.count(icon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Shared icons report success but stay alive and drawable.
    if (icon->shared) return TRUE;
    liveIcons.erase(icon);
    delete icon;
    return TRUE;
}
ENTRY_GUARD(FALSE)

WINAPI_EXPORT BOOL WINAPI DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int, UINT, HBRUSH, UINT) try {
    Surface *s = dcSurface(hdc);
    if (!s || !liveIcons.count(icon)) return FALSE;
    // Only the width sets the drawn size, and a non-positive width means 32; the height, step and
    // flags are ignored.
    drawIcon(*s, icon, x, y, width > 0 ? width : 32);
    return TRUE;
}
ENTRY_GUARD(FALSE)

} // extern "C"
