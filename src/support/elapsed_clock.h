// Elapsed time from the BIOS tick count, as hh:mm:ss.
#pragma once

#include <stdint.h>

#include "support/text.h"

// Ticks in one day: the BIOS restarts its count from 0 at midnight.
const int32_t ticksPerDay = 1573040;

// The BIOS tick count since midnight.
uint32_t readTickCounter();
// Splits a tick count into hours, minutes and seconds, truncating at every step.
void ticksToHms(int32_t ticks, uint8_t& hours, uint8_t& minutes, uint8_t& seconds);
// hh:mm:ss, two digits at least for each field.
Text formatHms(uint8_t hours, uint8_t minutes, uint8_t seconds);
