// The words shown for a BIOS disk status byte.
#pragma once

#include <stdint.h>

// The text of a DiskStatus; "unknown error" for a value without one.
const char* diskStatusText(uint8_t status);
