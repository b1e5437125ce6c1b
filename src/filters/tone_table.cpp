/*
 * Fills a tone table channel by channel from one builder and applies it to an image.
 * applyToneTable checks the table, then the image, and hands forEachColor a ToneOp: its call
 * operator maps one colour through the red, green and blue tables, and row24 runs the chosen row
 * kernel on 24-bit rows unless isIdentity found every entry equal to its index.
 */
#include "filters/tone_table.h"

#include "core/error.h"
#include "filters/for_each_color.h"
#include "filters/tone_rows.h"

namespace tessel {
namespace {

bool isIdentity(const ToneTable &t) {
    for (int v = 0; v < 256; ++v)
        if (t.blue[v] != v || t.green[v] != v || t.red[v] != v) return false;
    return true;
}

struct ToneOp {
    const ToneTable *t;
    ToneRowKernel kernel;
    bool identity; // 24-bit pixels would come out as they are: leave them alone
    bool operator()(std::uint8_t &r, std::uint8_t &g, std::uint8_t &b) const {
        r = t->red[r];
        g = t->green[g];
        b = t->blue[b];
        return true;
    }
    void row24(std::uint8_t *p, std::size_t pixels) const {
        if (!identity) kernel(p, pixels, *t);
    }
    // Channel 0 is red, 1 green, and any other value blue.
    const std::uint8_t *channelTable(int channel) const {
        return channel == 0 ? t->red : channel == 1 ? t->green : t->blue;
    }
};

} // namespace

void buildToneTable(ToneTable *table, ChannelBuilder build, std::int32_t red, std::int32_t green, std::int32_t blue) {
    build(table->red, red);
    build(table->green, green);
    build(table->blue, blue);
}

bool applyToneTable(DibHandle *dib, const ToneTable *table) {
    if (!table) return fail(ErrNoArgument);
    if (!dib) return fail(ErrNoImage);
    forEachColor(dib, ToneOp{table, chosenKernel<ToneRowKernels>(), isIdentity(*table)});
    return true;
}

} // namespace tessel
