// Elapsed time from the BIOS tick count, as hh:mm:ss.
#pragma once

#include <stdint.h>

#include "support/text.h"

// The BIOS tick count since midnight.
uint32_t readTickCounter();
// Splits a tick count into hours, minutes and seconds, truncating at every step.
void ticksToHms(int32_t ticks, uint8_t& hours, uint8_t& minutes, uint8_t& seconds);
// hh:mm:ss, two digits at least for each field.
Text formatHms(uint8_t hours, uint8_t minutes, uint8_t seconds);
