// The export layer's shared helpers. Every ts_ export follows one pattern: read its arguments in
// order through the argument reader (readArgs, callExport), return the reading's result if it
// failed (the host's error number, 6 for a variable that is not an integer one), call one
// worker, store results, return 0 / -1 / -N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/dib.h"
#include "core/error.h"
#include "hostapi/handle_table.h"
#include "tessel/host.h"

// Defines an export with the one signature the host calls.
#define TS_EXPORT_FUNCTION(name)                                                                                       \
    extern "C" TS_EXPORT std::int32_t TS_CALL name([[maybe_unused]] HostCallInfo *call, std::int32_t, std::int32_t,    \
                                                   std::int32_t)

namespace tessel {

// Host error number returned when a variable argument is not an integer variable.
constexpr std::int32_t HostWrongType = 6;

// A fetched variable: the host's record and the address of its value.
struct VarArg {
    HostVariable *var = nullptr;
    void *value = nullptr;
};

VarArg fetchVar(HostCallInfo *call);
inline std::int32_t fetchIntOr(HostCallInfo *call, std::int32_t fallback) { return call->fetchIntOr(call, fallback); }
inline const char *fetchString(HostCallInfo *call) { return call->fetchString(call); }
inline char *fetchStringOr(HostCallInfo *call) { return call->fetchStringOr(call, nullptr); }
// A handle argument (fetchInt) resolved to its image; nullptr for 0 or an unknown value.
inline DibHandle *fetchImage(HostCallInfo *call) { return lookupHandle(call->fetchInt(call)); }

// The host's error number once a fetch has failed, else 0.
inline std::int32_t hostError(HostCallInfo *call) { return *call->errorCode; }

// Elements in all dimensions, bounded by the storage the host really holds.
std::int32_t intCapacity(const VarArg &v);
// True for an integer variable (type word 4) with at least minElements elements.
bool isIntVariable(const VarArg &v, std::int32_t minElements = 0);
// Copies up to n integers out of a variable; elements it does not hold read as 0.
void readInts(const VarArg &v, std::int32_t *out, std::int32_t n);

// Sets the type word to integer.
void markInt(VarArg &v);
// Sets the type word and stores value into element 0; false with ErrOutOfMemory if the
// variable had no room and could not be resized.
bool storeInt(HostCallInfo *call, VarArg &v, std::int32_t value);
// When the host's resizeVariable is asked: only for storage that is too small, or on every call
// where an export's contract says it resizes (what a resize does is the host's business).
enum class Resize { WhenShort, Always };
// Gives v room for count integers (through the host), sets its type word and count; false with
// ErrOutOfMemory on failure.
bool resizeInts(HostCallInfo *call, VarArg &v, std::int32_t count, Resize when = Resize::WhenShort);
// Gives v at least bytes bytes of storage; false with ErrOutOfMemory on failure.
bool resizeBytes(HostCallInfo *call, VarArg &v, std::int32_t bytes, Resize when = Resize::WhenShort);
// Stores up to n integers into elements 0.. of an integer variable that already has room.
void writeInts(VarArg &v, const std::int32_t *values, std::int32_t n);
// What an empty colour table asks of the palette variable: ts_GetDIB and ts_PaletteDIB give it
// room for one element (asking the host when it has none, failing without a variable), ts_InfoPNG
// only marks it an empty integer array.
enum class EmptyPalette { OneElement, MarkOnly };
// Makes v an integer array of entries colours: above 16 entries the host is always asked to
// resize it; with fewer it is grown only when its storage cannot hold them.
bool preparePalette(HostCallInfo *call, VarArg &v, std::int32_t entries, EmptyPalette empty);

// Registers dib (null = failure) and stores its handle value (0 on failure) into result.
// Returns the export's result: 0 for a new handle, -1 otherwise.
std::int32_t storeHandle(HostCallInfo *call, VarArg &result, DibPtr dib);
// Writes text into the host's result-text buffer, truncated to fit.
void setResultText(HostCallInfo *call, const char *text);

inline std::int32_t exportResult(bool ok) { return ok ? 0 : -1; }

// The argument reader. Each kind reads one argument: Value is what the export receives, read()
// fetches it. Kinds read in order until one stops the reading (a fetch it must check at once
// failed, a variable of the wrong type, ...) with the export's result; what follows is then not
// fetched and stays empty. Plain kinds leave a failed fetch to the one check at the end.
struct ArgReader {
    HostCallInfo *call;
    std::int32_t stopped = 0; // the export's result once a kind has stopped the reading

    // Stops with the host's error number when a fetch so far failed.
    void stopOnHostError() { stopped = hostError(call); }
    // The reading's result once every argument is read: what stopped it, else the host's error
    // number if a fetch failed, else 0.
    std::int32_t finish() {
        if (!stopped) stopOnHostError();
        return stopped;
    }
};

struct ImageArg {
    using Value = DibHandle *;
    static Value read(ArgReader &r) { return fetchImage(r.call); }
};
template <std::int32_t Fallback = 0> struct IntArg {
    using Value = std::int32_t;
    static Value read(ArgReader &r) { return fetchIntOr(r.call, Fallback); }
};
struct StringArg {
    using Value = const char *;
    static Value read(ArgReader &r) { return fetchString(r.call); }
};
// A string that may be omitted (null then).
struct OptionalStringArg {
    using Value = char *;
    static Value read(ArgReader &r) { return fetchStringOr(r.call); }
};
// Any variable, unchecked: the export decides what its type word and storage allow.
struct VariableArg {
    using Value = VarArg;
    static Value read(ArgReader &r) { return fetchVar(r.call); }
};

// Kind, with the host's error checked as soon as it is fetched.
template <typename Kind> struct Checked {
    using Value = typename Kind::Value;
    static Value read(ArgReader &r) {
        Value v = Kind::read(r);
        r.stopOnHostError();
        return v;
    }
};

// An integer array the export reads: checked at once, then an integer variable of at least
// MinElements elements or the reading stops with HostWrongType.
template <std::int32_t MinElements = 0> struct IntArrayArg {
    using Value = VarArg;
    static Value read(ArgReader &r) {
        VarArg v = Checked<VariableArg>::read(r);
        if (!r.stopped && !isIntVariable(v, MinElements)) r.stopped = HostWrongType;
        return v;
    }
};

// A variable the export stores integers into (a new handle, a header): checked at once, and
// once the fetches so far have succeeded its type word is integer, whatever follows.
struct IntOutArg {
    using Value = VarArg;
    static Value read(ArgReader &r) {
        VarArg v = Checked<VariableArg>::read(r);
        if (!r.stopped) markInt(v);
        return v;
    }
};

// One argument; nothing is fetched once the reading has stopped.
template <typename Kind> typename Kind::Value readArg(ArgReader &r) {
    return r.stopped ? typename Kind::Value{} : Kind::read(r);
}

// Reads the arguments in order. The first element is the export's result when the reading
// failed (the host's error number, HostWrongType, or what a kind stopped with), else 0.
template <typename... Kinds> std::tuple<std::int32_t, typename Kinds::Value...> readArgs(HostCallInfo *call) {
    ArgReader r{call};
    std::tuple<typename Kinds::Value...> values{readArg<Kinds>(r)...}; // braces read left to right
    return std::tuple_cat(std::tuple<std::int32_t>{r.finish()}, std::move(values));
}

// An export that is its fetches, in order, one error check and one worker call that reports
// success: 0, -1, or the reading's result when it failed.
template <auto Worker, typename... Kinds> std::int32_t callExport(HostCallInfo *call) {
    auto read = readArgs<Kinds...>(call);
    if (std::int32_t e = std::get<0>(read)) return e;
    return exportResult(std::apply([](std::int32_t, auto &...args) { return Worker(args...); }, read));
}

template <auto Worker, typename Read, std::size_t... I>
std::int32_t storeNewImage(HostCallInfo *call, Read &read, std::index_sequence<I...>) {
    return storeHandle(call, std::get<sizeof...(I) + 1>(read), Worker(std::get<I + 1>(read)...));
}

// The same for a worker that makes an image from the arguments before the last, which is the
// variable (IntOutArg) that receives its handle: 0 for a new handle, else -1.
template <auto Worker, typename... Kinds> std::int32_t imageExport(HostCallInfo *call) {
    constexpr std::size_t workerArgs = sizeof...(Kinds) - 1;
    static_assert(std::is_same_v<std::tuple_element_t<workerArgs, std::tuple<Kinds...>>, IntOutArg>);
    auto read = readArgs<Kinds...>(call);
    if (std::int32_t e = std::get<0>(read)) return e;
    return storeNewImage<Worker>(call, read, std::make_index_sequence<workerArgs>{});
}

} // namespace tessel
