/*
 * Implements an in-process script host through which plug-in exports are called. callExport loads
 * an argument list into the Host and hands the export the Host's info record. The record's
 * callbacks pull arguments one by one through a shared cursor, copy strings into per-call storage,
 * keep the first error code raised, and grow variables on request. Variables own their storage:
 * heap blocks, or on request mappings below 4 GiB, falling back to the heap where none can be had.
 * resizeVariable recovers the Variable from its record pointer alone, so the record must stay the
 * Variable's first member.
 */
#include "hostcore.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace tshost {
namespace {

// Frees by the same route the storage was made with, then clears data and mapped, so a second
// release finds nothing to free.
void releaseStorage(Variable &v) {
    if (!v.rec.data) return;
    if (v.storage == Storage::Low)
        munmap(v.rec.data, v.mapped);
    else
        std::free(v.rec.data);
    v.rec.data = nullptr;
    v.mapped = 0;
}

void *reserveLow(std::size_t bytes) {
#ifdef MAP_32BIT
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
#elif defined(MAP_FIXED_NOREPLACE)
    // Processors without MAP_32BIT (64-bit ARM): the first free place below 4 GiB, from 256 MiB
    // on, looked for from where the last one was found (wrapping round once), never over a
    // mapping that is already there.
    constexpr std::uintptr_t First = std::uintptr_t(1) << 28, End = std::uintptr_t(1) << 32, Step = 1 << 20;
    // The next search starts just after the last mapping found, so repeated reservations do not
    // retry taken ranges first.
    static std::atomic<std::uintptr_t> next{First};
    // Requests are rounded up to whole 1 MiB steps: 4096 bytes takes one step and 1.5 MiB takes
    // two. A request larger than the 3.75 GiB window fails the loop test at once.
    std::uintptr_t room = (bytes + Step - 1) / Step * Step, at = next.load();
    for (std::uintptr_t tried = 0; tried < End - First && room <= End - First; tried += Step, at += Step) {
        // A range that would cross 4 GiB sends the search back to 256 MiB, and tried limits the
        // scan to one pass over the window.
        if (at + room > End) at = First;
        void *p = mmap(reinterpret_cast<void *>(at), bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (p == MAP_FAILED) continue;
        if (p != reinterpret_cast<void *>(at)) { // a kernel before 4.17 takes the flag as a hint
            munmap(p, bytes);
            return nullptr;
        }
        next.store(at + room);
        return p;
    }
    return nullptr;
#else
    (void)bytes;
    return nullptr;
#endif
}

Host &hostOf(HostCallInfo *call) { return *static_cast<Host *>(call->host); }

// The next argument, or nullptr when the list is used up (which counts as omitted).
Arg *nextArg(HostCallInfo *call) {
    Host &h = hostOf(call);
    // The cursor still advances past the end, so each fetch after the list runs out also counts as
    // omitted.
    if (h.next >= h.args.size()) {
        ++h.next;
        return nullptr;
    }
    return &h.args[h.next++];
}

void fail(HostCallInfo *call, std::int32_t code) {
    // Only the first error of a call is kept, and later failures leave it as is.
    if (*call->errorCode == 0) *call->errorCode = code;
}

void *fetchVariable(HostCallInfo *call) {
    Arg *a = nextArg(call);
    if (!a || a->kind == Arg::Omitted) {
        fail(call, HostErrMissing);
        return nullptr;
    }
    if (a->kind != Arg::Var) {
        fail(call, HostErrNotVariable);
        return nullptr;
    }
    *call->lastVariable = &a->var->rec;
    return a->var->rec.data;
}

// Accepts a literal integer, or an integer variable of at least 4 bytes whose first element is
// taken. Anything else records a type mismatch.
bool intOf(HostCallInfo *call, const Arg &a, std::int32_t *out) {
    if (a.kind == Arg::Int) {
        *out = a.number;
        return true;
    }
    if (a.kind == Arg::Var && a.var->rec.type == HOST_TYPE_INT && a.var->rec.size >= 4) {
        std::memcpy(out, a.var->rec.data, 4);
        return true;
    }
    fail(call, HostErrTypeMismatch);
    return false;
}

std::int32_t fetchIntOr(HostCallInfo *call, std::int32_t fallback) {
    Arg *a = nextArg(call);
    if (!a || a->kind == Arg::Omitted) return fallback;
    std::int32_t value = 0;
    // A given argument of the wrong kind yields 0 rather than the fallback, with the mismatch
    // recorded.
    return intOf(call, *a, &value) ? value : 0;
}

std::int32_t fetchInt(HostCallInfo *call) {
    Arg *a = nextArg(call);
    if (!a || a->kind == Arg::Omitted) {
        fail(call, HostErrMissing);
        return 0;
    }
    std::int32_t value = 0;
    return intOf(call, *a, &value) ? value : 0;
}

char *fetchStringOr(HostCallInfo *call, char *fallback) {
    Arg *a = nextArg(call);
    if (!a || a->kind == Arg::Omitted) return fallback;
    if (a->kind == Arg::String) {
        Host &h = hostOf(call);
        // callExport reserves one slot per argument, so this push never reallocates and pointers
        // returned earlier in the call stay valid.
        h.strings.push_back(a->text);
        return h.strings.back().data();
    }
    // A non-integer variable's data is returned in place, not copied.
    if (a->kind == Arg::Var && a->var->rec.type != HOST_TYPE_INT) return static_cast<char *>(a->var->rec.data);
    fail(call, HostErrTypeMismatch);
    return nullptr;
}

char *fetchString(HostCallInfo *call) {
    Host &h = hostOf(call);
    // Omission is checked before anything is consumed, so a missing string reports HostErrMissing
    // instead of taking the fallback.
    if (h.next >= h.args.size() || h.args[h.next].kind == Arg::Omitted) {
        ++h.next;
        fail(call, HostErrMissing);
        return nullptr;
    }
    return fetchStringOr(call, nullptr);
}

std::int32_t resizeVariable(HostCallInfo *, HostVariable *var, std::int32_t bytes, std::int32_t) {
    // Returns 0 on success and 1 on failure. A negative size fails and leaves the variable
    // unchanged.
    if (bytes < 0) return 1;
    // The record sits first in Variable, so the host finds its own variable from it.
    auto *v = reinterpret_cast<Variable *>(var);
    return resizeStorage(*v, std::size_t(bytes)) ? 0 : 1;
}

HostScreen *lookupScreen(HostCallInfo *call, std::int32_t id) {
    Host &h = hostOf(call);
    return h.screens ? h.screens(id) : nullptr;
}

} // namespace

const char *hostErrorText(std::int32_t code) {
    switch (code) {
    case HostErrMissing: return "argument missing";
    case HostErrNotVariable: return "a variable is required";
    case HostErrTypeMismatch: return "type mismatch";
    default: return "host error";
    }
}

Variable::~Variable() { releaseStorage(*this); }

bool resizeStorage(Variable &v, std::size_t bytes) {
    // A size above the variable's limit fails, which is how a variable that cannot grow is
    // modelled.
    if (bytes > 0x7FFFFFF0u || bytes > v.limit) return false;
    // One byte past the size is allocated and zeroed: 10 bytes allocates 11.
    std::size_t want = bytes + 1;
    void *p = nullptr;
    std::size_t mapped = want;
    if (v.storage == Storage::Low) {
        // Low mappings are whole pages, so 11 bytes maps 4096.
        mapped = (want + 4095) / 4096 * 4096;
        p = reserveLow(mapped);
        // The switch to the heap is kept, so later resizes and releaseStorage use the heap path.
        if (!p) v.storage = Storage::Heap, mapped = want; // no low memory here: fall back to the heap
    }
    if (!p) p = std::calloc(want, 1);
    if (!p) return false;
    // The old block is released only after the new one exists, so a failed resize leaves the
    // variable intact. Contents are not carried over; the new block starts zeroed.
    releaseStorage(v);
    v.rec.data = p;
    v.mapped = mapped;
    v.rec.size = std::int32_t(bytes);
    return true;
}

std::unique_ptr<Variable> newIntArray(std::int32_t count, std::int32_t count2, Storage s) {
    auto v = std::make_unique<Variable>();
    v->storage = s;
    // Counts below 1 are taken as 1, so count 0 still gets one 4-byte element. The element cap
    // keeps the multiplication by 4 from overflowing.
    std::int64_t elements = std::int64_t(count < 1 ? 1 : count) * (count2 < 1 ? 1 : count2);
    if (elements > 0x1FFFFFFF || !resizeStorage(*v, std::size_t(elements) * 4)) return nullptr;
    v->rec.type = HOST_TYPE_INT;
    v->rec.count = count < 1 ? 1 : count;
    v->rec.count2 = count2;
    return v;
}

std::unique_ptr<Variable> newBytes(std::int32_t bytes, Storage s) {
    auto v = std::make_unique<Variable>();
    v->storage = s;
    // A byte buffer always has room for at least one integer, as a host's string variables do.
    if (!resizeStorage(*v, std::size_t(bytes < 4 ? 4 : bytes))) return nullptr;
    v->rec.type = HOST_TYPE_STRING;
    v->rec.count = 1;
    return v;
}

Host::Host() {
    info.errorCode = &errorCode;
    info.lastVariable = &lastVariable;
    info.currentScreenId = &currentScreenId;
    info.resultValue = &resultValue;
    info.resultText = resultText;
    info.fetchVariable = fetchVariable;
    info.fetchInt = fetchInt;
    info.fetchIntOr = fetchIntOr;
    info.fetchString = fetchString;
    info.fetchStringOr = fetchStringOr;
    info.resizeVariable = resizeVariable;
    info.lookupScreen = lookupScreen;
    // The record points at this Host's own fields and the callbacks find the Host through this
    // pointer, so the Host must stay where it is while exports are called.
    info.host = this;
}

std::int32_t callExport(Host &host, TsExport fn, std::vector<Arg> args) {
    host.args = std::move(args);
    host.next = 0;
    host.strings.clear();
    host.strings.reserve(host.args.size());
    // Per-call outputs are reset so that an error or result from the previous call does not carry
    // into this one.
    host.errorCode = 0;
    host.lastVariable = nullptr;
    host.resultValue = 0;
    std::memset(host.resultText, 0, sizeof host.resultText);
    return fn(&host.info, 0, 0, 0);
}

} // namespace tshost
