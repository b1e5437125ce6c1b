// The export layer's shared helpers. Every ts_ export follows one pattern: fetch all of its
// arguments in order, return the host's error number if a fetch failed, check integer
// variables (6 when one is not), call one worker, store results, return 0 / -1 / -N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>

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
inline std::int32_t fetchInt(HostCallInfo *call) { return call->fetchInt(call); }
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

// Registers dib (null = failure) and stores its handle value (0 on failure) into result.
// Returns the export's result: 0 for a new handle, -1 otherwise.
std::int32_t storeHandle(HostCallInfo *call, VarArg &result, DibPtr dib);
// Writes text into the host's result-text buffer, truncated to fit.
void setResultText(HostCallInfo *call, const char *text);

inline std::int32_t exportResult(bool ok) { return ok ? 0 : -1; }

// The argument reader: each kind fetches one argument.
struct ImageArg {
    static DibHandle *fetch(HostCallInfo *call) { return fetchImage(call); }
};
template <std::int32_t Fallback = 0> struct IntArg {
    static std::int32_t fetch(HostCallInfo *call) { return fetchIntOr(call, Fallback); }
};
struct StringArg {
    static const char *fetch(HostCallInfo *call) { return fetchString(call); }
};

// An export that is its fetches, in order, one error check and one worker call that reports
// success: 0, -1, or the host's error number when a fetch failed.
template <auto Worker, typename... Args> std::int32_t callExport(HostCallInfo *call) {
    std::tuple<decltype(Args::fetch(call))...> args{Args::fetch(call)...}; // braces fetch left to right
    if (std::int32_t e = hostError(call)) return e;
    return exportResult(std::apply(Worker, args));
}

} // namespace tessel
