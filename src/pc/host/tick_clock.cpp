// The BIOS tick count at 0040:006Ch: from the time of day, or scripted by --clock.
#include "pc/host/tick_clock.h"

#include <time.h>

namespace host {

uint32_t ticksAtTimeOfDay(uint64_t microseconds) {
    // A day has 86,400e6 microseconds, so the product stays below 2^64.
    uint64_t ticks = microseconds * 1193180u / (uint64_t(65536) * 1000000u);
    // The last fraction of a second before midnight (and a leap second) counts
    // past a day's ticks; the BIOS has already wrapped there.
    return uint32_t(ticks % ticksPerDay);
}

TickClock::TickClock(uint32_t start, uint32_t stepTicks)
    : scripted(true), next(start % ticksPerDay), step(stepTicks % ticksPerDay) {}

namespace {

uint64_t microsecondsSinceLocalMidnight() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    tm local;
    localtime_r(&now.tv_sec, &local);
    uint64_t seconds = uint64_t(local.tm_hour) * 3600 + uint64_t(local.tm_min) * 60 + uint64_t(local.tm_sec);
    return seconds * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

}  // namespace

uint32_t TickClock::read() {
    if (!scripted) return ticksAtTimeOfDay(microsecondsSinceLocalMidnight());
    if (started) next = uint32_t((uint64_t(next) + step) % ticksPerDay);
    started = true;
    return next;
}

}  // namespace host
