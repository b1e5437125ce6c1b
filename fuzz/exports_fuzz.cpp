// The 53 exports on arbitrary call sequences, made through the test host on the built plug-in
// exactly as a script makes them.
//
// Every input starts with one small image of each depth and compression (1, 4, 8, 16, 16 with
// bit fields, 24, 32, 32 with bit fields, RLE8, RLE4), four empty file slots and one 16 x 12
// screen (id 1; the first byte says whether it is the current one). The input is then a
// sequence of up to MaxCalls calls: one byte picks the export (values from 212 up write the
// input bytes that follow into a file slot instead); each argument the export expects takes one
// byte whose low three bits say how it is given (five ways out of eight as expected; omitted;
// of the wrong kind; the argument list ends here) and whose high bits pick the value: a live,
// deleted, never-issued or zero handle, an integer from a table of edge values, a variable of
// some size (too small, refusing to grow, of the wrong type), a file slot or an empty name.
//
// Images are capped at LargestBlock bytes (larger ones fail as out of memory). After every
// call: the sanitizers saw nothing; the return is 0, negative or a host error number; after a
// failure (a host error or -1) every image is byte for byte what it was, and no image came or
// went. At the end every image is deleted and no block is left.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "screen_fixture.h"
#include "testhost.h"

namespace {

using testhost::TestHost;
using tshost::Arg;
using tshost::Variable;

// Argument kinds: S file name, T optional text, H handle, I integer, N a size or position on the
// screen, V result variable, W handle variable, A integer array, B byte buffer.
struct Export {
    const char *name;
    const char *args;
};

constexpr Export Exports[] = {
    {"ts_TesselError", ""},
    {"ts_TesselErrorClear", ""},
    {"ts_TesselVersion", ""},
    {"ts_TesselBeta", ""},
    {"ts_PointerOf", "VV"},
    {"ts_GetImageType", "S"},
    {"ts_ToDIB", "SV"},
    {"ts_CreateDIB", "AABV"},
    {"ts_CopyDIB", "HV"},
    {"ts_DeleteDIB", "W"},
    {"ts_HeadDIB", "HA"},
    {"ts_GetDIB", "HAAB"},
    {"ts_PaletteDIB", "HA"},
    {"ts_PixelDIB", "HIIV"},
    {"ts_CutDIB", "HIIIIV"},
    {"ts_DIBtoRLE", "H"},
    {"ts_RLEtoDIB", "H"},
    {"ts_IsRLE", "H"},
    {"ts_DIBto24Bit", "H"},
    {"ts_DIBto16Bit", "HIII"},
    {"ts_DIBto16BitEx", "HIIII"},
    {"ts_DIBto8Bit", "HII"},
    {"ts_ColorDIB", "H"},
    {"ts_ResizeDIB", "HII"},
    {"ts_TurnDIB", "HI"},
    {"ts_TurnDIBex", "HII"},
    {"ts_PasteDIB", "HIIIIHIIII"},
    {"ts_TableDIB", "HAAA"},
    {"ts_ContrastDIB", "HIII"},
    {"ts_GammaDIB", "HIII"},
    {"ts_ShadeDIB", "HIII"},
    {"ts_ToneDIB", "HIII"},
    {"ts_GrayDIB", "HI"},
    {"ts_RepaintDIB", "HAAI"},
    {"ts_ReplaceDIB", "HIII"},
    {"ts_BMPtoDIB", "SV"},
    {"ts_DIBtoBMP", "SH"},
    {"ts_JPGtoDIB", "SV"},
    {"ts_DIBtoJPG", "SHII"},
    {"ts_PNGtoDIB", "SV"},
    {"ts_DIBtoPNG", "SHI"},
    {"ts_DIBtoPNGex", "SHAT"},
    {"ts_PNGAtoDIB", "SV"},
    {"ts_InfoPNG", "SAAA"},
    {"ts_GIFtoDIB", "SV"},
    {"ts_GIFtoDIBex", "SVA"},
    {"ts_DIBtoGIF", "SHI"},
    {"ts_DIBtoGIFex", "SHA"},
    {"ts_DIBtoGIFAni", "SAII"},
    {"ts_DCtoDIB", "NNNNVI"},
    {"ts_DIBtoDC", "NNNNHNNII"},
    {"ts_DIBtoDCex", "NNNNHNNNNII"},
    {"ts_DIBtoDCex2", "NNNNHNNNNIII"},
};
constexpr int ExportCount = sizeof Exports / sizeof Exports[0];
static_assert(ExportCount == 53, "every export is fuzzed");
constexpr int FileSlots = 4;
constexpr int MaxCalls = 48;
// Blocks beyond this fail as out of memory: legal images of hundreds of megabytes say nothing
// new and would slow the run down to a crawl, while their failure paths are worth running.
constexpr std::uint64_t LargestBlock = 16 << 20;

// Integers scripts give: small ones, sizes, angles, masks, colours, raster operations, limits.
constexpr std::int32_t Integers[] = {
    0,     1,        2,      3,    4,        5,        7,        8,         15,         16,
    24,    31,       32,     33,   45,       90,       100,      180,       255,        256,
    270,   1000,     4095,   4096, 65535,    65536,    0x7C00,   0x3E0,     0x1F,       0xF800,
    0x7E0, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF, 0xCC0020, 0x8800C6, 0x660046,  0x00AA0029, -1,
    -2,    -3,       -45,    -90,  -255,     -1000,    -65536,   INT32_MAX, INT32_MIN,  INT32_MIN + 1,
};
constexpr std::int32_t ArraySizes[] = {0, 1, 2, 3, 4, 8, 9, 16, 256, 257};
constexpr std::int32_t BufferSizes[] = {0, 1, 4, 16, 48, 64, 200, 1024, 4096, 65536};

struct Input {
    const std::uint8_t *data;
    std::size_t size, at = 0;
    bool more() const { return at < size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::int32_t word() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(byte()) << (8 * i);
        return std::int32_t(v);
    }
};

struct State {
    TestHost &t;
    Input &in;
    std::string folder;
    std::vector<std::int32_t> handles; // every value issued during this input, live or deleted
};

std::string slotPath(const std::string &folder, int slot) { return folder + "/slot" + std::to_string(slot); }

// Whether a handle value names an image, without copying the image.
bool isLive(TestHost &t, std::int32_t handle) {
    using BlockFn = const std::uint8_t *(*)(std::int32_t, std::uint32_t *, std::uint32_t *);
    static auto block = reinterpret_cast<BlockFn>(dlsym(t.plugin, "tesselTest_dibBlock"));
    return block(handle, nullptr, nullptr) != nullptr;
}

std::int32_t pickHandle(State &s, unsigned pick) {
    if (pick % 8 == 7 || s.handles.empty()) return 0;
    if (pick % 8 == 6) return s.in.word(); // most likely never issued
    return s.handles[(pick / 8) % s.handles.size()];
}

std::int32_t pickInteger(State &s, unsigned pick) {
    constexpr unsigned n = sizeof Integers / sizeof Integers[0];
    return pick < n ? Integers[pick] : s.in.word();
}

Variable &intArray(State &s, std::int32_t count, unsigned pick) {
    Variable &v = s.t.intArray(count);
    if (count == 0) v.rec.count = 0;
    std::int32_t *e = tshost::ints(v);
    // The first elements from the input (a header, a palette, a handle list), the rest a ramp.
    for (std::int32_t i = 0; i < count; ++i) {
        if (i < 9) {
            unsigned b = s.in.byte();
            e[i] = b >= 0xF0 ? pickHandle(s, b) : pickInteger(s, b & 0x3F);
        } else {
            e[i] = std::int32_t((i * 37 + std::int32_t(pick)) & 0xFF);
        }
    }
    return v;
}

// The argument as expected, value picked by `pick`.
Arg expected(State &s, char kind, unsigned pick) {
    switch (kind) {
    case 'S': return tshost::string(pick % 8 < FileSlots * 2 - 1 ? slotPath(s.folder, int(pick % FileSlots)) : "");
    case 'T': return tshost::string(std::string(pick % 40, 'c') + "\r\nend");
    case 'H': return tshost::integer(pickHandle(s, pick));
    case 'I':
    case 'N': return tshost::integer(pickInteger(s, pick));
    case 'V': {
        Variable &v = s.t.intArray(1);
        if (pick % 4 == 1) v.limit = 0; // a host that cannot give the variable more room
        return tshost::variable(v);
    }
    case 'W': return tshost::variable(s.t.ints({pickHandle(s, pick)}));
    case 'A': {
        Variable &v = intArray(s, ArraySizes[pick % 10], pick);
        if (pick >= 20) v.limit = std::size_t(v.rec.size);
        return tshost::variable(v);
    }
    default: { // 'B'
        Variable &v = s.t.bytes(BufferSizes[pick % 10]);
        for (std::int32_t i = 0; i < v.rec.size; ++i) tshost::bytes(v)[i] = std::uint8_t(i * 29 + pick);
        if (pick >= 20) v.limit = std::size_t(v.rec.size);
        return tshost::variable(v);
    }
    }
}

// The argument given as the wrong kind of thing.
Arg wrongKind(State &s, char kind, unsigned pick) {
    if (kind == 'S' || kind == 'T' || kind == 'V' || kind == 'W' || kind == 'A' || kind == 'B')
        return pick % 2 ? tshost::integer(pickInteger(s, pick)) : tshost::variable(s.t.bytes(int(pick % 16)));
    if (pick % 2) return tshost::string("7");
    return tshost::variable(pick % 4 == 0 ? s.t.bytes(8) : s.t.ints({pickHandle(s, pick)}));
}

struct Call {
    std::vector<Arg> args;
    std::vector<Variable *> vars;
};

Call makeCall(State &s, const char *kinds) {
    Call c;
    for (const char *k = kinds; *k; ++k) {
        unsigned b = s.in.byte(), how = b & 7, pick = b >> 3;
        if (how == 7) break;
        Arg a = how < 5 ? expected(s, *k, pick) : how == 5 ? tshost::omitted() : wrongKind(s, *k, pick);
        if (a.kind == Arg::Var) c.vars.push_back(a.var);
        c.args.push_back(std::move(a));
    }
    return c;
}

std::map<std::int32_t, TestHost::Block> liveImages(State &s) {
    std::map<std::int32_t, TestHost::Block> images;
    for (std::int32_t h : s.handles)
        if (TestHost::Block b = s.t.block(h); !b.bytes.empty()) images.emplace(h, std::move(b));
    return images;
}

// Handles the call stored into its integer variables that are new.
void collectHandles(State &s, const Call &c) {
    for (Variable *v : c.vars) {
        if (v->rec.type != HOST_TYPE_INT || v->rec.size < 4) continue;
        std::int32_t value = tshost::ints(*v)[0];
        if (value == 0 || !isLive(s.t, value)) continue;
        bool known = false;
        for (std::int32_t h : s.handles) known = known || h == value;
        if (!known) s.handles.push_back(value);
    }
}

void check(bool ok, const char *what, const char *exportName) {
    if (ok) return;
    std::fprintf(stderr, "%s: %s\n", exportName, what);
    std::abort();
}

// Captures and drawings whose sizes could make the platform layer allocate hundreds of megabytes
// are skipped: legal, but they would slow the run down to a crawl. (The library's own blocks are
// capped instead: see LargestBlock.)
bool tooLarge(const char *kinds, const Call &c) {
    std::int64_t largest[2] = {0, 0};
    for (std::size_t i = 0; i < c.args.size(); ++i) {
        if (kinds[i] != 'N' || c.args[i].kind != Arg::Int) continue;
        std::int64_t m = c.args[i].number < 0 ? -std::int64_t(c.args[i].number) : c.args[i].number;
        if (m > largest[0])
            largest[1] = largest[0], largest[0] = m;
        else if (m > largest[1])
            largest[1] = m;
    }
    return largest[0] > 4096 || largest[0] * largest[1] > (1 << 20);
}

void callExport(State &s, const Export &e) {
    Call c = makeCall(s, e.args);
    if (tooLarge(e.args, c)) return;
    std::map<std::int32_t, TestHost::Block> before = liveImages(s);
    std::int32_t r = s.t.call(e.name, c.args);
    check(r <= 0 || r == tshost::HostErrMissing || r == tshost::HostErrNotVariable || r == tshost::HostErrTypeMismatch,
          "returned a positive number that is no host error", e.name);
    bool failed = r > 0 || r == -1;
    if (failed) check(liveImages(s) == before, "failed and changed an image", e.name);
    collectHandles(s, c);
    // Only a deletion makes an image go away.
    if (std::string(e.name) != "ts_DeleteDIB")
        for (const auto &[handle, block] : before) check(isLive(s.t, handle), "an image went away", e.name);
}

void writeSlot(State &s) {
    unsigned slot = s.in.byte() % FileSlots;
    std::size_t n = s.in.byte() * 16u;
    if (n > s.in.size - s.in.at) n = s.in.size - s.in.at;
    if (std::FILE *f = std::fopen(slotPath(s.folder, int(slot)).c_str(), "wb")) {
        std::fwrite(s.in.data + s.in.at, 1, n, f);
        std::fclose(f);
    }
    s.in.at += n;
}

// One small image of every depth and compression.
void createStartImages(State &s) {
    struct Kind {
        std::int32_t bits, compression;
        bool rle;
    };
    const Kind kinds[] = {{1, 0, false},  {4, 0, false},  {8, 0, false},  {16, 0, false}, {16, 3, false},
                          {24, 0, false}, {32, 0, false}, {32, 3, false}, {8, 0, true},   {4, 0, true}};
    std::vector<std::int32_t> palette(256);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = std::int32_t(i * 0x010305 & 0xFFFFFF);
    for (const Kind &k : kinds) {
        std::vector<std::int32_t> colours(palette.begin(), palette.begin() + (k.bits <= 8 ? 1 << k.bits : 0));
        if (k.compression == 3)
            colours = k.bits == 16 ? std::vector<std::int32_t>{0xF800, 0x7E0, 0x1F}
                                   : std::vector<std::int32_t>{0xFF0000, 0xFF00, 0xFF};
        std::int32_t w = 5, h = 3, stride = (w * k.bits + 31) / 32 * 4;
        std::vector<std::uint8_t> pixels(std::size_t(stride * h));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 53 / 4);
        std::int32_t handle = s.t.createImage({w, h, k.bits, k.compression, 0, 0, 0, 0, 0}, colours, pixels);
        if (!handle) continue;
        if (k.rle) s.t.call("ts_DIBtoRLE", {tshost::integer(handle)});
        s.handles.push_back(handle);
    }
}

gditest::TestScreen &screen() {
    static gditest::TestScreen *screen = new gditest::TestScreen(16, 12);
    return *screen;
}

// The handle table is made with the first image and kept: made before any count is taken.
void makeHandleTable() {
    static bool made = [] {
        TestHost t;
        t.deleteImage(t.createImage({1, 1, 24, 0, 0, 0, 0, 0, 0}));
        return true;
    }();
    (void)made;
}

// The file slots live in a folder of this process, removed when it ends (the name is never
// destroyed, so the exit handler can still use it).
const std::string &scratchFolder() {
    static const std::string &folder = *[] {
        auto *f = new std::string("/tmp/tessel-exports-fuzz-" + std::to_string(getpid()));
        mkdir(f->c_str(), 0700);
        std::atexit([] {
            for (int slot = 0; slot < FileSlots; ++slot) std::remove(slotPath(scratchFolder(), slot).c_str());
            rmdir(scratchFolder().c_str());
        });
        return f;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    makeHandleTable();
    TestHost t;
    Input in{data, size};
    State s{t, in, scratchFolder(), {}};
    for (int slot = 0; slot < FileSlots; ++slot) std::remove(slotPath(s.folder, slot).c_str());
    gditest::TestScreen &picture = screen();
    std::memset(picture.bits, 0xFF, picture.stride() * std::size_t(picture.height));
    gditest::attach(t, {{1, &picture}});
    t.host.currentScreenId = in.byte() & 1;
    t.clearError();
    t.failAllocationsAbove(LargestBlock);
    std::int64_t blocks = t.liveBlocks();
    createStartImages(s);
    for (int calls = 0; calls < MaxCalls && in.more(); ++calls) {
        unsigned op = in.byte();
        if (op >= ExportCount * 4)
            writeSlot(s);
        else
            callExport(s, Exports[op % ExportCount]);
    }
    for (std::int32_t h : s.handles)
        if (isLive(t, h)) t.deleteImage(h);
    check(t.liveBlocks() == blocks, "blocks left after every image was deleted", "end of input");
    return 0;
}
