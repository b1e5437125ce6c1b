// Helpers shared by the codec tests: images as RGB samples, reference files made by the
// independent decoders in tests/interop, and suite file lists.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_walk.h"
#include "tessel/errors.h"
#include "testhost.h"

namespace codectest {

namespace fs = std::filesystem;
using testhost::TestHost;

inline const char *python() { return "/usr/bin/python3"; }

inline bool havePillow() {
    static const int ok = std::system("/usr/bin/python3 -c 'import PIL, numpy' >/dev/null 2>&1") == 0 ? 1 : 0;
    return ok == 1;
}

// Runs tests/interop/<script> on the files, writing references into outDir; false on failure.
inline bool runReference(const std::string &script, const std::string &outDir, const std::vector<std::string> &files) {
    std::string cmd =
        std::string(python()) + " " + TESSEL_SOURCE_DIR + "/tests/interop/" + script + " '" + outDir + "'";
    for (const std::string &f : files) cmd += " '" + f + "'";
    return std::system(cmd.c_str()) == 0;
}

inline std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A BMP file whose info header is neither the 40-byte nor the 12-byte one (the later V4, V5 and
// OS/2 2 headers): not a BMP file for this library.
inline bool hasLaterBmpHeader(const std::string &path) {
    const std::string head = slurp(path).substr(0, 18);
    return head.size() == 18 && head[14] != 40 && head[14] != 12;
}

// Files of a suite folder whose names end with ext, sorted; empty when the suites are absent.
inline std::vector<std::string> suiteFiles(const std::string &folder, const std::string &ext) {
    std::vector<std::string> out;
    std::string dir = testhost::testdataDir();
    if (dir.empty() || !fs::is_directory(dir + "/" + folder)) return out;
    for (const auto &e : fs::directory_iterator(dir + "/" + folder))
        if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// The R, G, B samples of an image, rows top first, palette images looked up in their table.
inline std::vector<std::uint8_t> rgbOf(const TestHost::Block &b) {
    const int w = b.width(), h = b.height(), bits = b.bitCount();
    const std::size_t stride = (std::size_t(w) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(w) * h * 3);
    for (int y = h - 1; y >= 0; --y) {
        const std::uint8_t *row = b.pixels() + stride * y;
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                out.insert(out.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
                continue;
            }
            unsigned index = bits == 8   ? row[x]
                             : bits == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                         : (row[x / 8] >> (7 - x % 8)) & 1;
            const std::uint8_t *q = b.bytes.data() + 40 + 4 * index;
            out.insert(out.end(), {q[2], q[1], q[0]});
        }
    }
    return out;
}

inline std::int32_t headerField(const TestHost::Block &b, std::size_t offset) {
    std::int32_t v;
    std::memcpy(&v, b.bytes.data() + offset, 4);
    return v;
}

// Loads a file through an export that takes (file name, result variable).
inline std::int32_t load(TestHost &t, const char *exportName, const std::string &file, std::int32_t *ret = nullptr) {
    testhost::Variable &result = t.intArray(1);
    std::int32_t r = t.call(exportName, {testhost::string(file), testhost::variable(result)});
    if (ret) *ret = r;
    return TestHost::intAt(result, 0);
}

// The allocation-failure walk of a file loader (an export taking the file name and a result
// variable): every failed run makes no image and reports ErrOutOfMemory; the image of the clean
// run is deleted.
inline void walkLoadAllocations(TestHost &t, const char *exportName, const std::string &file) {
    std::int32_t made = 0;
    testhost::walkAllocations(
        t,
        [&] {
            std::int32_t ret = 0;
            made = load(t, exportName, file, &ret);
            return ret == 0;
        },
        [&](std::int64_t) {
            EXPECT_EQ(made, 0);
            EXPECT_EQ(t.lastError(), tessel::ErrOutOfMemory);
        });
    t.deleteImage(made);
}

} // namespace codectest

namespace codectest {

// What Pillow saw in a file (tests/interop/pillow_dump.py): compact JSON values by key, and
// the pixels. ok is false when Pillow could not open the file.
struct PillowView {
    bool ok = false;
    std::map<std::string, std::string> fields;
    std::string pixels;
    std::string at(const std::string &key) const {
        auto it = fields.find(key);
        return it == fields.end() ? "" : it->second;
    }
};

// Parses a dump written by pillow_dump.py.
inline PillowView parsePillowDump(const std::string &dumpFile) {
    PillowView v;
    std::string dump = slurp(dumpFile);
    std::size_t end = dump.find("\n--\n");
    if (dump.rfind("ERROR", 0) == 0 || end == std::string::npos) return v;
    std::istringstream lines(dump.substr(0, end));
    for (std::string line; std::getline(lines, line);) {
        std::size_t eq = line.find('=');
        if (eq != std::string::npos) v.fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    v.pixels = dump.substr(end + 4);
    v.ok = true;
    return v;
}

// Pillow's view of one file; the dump is written beside it.
inline PillowView pillowView(const std::string &file) {
    std::string dir = fs::path(file).parent_path().string();
    if (!runReference("pillow_dump.py", dir, {file})) return PillowView{};
    return parsePillowDump(file + ".dump");
}

} // namespace codectest
