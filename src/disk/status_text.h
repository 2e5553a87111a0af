// The words shown for a BIOS disk status byte.
#pragma once

#include <stdint.h>

#include "support/text.h"

// The text of a DiskStatus; "unknown error" for a value without one.
const char* diskStatusText(uint8_t status);
// Appends the status in decimal and its text in parentheses, as the console's
// disk error lines show it: "4 (sector not found)".
Text& appendDiskStatus(Text& line, uint8_t status);
