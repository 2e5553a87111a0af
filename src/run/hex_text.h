// Hexadecimal texts of the survey's report lines.
#pragma once

#include <stdint.h>

#include "support/text.h"

// Two capital hex digits.
Text hexByte(uint8_t value);
// Four capital hex digits: the high byte, then the low byte.
Text hexWord(uint16_t value);
