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

template <const ToneFilter &F>
bool toneFilter(DibHandle *dib, std::int32_t red, std::int32_t green, std::int32_t blue) {
    ToneTable table;
    buildToneTable(&table, F.build, std::clamp(red, F.low, F.high), std::clamp(green, F.low, F.high),
                   std::clamp(blue, F.low, F.high));
    return applyToneTable(dib, &table);
}

template <const ToneFilter &F> std::int32_t toneFilterExport(HostCallInfo *call) {
    using Parameter = IntArg<F.fallback>;
    return callExport<toneFilter<F>, ImageArg, Parameter, Parameter, Parameter>(call);
}

constexpr std::int32_t TableEntries = 256;

// A script's channel table: an integer array of at least 256 elements in one dimension, read
// as soon as it is fetched.
struct ChannelTable {
    std::int32_t values[TableEntries];
};
struct ChannelTableArg {
    using Value = ChannelTable;
    static Value read(ArgReader &r) {
        ChannelTable table{};
        VarArg v = IntArrayArg<TableEntries>::read(r);
        if (!r.stopped && v.var->count2 != 0) r.stopped = HostWrongType;
        if (!r.stopped) readInts(v, table.values, TableEntries);
        return table;
    }
};

bool tableFilter(DibHandle *dib, const ChannelTable &red, const ChannelTable &green, const ChannelTable &blue) {
    ToneTable table;
    tableChannel(table.red, red.values);
    tableChannel(table.green, green.values);
    tableChannel(table.blue, blue.values);
    return applyToneTable(dib, &table);
}

// Only the low 16 bits of a selector count, read as unsigned: -1 selects 65535 % 3 = red.
bool replaceLow16(DibHandle *dib, std::int32_t red, std::int32_t green, std::int32_t blue) {
    return replaceChannels(dib, red & 0xFFFF, green & 0xFFFF, blue & 0xFFFF);
}

// The script's two colour lists as pairs. A count the lists cannot supply would read past
// them: refused before anything changes.
bool repaintFromLists(DibHandle *dib, const VarArg &from, const VarArg &to, std::int32_t count) {
    if (!dib) return fail(ErrNoImage);
    if (count < 0 || count > intCapacity(from) || count > intCapacity(to)) return fail(ErrNoArgument);
    Array<RepaintPair> pairs = allocArray<RepaintPair>(std::size_t(count), false);
    if (!pairs) return fail(ErrOutOfMemory);
    const auto *fromColours = static_cast<const std::int32_t *>(from.value);
    const auto *toColours = static_cast<const std::int32_t *>(to.value);
    for (std::int32_t i = 0; i < count; ++i)
        pairs[i] = RepaintPair{colourRefFromScript(fromColours[i]), colourRefFromScript(toColours[i])};
    return repaintDib(dib, pairs.get(), count);
}

} // namespace

TS_EXPORT_FUNCTION(ts_ContrastDIB) { return toneFilterExport<Contrast>(call); }
TS_EXPORT_FUNCTION(ts_GammaDIB) { return toneFilterExport<Gamma>(call); }
TS_EXPORT_FUNCTION(ts_ShadeDIB) { return toneFilterExport<Shade>(call); }
TS_EXPORT_FUNCTION(ts_ToneDIB) { return toneFilterExport<Tone>(call); }

TS_EXPORT_FUNCTION(ts_TableDIB) {
    return callExport<tableFilter, ImageArg, ChannelTableArg, ChannelTableArg, ChannelTableArg>(call);
}

TS_EXPORT_FUNCTION(ts_GrayDIB) { return callExport<grayDib, ImageArg, IntArg<>>(call); }
TS_EXPORT_FUNCTION(ts_ReplaceDIB) { return callExport<replaceLow16, ImageArg, IntArg<0>, IntArg<1>, IntArg<2>>(call); }

TS_EXPORT_FUNCTION(ts_RepaintDIB) {
    return callExport<repaintFromLists, ImageArg, IntArrayArg<>, IntArrayArg<>, IntArg<1>>(call);
}
