// Writes the fatal runtime error line character by character through DOS direct
// console output, then hands on to the exit procedure it replaced.
#include "fatal/error_reporter.h"

#include "fatal/error_texts.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace {

void (*savedExitProc)() = nullptr;

void put(char c) { pc::machine().directConsoleOutput(c); }

void putText(const char* text) {
    while (*text != '\0') put(*text++);
}

// Hundreds only when not 0, tens when hundreds were written or not 0, units always.
void putErrorNumber(uint8_t code) {
    uint8_t hundreds = code / 100;
    uint8_t tens = (code / 10) % 10;
    if (hundreds != 0) put(char('0' + hundreds));
    if (hundreds != 0 || tens != 0) put(char('0' + tens));
    put(char('0' + code % 10));
}

void putHexWord(uint16_t value) {
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) put(digits[(value >> shift) & 0xF]);
}

}  // namespace

void installErrorReporter() {
    rt::ExitState& exit = rt::exitState();
    savedExitProc = exit.exitProc;
    exit.exitProc = reportFatalError;
}

void reportFatalError() {
    rt::ExitState& exit = rt::exitState();
    if (!exit.errorAddressSet) return;
    uint8_t code = uint8_t(exit.exitCode);
    putText("Korvan runtime error ");
    putErrorNumber(code);
    putText(" (");
    putText(errorTexts[code]);
    putText(") at ");
    putHexWord(exit.errorSegment);
    put(':');
    putHexWord(exit.errorOffset);
    putText(".\r\n");
    exit.errorAddressSet = false;
    exit.exitProc = savedExitProc;
}
