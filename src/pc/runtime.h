// The program's runtime, the same in both editions: text input and output with
// the pending I/O result, the buffered text file, and the exit machinery (exit
// procedures, exit code, error address). Built on the Machine seam only.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace rt {

// What the exit procedures see when the process ends.
struct ExitState {
    void (*exitProc)() = nullptr;  // current exit procedure, nil when none
    uint16_t exitCode = 0;
    bool errorAddressSet = false;  // false: the end is not a runtime error
    uint16_t errorSegment = 0;
    uint16_t errorOffset = 0;
};

ExitState& exitState();

// Ends the process with this exit code: runs the exit procedures, then ends with
// the code's low byte.
[[noreturn]] void halt(uint16_t code);
// Ends the process with a fatal runtime error raised at the given code address.
[[noreturn]] void runError(uint16_t code, const void* at);

// The pending I/O error, 0 when none. Once set, every text write does nothing
// until an I/O check turns it into a runtime error.
uint16_t ioResult();
// Ends the process with the pending I/O error, if there is one, at this address.
void checkIo(const void* at);

// Reads one line of standard input (LF or CR LF ended, or the last bytes before
// the end of input), keeping at most capacity characters and dropping the rest.
// Returns false at the end of input, when there is no line to give.
bool readLine(char* line, uint8_t capacity, uint8_t& length);

// Writes to standard output unless an error is pending; a failure leaves it pending.
void writeConsole(const char* text, uint16_t length);

// A text file for writing, with the caller's buffer.
struct TextFile {
    static const uint16_t bufferSize = 8192;
    char* buffer = nullptr;
    uint16_t used = 0;
    uint16_t handle = 0;
    bool open = false;
};

// Creates or empties the named file; a failure leaves the error pending.
void createText(TextFile& file, const char* name, char* buffer);
// Appends to the buffer, writing it out when full; a failure leaves it pending.
void writeText(TextFile& file, const char* text, uint16_t length);
// Writes out what is buffered and closes; a failure leaves it pending.
void closeText(TextFile& file);

// The digits of every number the program writes: the one hex conversion
// (capitals) and the one decimal conversion, used by the texts of the core, the
// reporter's line and the runtime's own line alike.
// Writes the decimal digits of value, most significant first, with no blanks
// or leading zeros; returns their count (1 to 20).
uint8_t writeDecimal(uint64_t value, char* out);
// Writes the low count hex digits of value (count 1 to 8), most significant first.
void writeHex(uint32_t value, uint8_t count, char* out);

// Forgets all runtime state (for the tests, which run many programs in one process).
void resetRuntime();

}  // namespace rt
