// blank: a new image of one colour in one statement. The host fills the header array, the
// colour table and the pixel rows a script would otherwise work out itself (rows padded to 4
// bytes, 16-bit pixels packed 5-5-5) and hands them to the plug-in's ts_CreateDIB, so the
// image is the plug-in's like any other and stat tells how the call went.
#include <cstring>

#include "functions.h"
#include "statements.h"

namespace tsrun {
namespace {

struct Layout {
    std::int32_t bits;
    std::int64_t rowBytes;
};

// The bytes of one pixel of the colour (0x00RRGGBB) at a depth of 16 or more bits.
std::vector<std::uint8_t> pixelBytes(std::int32_t bits, std::int32_t colour) {
    std::uint8_t r = std::uint8_t(colour >> 16), g = std::uint8_t(colour >> 8), b = std::uint8_t(colour);
    if (bits == 16) {
        unsigned packed = unsigned(r >> 3) << 10 | unsigned(g >> 3) << 5 | unsigned(b >> 3);
        return {std::uint8_t(packed), std::uint8_t(packed >> 8)};
    }
    if (bits == 24) return {b, g, r};
    return {b, g, r, 0};
}

// The first row holds the colour (palette images use entry 0, so their rows stay zero); the
// others are copies of it.
void fillRows(Variable &pixels, const Layout &l, std::int32_t width, std::int32_t height, std::int32_t colour) {
    if (l.bits <= 8) return;
    std::uint8_t *row = tshost::bytes(pixels);
    std::vector<std::uint8_t> one = pixelBytes(l.bits, colour);
    for (std::int32_t x = 0; x < width; ++x) std::memcpy(row + std::size_t(x) * one.size(), one.data(), one.size());
    for (std::int32_t y = 1; y < height; ++y)
        std::memcpy(row + std::size_t(y) * std::size_t(l.rowBytes), row, std::size_t(l.rowBytes));
}

Layout checkedLayout(Runtime &rt, std::int32_t width, std::int32_t height, std::int32_t bits, std::int32_t colour) {
    if (width < 1 || height < 1) rt.fail("blank: width and height must be at least 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        rt.fail("blank: bits must be 1, 4, 8, 16, 24 or 32, not " + std::to_string(bits));
    if (colour < 0 || colour > 0xFFFFFF) rt.fail("blank: the colour must be 0x000000 to 0xFFFFFF");
    Layout l{bits, (std::int64_t(width) * bits + 31) / 32 * 4};
    if (l.rowBytes * height > 0x7FFFFFF0)
        rt.fail("blank: " + std::to_string(width) + " x " + std::to_string(height) + " pixels do not fit in one image");
    return l;
}

} // namespace

void runBlank(Runtime &rt, const Stmt &st) {
    std::int32_t width = intArg(rt, st, 1), height = intArg(rt, st, 2);
    std::int32_t bits = intArg(rt, st, 3, 24), colour = intArg(rt, st, 4, 0);
    Layout l = checkedLayout(rt, width, height, bits, colour);
    auto head = tshost::newIntArray(9);
    auto palette = tshost::newIntArray(bits <= 8 ? 1 << bits : 1);
    auto pixels = tshost::newBytes(std::int32_t(l.rowBytes * height));
    if (!head || !palette || !pixels)
        rt.fail("blank: not enough memory for " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    std::int32_t *h = tshost::ints(*head);
    h[0] = width, h[1] = height, h[2] = bits;
    tshost::ints(*palette)[0] = colour;
    fillRows(*pixels, l, width, height, colour);
    CallArgs call;
    call.args = {tshost::variable(*head), bits <= 8 ? tshost::variable(*palette) : tshost::omitted(),
                 tshost::variable(*pixels)};
    addArgument(rt, call, st.args[0]);
    if (call.args.back().kind != tshost::Arg::Var) rt.fail("blank needs a variable for the image as argument 1");
    callPlugin(rt, "ts_CreateDIB", call, "blank");
}

} // namespace tsrun
