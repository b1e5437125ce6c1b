// The test host: loads the built plug-in with dlopen, as a scripting host does, and calls its
// exports by name with integers, strings, variables or omitted arguments. Only the export tests
// have it: they see the library through the test build of the plug-in and nothing else.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "hostcore.h"
#include "testdata.h"

namespace testhost {

using tshost::Arg;
using tshost::integer;
using tshost::omitted;
using tshost::string;
using tshost::Variable;
using tshost::variable;

struct TestHost {
    void *plugin = nullptr;
    tshost::Host host;
    std::vector<std::unique_ptr<Variable>> vars;

    // Loads the plug-in at path (default: the built libtessel.so). A path other than the
    // default one gives a fresh instance with its own state.
    explicit TestHost(const std::string &path = "");
    ~TestHost();
    TestHost(const TestHost &) = delete;
    TestHost &operator=(const TestHost &) = delete;

    TsExport find(const char *name) const;
    std::int32_t call(const char *name, std::vector<Arg> args = {});

    // Variables owned by the host for the life of the TestHost. Storage defaults to the heap so
    // the sanitizer sees every overrun; Low gives addresses below 4 GiB.
    Variable &ints(std::initializer_list<std::int32_t> values, tshost::Storage s = tshost::Storage::Heap);
    Variable &intArray(std::int32_t count, std::int32_t count2 = 0, tshost::Storage s = tshost::Storage::Heap);
    Variable &bytes(std::int32_t count, tshost::Storage s = tshost::Storage::Heap);
    Variable &bytes(const std::vector<std::uint8_t> &content);
    static std::int32_t intAt(Variable &v, std::int32_t i) { return tshost::ints(v)[i]; }

    std::int32_t lastError(); // the error word, as a positive code
    void clearError();
    std::int32_t resultValue() const { return host.resultValue; }
    std::string resultText() const { return host.resultText; }

    // Allocation test switch of the loaded plug-in.
    void failAllocationAt(std::int64_t n);
    void failAllocationsAbove(std::uint64_t bytes); // 0 = any size again
    std::int64_t allocationCount();
    std::int64_t liveBlocks();

    // A new image from a header (width, height, bit count, compression, ...), palette and
    // pixels, through ts_CreateDIB; 0 on failure.
    std::int32_t createImage(std::initializer_list<std::int32_t> header, std::vector<std::int32_t> palette = {},
                             const std::vector<std::uint8_t> &pixels = {});
    void deleteImage(std::int32_t handle);
    // The image's packed block (header part, then pixels) as the plug-in holds it; empty for
    // an unknown handle. headerBytes tells where the pixels start.
    struct Block {
        std::vector<std::uint8_t> bytes;
        std::uint32_t headerBytes = 0, imageBytes = 0;
        bool operator==(const Block &) const = default;
        const std::uint8_t *pixels() const { return bytes.data() + headerBytes; }
        std::int32_t width() const;
        std::int32_t height() const;
        std::int32_t bitCount() const;
        std::uint32_t compression() const;
    };
    Block block(std::int32_t handle);
    // The image's whole block (header part + pixels) through ts_GetDIB.
    struct Snapshot {
        std::vector<std::int32_t> header, palette;
        std::vector<std::uint8_t> pixels;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot(std::int32_t handle);
};

using testsupport::scratchDir;
using testsupport::testdataDir;

} // namespace testhost
