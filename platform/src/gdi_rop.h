/* Ternary raster operations.  Bits 16-23 of an operation code are its truth
 * table: bit (P << 2 | S << 1 | D) gives the result for pattern bit P, source
 * bit S and destination bit D.  Every operation is computed from that table,
 * bit by bit over whole pixel words. */
#ifndef TESSEL_PLATFORM_GDI_ROP_H
#define TESSEL_PLATFORM_GDI_ROP_H

#include <cstdint>

namespace tessel::platform {

inline uint8_t ropIndex(uint32_t rop) { return uint8_t(rop >> 16); }

inline bool ropUsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }

inline bool ropUsesPattern(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }

inline bool ropUsesDestination(uint8_t code) { return ((code >> 1) ^ code) & 0x55; }

/* One half of the table: the operation over source and destination for one
 * value of the pattern bit.  Table bit (S << 1 | D) gives the result. */
inline uint32_t binaryApply(unsigned table, uint32_t s, uint32_t d) {
    switch (table & 15) {
    case 0: return 0;
    case 1: return ~(s | d);
    case 2: return ~s & d;
    case 3: return ~s;
    case 4: return s & ~d;
    case 5: return ~d;
    case 6: return s ^ d;
    case 7: return ~(s & d);
    case 8: return s & d;
    case 9: return ~(s ^ d);
    case 10: return d;
    case 11: return ~s | d;
    case 12: return s;
    case 13: return s | ~d;
    case 14: return s | d;
    default: return ~0u;
    }
}

/* The high half of the table applies where the pattern bit is 1, the low half
 * where it is 0. */
inline uint32_t ropApply(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    if ((code >> 4) == (code & 15)) return binaryApply(code, s, d);
    return (p & binaryApply(code >> 4, s, d)) | (~p & binaryApply(code, s, d));
}

} // namespace tessel::platform

#endif
