// Per-channel lookup tables and the filters built on them: table, contrast, gamma, shade, tone.
#pragma once

#include <cstdint>

#include "core/dib.h"

namespace tessel {

// Blue table (0-255), green (256-511), red (512-767): entry v is the new value for old value v.
struct ToneTable {
    std::uint8_t blue[256], green[256], red[256];
};

// One channel's table for each filter, from the channel's parameter as the export clamped it.
void contrastChannel(std::uint8_t table[256], std::int32_t k);
void gammaChannel(std::uint8_t table[256], std::int32_t k);
void shadeChannel(std::uint8_t table[256], std::int32_t k);
void toneChannel(std::uint8_t table[256], std::int32_t k);
void tableChannel(std::uint8_t table[256], const std::int32_t values[256]);

using ChannelBuilder = void (*)(std::uint8_t table[256], std::int32_t k);
// A table whose three channels come from one builder with the parameters red, green, blue.
void buildToneTable(ToneTable *table, ChannelBuilder build, std::int32_t red, std::int32_t green, std::int32_t blue);

// Rewrites every colour of the image through the table. False with ErrNoArgument for no
// table, ErrNoImage for no image.
bool applyToneTable(DibHandle *dib, const ToneTable *table);

} // namespace tessel
