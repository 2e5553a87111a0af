// Numbers as text and text as a number: the hex texts of the survey's report
// lines and the conversion of a typed number.
#pragma once

#include <stdint.h>

#include "support/text.h"

// Two capital hex digits.
Text hexByte(uint8_t value);
// Four capital hex digits: the high byte, then the low byte.
Text hexWord(uint16_t value);

// Leading blanks, an optional sign, then decimal digits or "$" and hex digits
// in either case, and nothing after. Returns the value, or 0 with errorPosition
// the 1-based position of the first rejected character (0 when none).
int32_t textToNumber(const Text& text, int16_t& errorPosition);
