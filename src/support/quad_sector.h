// QuadSector: an unsigned 64-bit sector number as four 16-bit words, least
// significant first, whose byte image is the little-endian 64-bit value.
#pragma once

#include <stdint.h>

struct QuadSector {
    uint16_t words[4] = {0, 0, 0, 0};

    uint32_t low32() const { return uint32_t(words[0]) | (uint32_t(words[1]) << 16); }
    uint64_t value() const;
    // The 8 bytes of the little-endian value, as a packet carries them.
    void toBytes(uint8_t* out) const;
};

// q := value, zero-extended.
void quadFromLong(QuadSector& q, uint32_t value);
// dest := dest + src, modulo 2^64.
void quadAdd(QuadSector& dest, const QuadSector& src);
// dest := dest + value zero-extended, modulo 2^64.
void quadAddLong(QuadSector& dest, uint32_t value);
