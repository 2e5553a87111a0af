// Appends of the fixed text type; the digits come from the runtime's one
// decimal conversion and hex table.
#include "support/text.h"

#include "pc/runtime.h"

// Every append ends in appendChar, the one place that checks the capacity, so text that is too
// long loses its tail without an error. No append writes a terminator; cstr() does that.
Text& Text::append(const char* s) {
    while (*s != '\0') appendChar(*s++);
    return *this;
}

Text& Text::append(const Text& t) {
    for (uint8_t i = 0; i < t.length; ++i) appendChar(t.chars[i]);
    return *this;
}

Text& Text::appendChar(char c) {
    if (length < capacity) chars[length++] = c;
    return *this;
}

Text& Text::appendUnsigned(uint64_t value, uint8_t width) {
    // Twenty digits hold the largest value, 18446744073709551615.
    char digits[20];
    uint8_t count = rt::writeDecimal(value, digits);
    for (uint8_t pad = count; pad < width; ++pad) appendChar(' ');
    for (uint8_t i = 0; i < count; ++i) appendChar(digits[i]);
    return *this;
}

Text& Text::appendHex(uint32_t value, uint8_t digitCount) {
    char digits[8];
    rt::writeHex(value, digitCount, digits);
    for (uint8_t i = 0; i < digitCount; ++i) appendChar(digits[i]);
    return *this;
}

Text& Text::appendSigned(int64_t value) {
    if (value < 0) {
        appendChar('-');
        // Negating in unsigned arithmetic also covers the smallest int64_t, whose magnitude 2^63
        // no int64_t can hold.
        return appendUnsigned(uint64_t(0) - uint64_t(value));
    }
    return appendUnsigned(uint64_t(value));
}

bool operator==(const Text& a, const char* b) {
    uint8_t i = 0;
    for (; i < a.length; ++i)
        if (b[i] != a.chars[i]) return false;
    return b[i] == '\0';
}
