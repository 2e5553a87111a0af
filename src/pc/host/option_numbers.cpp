// Numbers in command-line option values: decimal, hexadecimal, or either.
#include "pc/host/option_numbers.h"

namespace host {

namespace {

int digitValue(char c, unsigned base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v >= 0 && unsigned(v) < base ? v : -1;
}

// Digits only, no sign or blanks; every step is checked against max before it is
// taken, so nothing wraps near 2^64.
bool parseDigits(const std::string& text, unsigned base, uint64_t max, uint64_t& value) {
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        int d = digitValue(c, base);
        if (d < 0 || v > max / base) return false;
        v *= base;
        if (uint64_t(d) > max - v) return false;
        v += uint64_t(d);
    }
    value = v;
    return true;
}

}  // namespace

bool parseDecimal(const std::string& text, uint64_t max, uint64_t& value) {
    return parseDigits(text, 10, max, value);
}

bool parseHex(const std::string& text, unsigned maxDigits, uint64_t& value) {
    return text.size() <= maxDigits && parseDigits(text, 16, UINT64_MAX, value);
}

bool parseNumber(const std::string& text, uint64_t max, uint64_t& value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parseDigits(text.substr(2), 16, max, value);
    return parseDecimal(text, max, value);
}

bool splitAt(const std::string& text, char separator, std::string& head, std::string& tail) {
    size_t at = text.find(separator);
    if (at == std::string::npos) return false;
    head = text.substr(0, at);
    tail = text.substr(at + 1);
    return true;
}

}  // namespace host
