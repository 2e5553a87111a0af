// Numbers in command-line option values: decimal, hexadecimal, or either.
#pragma once

#include <stdint.h>

#include <string>

namespace host {

// True when text is one or more decimal digits whose value is at most max.
bool parseDecimal(const std::string& text, uint64_t max, uint64_t& value);
// True when text is one to maxDigits hexadecimal digits (no prefix).
bool parseHex(const std::string& text, unsigned maxDigits, uint64_t& value);
// True when text is a decimal number or a 0x-prefixed hexadecimal one, at most max.
bool parseNumber(const std::string& text, uint64_t max, uint64_t& value);
// Splits text at the first separator; false when there is none.
bool splitAt(const std::string& text, char separator, std::string& head, std::string& tail);

}  // namespace host
