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

void putNumber(uint8_t code) {
    char digits[3];
    uint8_t count = rt::writeDecimal(code, digits);
    for (uint8_t i = 0; i < count; ++i) put(digits[i]);
}

void putHexWord(uint16_t value) {
    char digits[4];
    rt::writeHex(value, 4, digits);
    for (char c : digits) put(c);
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
    putNumber(code);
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
