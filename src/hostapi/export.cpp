/*
 * Implements the variable helpers that argument kinds and exports share: fetching a variable with
 * its host record, bounding reads by the storage really held, and growing storage through the
 * host's resizeVariable. Writes go through resizeBytes, which reloads the value address after each
 * host resize, so copies made afterwards land in the new storage.
 */
#include "hostapi/export.h"

#include <algorithm>
#include <cstring>

namespace tessel {

VarArg fetchVar(HostCallInfo *call) {
    VarArg v;
    v.value = call->fetchVariable(call);
    // A missing host record clears the value too, so later helpers see an empty VarArg rather than
    // an address with no size behind it.
    if (v.value && call->lastVariable) v.var = *call->lastVariable;
    if (!v.var) v.value = nullptr;
    return v;
}

std::int32_t intCapacity(const VarArg &v) {
    if (!v.var || !v.value || v.var->size <= 0) return 0;
    // A count2 of 0 counts as one dimension; e.g. count 10, count2 3 and size 100 give min(30, 25)
    // = 25 elements, and a negative product gives 0.
    std::int64_t elements = std::int64_t(v.var->count) * std::max<std::int32_t>(v.var->count2, 1);
    return std::int32_t(std::max<std::int64_t>(0, std::min<std::int64_t>(elements, v.var->size / 4)));
}

bool isIntVariable(const VarArg &v, std::int32_t minElements) {
    return v.var && v.var->type == HOST_TYPE_INT && intCapacity(v) >= minElements;
}

void readInts(const VarArg &v, std::int32_t *out, std::int32_t n) {
    std::int32_t have = std::min(n, intCapacity(v));
    if (have > 0) std::memcpy(out, v.value, sizeof(std::int32_t) * std::size_t(have));
    for (std::int32_t i = std::max(have, 0); i < n; ++i) out[i] = 0;
}

void markInt(VarArg &v) {
    if (v.var) v.var->type = HOST_TYPE_INT;
}

bool resizeBytes(HostCallInfo *call, VarArg &v, std::int32_t bytes, Resize when) {
    if (!v.var) return fail(ErrNoArgument);
    // WhenShort skips the host call when the storage already fits; Always asks the host even then.
    if (when == Resize::WhenShort && v.var->size >= bytes && v.value) return true;
    if (call->resizeVariable(call, v.var, bytes, 0) != 0 || v.var->size < bytes || !v.var->data)
        return fail(ErrOutOfMemory);
    v.value = v.var->data;
    return true;
}

bool resizeInts(HostCallInfo *call, VarArg &v, std::int32_t count, Resize when) {
    // The cap keeps count * 4 from overflowing; a zero count still reserves one element's four
    // bytes.
    if (count < 0 || count > INT32_MAX / 4) return fail(ErrOutOfMemory);
    if (!resizeBytes(call, v, std::max(count, 1) * 4, when)) return false;
    v.var->type = HOST_TYPE_INT;
    v.var->count = count;
    v.var->count2 = 0;
    return true;
}

bool preparePalette(HostCallInfo *call, VarArg &v, std::int32_t entries, EmptyPalette empty) {
    constexpr std::int32_t alwaysResizedAbove = 16;
    if (entries == 0 && empty == EmptyPalette::MarkOnly) {
        if (v.var) v.var->type = HOST_TYPE_INT, v.var->count = 0, v.var->count2 = 0;
        return true;
    }
    return resizeInts(call, v, entries, entries > alwaysResizedAbove ? Resize::Always : Resize::WhenShort);
}

void writeInts(VarArg &v, const std::int32_t *values, std::int32_t n) {
    if (!v.value || !v.var) return;
    // The bound is the storage size alone, not the variable's element count.
    std::int32_t room = std::max<std::int32_t>(0, v.var->size / 4);
    std::memcpy(v.value, values, sizeof(std::int32_t) * std::size_t(std::min(n, room)));
}

bool storeInt(HostCallInfo *call, VarArg &v, std::int32_t value) {
    markInt(v);
    if (!resizeBytes(call, v, 4)) return false;
    std::memcpy(v.value, &value, sizeof value);
    return true;
}

std::int32_t storeHandle(HostCallInfo *call, VarArg &result, DibPtr dib) {
    std::int32_t value = issueHandle(std::move(dib));
    if (!storeInt(call, result, value) && value) {
        releaseHandle(value); // the script would never learn this value, so it must not live on
        return -1;
    }
    return value ? 0 : -1;
}

void setResultText(HostCallInfo *call, const char *text) {
    if (!call->resultText) return;
    // One byte is always kept for the terminating zero.
    std::size_t n = std::min<std::size_t>(std::strlen(text), HOST_RESULT_TEXT_BYTES - 1);
    std::memcpy(call->resultText, text, n);
    call->resultText[n] = '\0';
}

} // namespace tessel
