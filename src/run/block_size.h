// The conversion of the block size answer into a number.
#pragma once

#include <stdint.h>

#include "support/text.h"

// Leading blanks, an optional sign, then decimal digits or "$" and hex digits
// in either case, and nothing after. Returns the value, or 0 with errorPosition
// the 1-based position of the first rejected character (0 when none).
int32_t textToNumber(const Text& text, int16_t& errorPosition);
