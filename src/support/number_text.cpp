// hexByte, hexWord, and text to a signed 32-bit number as the runtime converts it.
#include "support/number_text.h"

namespace {

// Formats hex numbers and parses typed ones in a single pass from left to right. Parsing stops at
// the first character that does not fit, and rejectAt turns its index into a position counted from
// 1, leaving 0 free to mean success.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t rejectAt(uint16_t index, int16_t& errorPosition) {
    errorPosition = int16_t(index + 1);
    return 0;
}

}  // namespace

Text hexByte(uint8_t value) { return Text().appendHex(value, 2); }

Text hexWord(uint16_t value) { return Text().appendHex(value, 4); }

int32_t textToNumber(const Text& text, int16_t& errorPosition) {
    errorPosition = 0;
    uint16_t i = 0;
    while (i < text.length && text.chars[i] == ' ') ++i;
    bool negative = false;
    if (i < text.length && (text.chars[i] == '+' || text.chars[i] == '-')) negative = text.chars[i++] == '-';
    bool hex = i < text.length && text.chars[i] == '$';
    if (hex) ++i;
    // Nothing follows the sign or the $, so the position is one past the end: 1 for empty text, 2
    // for a lone $.
    if (i >= text.length) return rejectAt(i, errorPosition);
    uint64_t magnitude = 0;
    // Decimal values must fit signed 32 bits; hex ones take up to 32 bits, as typed.
    const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < text.length; ++i) {
        int digit = hex ? hexDigitValue(text.chars[i]) : (text.chars[i] >= '0' && text.chars[i] <= '9' ? text.chars[i] - '0' : -1);
        if (digit < 0) return rejectAt(i, errorPosition);
        magnitude = magnitude * (hex ? 16u : 10u) + uint64_t(digit);
        // Tested after each digit, so the 64-bit magnitude cannot overflow. 2147483648 is rejected
        // at position 10, its last digit.
        if (magnitude > limit) return rejectAt(i, errorPosition);
    }
    uint32_t bits = uint32_t(magnitude);
    // Negating as unsigned keeps -2147483648 within reach, and $FFFFFFFF comes out as -1.
    return int32_t(negative ? uint32_t(0) - bits : bits);
}
