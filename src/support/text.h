// Text: the program's fixed text of at most 255 characters, with the appends the
// messages need (decimal and hex numbers, right-justified fields).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct Text {
    static const uint8_t capacity = 255;
    uint8_t length = 0;
    char chars[capacity + 1] = {};

    Text() = default;
    Text(const char* s) { append(s); }

    bool empty() const { return length == 0; }
    char first() const { return length ? chars[0] : '\0'; }
    const char* cstr() { chars[length] = '\0'; return chars; }
    void clear() { length = 0; }

    // Each append keeps what fits in 255 characters and drops the rest.
    Text& append(const char* s);
    Text& append(const Text& t);
    Text& appendChar(char c);
    // A signed decimal number in its shortest form.
    Text& appendSigned(int64_t value);
    // An unsigned decimal number right-justified to width with blanks, never cut.
    Text& appendUnsigned(uint64_t value, uint8_t width = 0);
    // The low digitCount (1 to 8) hex digits of value, in capitals.
    Text& appendHex(uint32_t value, uint8_t digitCount);
};

bool operator==(const Text& a, const char* b);
