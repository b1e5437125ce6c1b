// The host side of the call interface, shared by the script host (tessel-run) and the test
// host: script variables with storage below 4 GiB where the platform allows, an argument
// list that the plug-in's fetch callbacks walk in order, and the per-call result fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessel/host.h"

namespace tshost {

// The host's own error numbers (6 is shared with the plug-in: wrong variable type).
enum HostError : std::int32_t {
    HostErrMissing = 2,      // a required argument was omitted
    HostErrNotVariable = 5,  // a variable was required
    HostErrTypeMismatch = 6, // the argument has the wrong type
};
const char *hostErrorText(std::int32_t code);

enum class Storage { Low, Heap };

// A script variable. rec is the record the plug-in sees; storage is zeroed and always one
// byte longer than rec.size so that byte buffers read as terminated strings.
struct Variable {
    HostVariable rec{};
    Storage storage = Storage::Low;
    std::size_t mapped = 0; // bytes actually reserved
    // The most storage the host will give this variable: a host short of memory refuses to
    // grow it past this, as a real one can when a plug-in asks for more.
    std::size_t limit = SIZE_MAX;
    Variable() = default;
    Variable(const Variable &) = delete;
    Variable &operator=(const Variable &) = delete;
    ~Variable();
};

// Gives v `bytes` bytes of fresh zeroed storage (the old contents are dropped). False on failure.
bool resizeStorage(Variable &v, std::size_t bytes);
std::unique_ptr<Variable> newIntArray(std::int32_t count, std::int32_t count2 = 0, Storage s = Storage::Low);
std::unique_ptr<Variable> newBytes(std::int32_t bytes, Storage s = Storage::Low);
inline std::int32_t *ints(Variable &v) { return static_cast<std::int32_t *>(v.rec.data); }
inline std::uint8_t *bytes(Variable &v) { return static_cast<std::uint8_t *>(v.rec.data); }

struct Arg {
    enum Kind { Omitted, Int, String, Var } kind = Omitted;
    std::int32_t number = 0;
    std::string text;
    Variable *var = nullptr;
};
inline Arg omitted() { return Arg{}; }
inline Arg integer(std::int32_t n) { return Arg{Arg::Int, n, {}, nullptr}; }
inline Arg string(std::string s) { return Arg{Arg::String, 0, std::move(s), nullptr}; }
inline Arg variable(Variable &v) { return Arg{Arg::Var, 0, {}, &v}; }

struct Host {
    HostCallInfo info{};
    std::int32_t errorCode = 0;
    HostVariable *lastVariable = nullptr;
    std::int32_t currentScreenId = 0;
    std::int32_t resultValue = 0;
    char resultText[HOST_RESULT_TEXT_BYTES] = {};
    std::vector<Arg> args;
    std::size_t next = 0;
    std::vector<std::string> strings; // fetched strings, kept alive for the call
    std::function<HostScreen *(std::int32_t)> screens;
    Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;
};

// Calls an export with the given arguments. errorCode, resultValue and resultText are reset
// first; afterwards they hold what the call left.
std::int32_t callExport(Host &host, TsExport fn, std::vector<Arg> args);

} // namespace tshost
