/*
 * Carries out the test host's calls into the loaded plug-in. Exports are found by name with dlsym
 * and run through tshost::callExport with the host's state. Test hooks are looked up again at each
 * use and throw when absent. Every variable the helpers make is owned by vars for the TestHost's
 * life. The image helpers fill argument arrays, call ts_CreateDIB, ts_DeleteDIB or ts_GetDIB, and
 * turn the results into handles or plain vectors.
 */
#include "testhost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testhost {

TestHost::TestHost(const std::string &path) {
    // An empty path falls back to the plug-in path fixed at build time.
    std::string file = path.empty() ? TESSEL_PLUGIN_PATH : path;
    // Kept loaded for the whole process, as a scripting host keeps its plug-ins: its state
    // (error word, handle table) lives on between test hosts.
    plugin = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // A load failure throws with the loader's message, so no TestHost exists without a plug-in.
    if (!plugin) throw std::runtime_error(std::string("cannot load plug-in: ") + dlerror());
}

TestHost::~TestHost() = default;

TsExport TestHost::find(const char *name) const { return reinterpret_cast<TsExport>(dlsym(plugin, name)); }

std::int32_t TestHost::call(const char *name, std::vector<Arg> args) {
    TsExport fn = find(name);
    // A missing export throws instead of being called through a null pointer.
    if (!fn) throw std::runtime_error(std::string("no export ") + name);
    return tshost::callExport(host, fn, std::move(args));
}

Variable &TestHost::ints(std::initializer_list<std::int32_t> values, tshost::Storage s) {
    Variable &v = intArray(std::int32_t(values.size()), 0, s);
    std::int32_t i = 0;
    for (std::int32_t x : values) tshost::ints(v)[i++] = x;
    return v;
}

Variable &TestHost::intArray(std::int32_t count, std::int32_t count2, tshost::Storage s) {
    // Each Variable sits behind its own unique_ptr, so growing vars moves only the pointers and
    // references handed out earlier stay valid.
    vars.push_back(tshost::newIntArray(count, count2, s));
    return *vars.back();
}

Variable &TestHost::bytes(std::int32_t count, tshost::Storage s) {
    vars.push_back(tshost::newBytes(count, s));
    return *vars.back();
}

Variable &TestHost::bytes(const std::vector<std::uint8_t> &content) {
    Variable &v = bytes(std::int32_t(content.size()));
    // Skipped for empty content, where data() may be null.
    if (!content.empty()) std::memcpy(v.rec.data, content.data(), content.size());
    return v;
}

// ts_TesselError gives the code negated; negating it again yields the positive code.
std::int32_t TestHost::lastError() { return -call("ts_TesselError"); }
void TestHost::clearError() { call("ts_TesselErrorClear"); }

template <typename F> static F hook(void *plugin, const char *name) {
    auto f = reinterpret_cast<F>(dlsym(plugin, name));
    if (!f) throw std::runtime_error(std::string("no test hook ") + name);
    return f;
}

void TestHost::failAllocationAt(std::int64_t n) {
    hook<void (*)(std::int64_t)>(plugin, "tesselTest_failAllocationAt")(n);
}
void TestHost::failAllocationsAbove(std::uint64_t bytes) {
    hook<void (*)(std::uint64_t)>(plugin, "tesselTest_failAllocationsAbove")(bytes);
}
std::int64_t TestHost::allocationCount() { return hook<std::int64_t (*)()>(plugin, "tesselTest_allocationCount")(); }
std::int64_t TestHost::liveBlocks() { return hook<std::int64_t (*)()>(plugin, "tesselTest_liveBlocks")(); }

std::int32_t TestHost::createImage(std::initializer_list<std::int32_t> header, std::vector<std::int32_t> palette,
                                   const std::vector<std::uint8_t> &pixels) {
    Variable &h = intArray(9);
    std::int32_t i = 0;
    for (std::int32_t x : header) tshost::ints(h)[i++] = x;
    Variable &pal = intArray(std::int32_t(palette.empty() ? 1 : palette.size()));
    for (std::size_t k = 0; k < palette.size(); ++k) tshost::ints(pal)[k] = palette[k];
    // The array holds at least one element so it has storage; an empty palette then has its count
    // set to 0.
    if (palette.empty()) pal.rec.count = 0;
    // A row is its bits rounded up to whole 32-bit words, times the absolute height; a bit count
    // of 0 is taken as 24. Width 3 at 24 bits: (72 + 31) / 32 × 4 = 12 bytes a row, so height -2
    // needs 24 bytes.
    std::int64_t need =
        std::int64_t((std::int64_t(tshost::ints(h)[0]) * (tshost::ints(h)[2] ? tshost::ints(h)[2] : 24) + 31) / 32 *
                     4) *
        std::abs(tshost::ints(h)[1]);
    // Without given pixels, a buffer of that size is passed; a size of 0 or less, or of 2^30 or
    // more, gets 4 bytes instead.
    Variable &px = pixels.empty() ? bytes(std::int32_t(need > 0 && need < (1 << 30) ? need : 4)) : bytes(pixels);
    Variable &result = intArray(1);
    std::int32_t r = call("ts_CreateDIB", {variable(h), variable(pal), variable(px), variable(result)});
    // Only a result of 0 counts as success; the handle comes back in the result array.
    return r == 0 ? tshost::ints(result)[0] : 0;
}

void TestHost::deleteImage(std::int32_t handle) {
    Variable &v = ints({handle});
    call("ts_DeleteDIB", {variable(v)});
}

TestHost::Snapshot TestHost::snapshot(std::int32_t handle) {
    Variable &h = intArray(9), &pal = intArray(16), &px = bytes(4);
    std::int32_t r = call("ts_GetDIB", {integer(handle), variable(h), variable(pal), variable(px)});
    Snapshot s;
    // A positive result is a failure and leaves the snapshot empty; otherwise its negation is the
    // count of pixel bytes.
    if (r > 0) return s;
    s.header.assign(tshost::ints(h), tshost::ints(h) + 9);
    s.palette.assign(tshost::ints(pal), tshost::ints(pal) + pal.rec.count);
    s.pixels.assign(tshost::bytes(px), tshost::bytes(px) + std::size_t(-r));
    return s;
}

TestHost::Block TestHost::block(std::int32_t handle) {
    using BlockFn = const std::uint8_t *(*)(std::int32_t, std::uint32_t *, std::uint32_t *);
    Block b;
    const std::uint8_t *p = hook<BlockFn>(plugin, "tesselTest_dibBlock")(handle, &b.headerBytes, &b.imageBytes);
    // A null pointer, as for an unknown handle, leaves the block empty; otherwise header part and
    // pixels are copied as one run.
    if (p) b.bytes.assign(p, p + b.headerBytes + b.imageBytes);
    return b;
}

static std::int32_t field(const std::vector<std::uint8_t> &b, std::size_t at, std::size_t size) {
    std::int32_t v = 0;
    // A block too short for the field reads as 0; a 2-byte field fills only the first two bytes of
    // v.
    if (b.size() >= at + size) std::memcpy(&v, b.data() + at, size);
    return v;
}
// Width, height, bit count and compression are read at bytes 4, 8, 14 and 16 of the header part.
std::int32_t TestHost::Block::width() const { return field(bytes, 4, 4); }
std::int32_t TestHost::Block::height() const { return field(bytes, 8, 4); }
std::int32_t TestHost::Block::bitCount() const { return field(bytes, 14, 2); }
std::uint32_t TestHost::Block::compression() const { return std::uint32_t(field(bytes, 16, 4)); }

} // namespace testhost
