// Colour filters: tone tables, grey, repaint, channel replacement.
#include <algorithm>

#include "filters/filters.h"
#include "filters/tone_table.h"
#include "hostapi/export.h"
#include "hostapi/script_records.h"

using namespace tessel;

namespace {

// A filter whose three parameters (red, green, blue) each build one channel's table.
struct ToneFilter {
    ChannelBuilder build;
    std::int32_t fallback, low, high; // default parameter and the export's clamping
};

constexpr ToneFilter Contrast{contrastChannel, 0, -255, 255};
constexpr ToneFilter Gamma{gammaChannel, 1000, 0, 65535};
constexpr ToneFilter Shade{shadeChannel, 1000, 0, INT32_MAX};
constexpr ToneFilter Tone{toneChannel, 0, -255, 255};

std::int32_t toneFilterExport(HostCallInfo *call, const ToneFilter &filter) {
    DibHandle *dib = fetchImage(call);
    std::int32_t k[3];
    for (std::int32_t &parameter : k) parameter = fetchIntOr(call, filter.fallback);
    if (std::int32_t e = hostError(call)) return e;
    for (std::int32_t &parameter : k) parameter = std::clamp(parameter, filter.low, filter.high);
    ToneTable table;
    buildToneTable(&table, filter.build, k[0], k[1], k[2]);
    return exportResult(applyToneTable(dib, &table));
}

constexpr std::int32_t TableEntries = 256;

// A script's channel table: an integer array of at least 256 elements in one dimension.
bool fetchChannelTable(HostCallInfo *call, std::int32_t values[TableEntries], std::int32_t *result) {
    VarArg v = fetchVar(call);
    if ((*result = hostError(call))) return false;
    if (!isIntVariable(v, TableEntries) || v.var->count2 != 0) {
        *result = HostWrongType;
        return false;
    }
    readInts(v, values, TableEntries);
    return true;
}

} // namespace

TS_EXPORT_FUNCTION(ts_ContrastDIB) { return toneFilterExport(call, Contrast); }
TS_EXPORT_FUNCTION(ts_GammaDIB) { return toneFilterExport(call, Gamma); }
TS_EXPORT_FUNCTION(ts_ShadeDIB) { return toneFilterExport(call, Shade); }
TS_EXPORT_FUNCTION(ts_ToneDIB) { return toneFilterExport(call, Tone); }

TS_EXPORT_FUNCTION(ts_TableDIB) {
    DibHandle *dib = fetchImage(call);
    std::int32_t red[TableEntries], green[TableEntries], blue[TableEntries], result = 0;
    for (std::int32_t *values : {red, green, blue})
        if (!fetchChannelTable(call, values, &result)) return result;
    ToneTable table;
    tableChannel(table.red, red);
    tableChannel(table.green, green);
    tableChannel(table.blue, blue);
    return exportResult(applyToneTable(dib, &table));
}

TS_EXPORT_FUNCTION(ts_GrayDIB) { return callExport<grayDib, ImageArg, IntArg<>>(call); }

TS_EXPORT_FUNCTION(ts_ReplaceDIB) {
    DibHandle *dib = fetchImage(call);
    std::int32_t red = fetchIntOr(call, 0), green = fetchIntOr(call, 1), blue = fetchIntOr(call, 2);
    if (std::int32_t e = hostError(call)) return e;
    // Only the low 16 bits count, read as unsigned: -1 selects 65535 % 3 = red.
    return exportResult(replaceChannels(dib, red & 0xFFFF, green & 0xFFFF, blue & 0xFFFF));
}

TS_EXPORT_FUNCTION(ts_RepaintDIB) {
    DibHandle *dib = fetchImage(call);
    VarArg from = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!isIntVariable(from)) return HostWrongType;
    VarArg to = fetchVar(call);
    if (std::int32_t e = hostError(call)) return e;
    if (!isIntVariable(to)) return HostWrongType;
    std::int32_t count = fetchIntOr(call, 1);
    if (std::int32_t e = hostError(call)) return e;
    if (!dib) {
        setError(ErrNoImage);
        return -1;
    }
    // A count the lists cannot supply would read past them: refused before anything changes.
    if (count < 0 || count > intCapacity(from) || count > intCapacity(to)) {
        setError(ErrNoArgument);
        return -1;
    }
    Array<RepaintPair> pairs = allocArray<RepaintPair>(std::size_t(count), false);
    if (!pairs) {
        setError(ErrOutOfMemory);
        return -1;
    }
    const auto *fromColours = static_cast<const std::int32_t *>(from.value);
    const auto *toColours = static_cast<const std::int32_t *>(to.value);
    for (std::int32_t i = 0; i < count; ++i)
        pairs[i] = RepaintPair{colourRefFromScript(fromColours[i]), colourRefFromScript(toColours[i])};
    return exportResult(repaintDib(dib, pairs.get(), count));
}
