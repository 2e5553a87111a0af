// The tick clock: 65,536 periods of the 1,193,180 Hz timer input make one tick.
#include "support/elapsed_clock.h"

#include "pc/machine.h"

// Reads the tick count and turns tick spans into clock text.
uint32_t readTickCounter() { return pc::machine().tickCount(); }

void ticksToHms(int32_t ticks, uint8_t& hours, uint8_t& minutes, uint8_t& seconds) {
    uint32_t product = uint32_t(ticks) * 5u;
    // Hundredths of a second are ticks x 65,536 x 100 / 1,193,180, reduced by 20. So 1092 ticks
    // give 5997, or 59 seconds, and 1093 give 6003, a full minute. The product needs 64 bits from
    // 13,108 ticks on, about 12 minutes.
    uint32_t hundredths = uint32_t(uint64_t(product) * 65536u / 59659u);
    uint32_t totalSeconds = hundredths / 100;
    uint32_t totalMinutes = totalSeconds / 60;
    seconds = uint8_t(totalSeconds % 60);
    minutes = uint8_t(totalMinutes % 60);
    hours = uint8_t(totalMinutes / 60);
}

namespace {
void appendTwoDigits(Text& text, uint8_t value) {
    if (value < 10) text.appendChar('0');
    text.appendUnsigned(value);
}
}  // namespace

Text formatHms(uint8_t hours, uint8_t minutes, uint8_t seconds) {
    Text text;
    appendTwoDigits(text, hours);
    text.appendChar(':');
    appendTwoDigits(text, minutes);
    text.appendChar(':');
    appendTwoDigits(text, seconds);
    return text;
}
