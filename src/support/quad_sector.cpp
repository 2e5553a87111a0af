// Quad sector arithmetic: word by word with the carry, wrapping modulo 2^64.
#include "support/quad_sector.h"

// Reads the four words out as an integer or as bytes, and adds in place; quadAddLong widens its
// operand through quadFromLong, so the carry loop stands only in quadAdd.
uint64_t QuadSector::value() const {
    uint64_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 16) | words[i];
    return v;
}

void QuadSector::toBytes(uint8_t* out) const {
    for (int i = 0; i < 4; ++i) {
        out[2 * i] = uint8_t(words[i]);
        out[2 * i + 1] = uint8_t(words[i] >> 8);
    }
}

void quadFromLong(QuadSector& q, uint32_t value) {
    q.words[0] = uint16_t(value);
    q.words[1] = uint16_t(value >> 16);
    q.words[2] = 0;
    q.words[3] = 0;
}

void quadAdd(QuadSector& dest, const QuadSector& src) {
    uint32_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        // The sum is at most 0xFFFF + 0xFFFF + 1 = 0x1FFFF, so 32 bits hold it and the carry is 0
        // or 1.
        uint32_t sum = uint32_t(dest.words[i]) + src.words[i] + carry;
        dest.words[i] = uint16_t(sum);
        carry = sum >> 16;
    }
}

void quadAddLong(QuadSector& dest, uint32_t value) {
    QuadSector temporary;
    quadFromLong(temporary, value);
    quadAdd(dest, temporary);
}
