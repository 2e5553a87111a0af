// Console output with the output check after every write operation.
#include "support/console.h"

#include "pc/runtime.h"

namespace {

// Sends text to the console in single write operations, each followed by the output check. The
// public functions take their own return address and hand it down, so the check receives the place
// that asked for the output; they must stay out of line for that to hold.
__attribute__((noinline)) void writeChecked(const char* chars, uint16_t length, const void* caller) {
    rt::writeConsole(chars, length);
    rt::checkIo(caller);
}

uint16_t lengthOf(const char* text) {
    uint16_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

void writeWithLineEnd(const char* chars, uint16_t length, const void* caller) {
    char line[Text::capacity + 2];
    // Longer text is cut to the capacity, which keeps the last two places of the array free for CR
    // and LF.
    if (length > Text::capacity) length = Text::capacity;
    for (uint16_t i = 0; i < length; ++i) line[i] = chars[i];
    line[length] = '\r';
    line[length + 1] = '\n';
    writeChecked(line, uint16_t(length + 2), caller);
}

}  // namespace

__attribute__((noinline)) void consoleWrite(const Text& text) {
    writeChecked(text.chars, text.length, __builtin_return_address(0));
}

__attribute__((noinline)) void consoleWrite(const char* text) {
    writeChecked(text, lengthOf(text), __builtin_return_address(0));
}

__attribute__((noinline)) void consoleWriteLine(const Text& text) {
    writeWithLineEnd(text.chars, text.length, __builtin_return_address(0));
}

__attribute__((noinline)) void consoleWriteLine(const char* text) {
    writeWithLineEnd(text, lengthOf(text), __builtin_return_address(0));
}
