/* Ternary raster operations.  Bits 16-23 of an operation code are its truth
 * table: bit (P << 2 | S << 1 | D) gives the result for pattern bit P, source
 * bit S and destination bit D.  Every operation is computed from that table,
 * bit by bit over whole pixel words. */
#ifndef TESSEL_PLATFORM_GDI_ROP_H
#define TESSEL_PLATFORM_GDI_ROP_H

#include <cstdint>

namespace tessel::platform {

inline uint8_t ropIndex(uint32_t rop)
{
    return uint8_t(rop >> 16);
}

inline bool ropUsesSource(uint8_t code)
{
    return ((code >> 2) ^ code) & 0x33;
}

inline bool ropUsesPattern(uint8_t code)
{
    return ((code >> 4) ^ code) & 0x0F;
}

inline bool ropUsesDestination(uint8_t code)
{
    return ((code >> 1) ^ code) & 0x55;
}

inline uint32_t ropApply(uint8_t code, uint32_t p, uint32_t s, uint32_t d)
{
    switch (code) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x55: return ~d;
    default: break;
    }
    uint32_t result = 0;
    for (int i = 0; i < 8; ++i) {
        if (code >> i & 1)
            result |= (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
    }
    return result;
}

}  // namespace tessel::platform

#endif
