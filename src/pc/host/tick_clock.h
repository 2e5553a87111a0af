// The BIOS tick count at 0040:006Ch: from the time of day, or scripted by --clock.
#pragma once

#include <stdint.h>

#include "pc/machine.h"

namespace host {

// Ticks in a day: the BIOS count goes back to 0 when it reaches this at midnight.
const uint32_t ticksPerDay = uint32_t(pc::ticksPerDay);

// Ticks since midnight at 1,193,180 / 65,536 per second, for a time of day in
// microseconds since midnight; always below ticksPerDay.
uint32_t ticksAtTimeOfDay(uint64_t microseconds);

class TickClock {
public:
    // Follows the local time of day.
    TickClock() = default;
    // Reads start first, then grows by step at every later read, wrapping at midnight.
    TickClock(uint32_t start, uint32_t step);

    uint32_t read();

private:
    bool scripted = false;
    bool started = false;
    uint32_t next = 0;  // < ticksPerDay
    uint32_t step = 0;  // < ticksPerDay
};

}  // namespace host
