// An n-bit colour channel widened to 8 bits, as the answers themselves: v x 255 / (2^n - 1),
// rounded half up, for every value of the channel widths images commonly have (16-bit images'
// 5 and 6 bits, and 1 to 4). A test that reads such a channel looks its answer up here instead
// of working it out the way the library does.
#pragma once

#include <cstdint>

namespace widened {

constexpr std::uint8_t Widened1[2] = {0, 255};
constexpr std::uint8_t Widened2[4] = {0, 85, 170, 255};
constexpr std::uint8_t Widened3[8] = {0, 36, 73, 109, 146, 182, 219, 255};
constexpr std::uint8_t Widened4[16] = {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255};
constexpr std::uint8_t Widened5[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,  90,  99,  107, 115, 123,
                                       132, 140, 148, 156, 165, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
constexpr std::uint8_t Widened6[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,  53,  57,  61,
                                       65,  69,  73,  77,  81,  85,  89,  93,  97,  101, 105, 109, 113, 117, 121, 125,
                                       130, 134, 138, 142, 146, 150, 154, 158, 162, 166, 170, 174, 178, 182, 186, 190,
                                       194, 198, 202, 206, 210, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};

// The table for a channel of `bits` bits, or null where none is written out.
constexpr const std::uint8_t *table(unsigned bits) {
    constexpr const std::uint8_t *tables[] = {nullptr, Widened1, Widened2, Widened3, Widened4, Widened5, Widened6};
    return bits < sizeof tables / sizeof tables[0] ? tables[bits] : nullptr;
}

} // namespace widened
