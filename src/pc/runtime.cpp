// The runtime shared by both editions: exit machinery, pending I/O result,
// console line input and the buffered text file.
#include "pc/runtime.h"

#include "pc/machine.h"

namespace pc {

namespace {
Machine* current = nullptr;
}

Machine& machine() { return *current; }
void useMachine(Machine& m) { current = &m; }

}  // namespace pc

namespace rt {

namespace {

// Shared by halt, runError and the exit procedures, which reach it through exitState(). A
// procedure can therefore change the exit code or the error address before the process ends.
ExitState exitRecord;
// The first failure stays here until checkIo takes it. Text operations skip their work while it is
// nonzero, so a later call cannot overwrite the original error.
uint16_t pendingIo = 0;

// Standard input, read in chunks and handed out line by line.
char inputChunk[512];
uint16_t inputUsed = 0;
uint16_t inputNext = 0;
bool inputEnded = false;

// Refills the chunk only once every byte of it has been handed out. After the end has been seen,
// standard input is not read again.
bool nextInputByte(char& c) {
    if (inputNext == inputUsed) {
        if (inputEnded) return false;
        inputUsed = pc::machine().readInput(inputChunk, sizeof inputChunk);
        inputNext = 0;
        if (inputUsed == 0) {
            inputEnded = true;
            return false;
        }
    }
    c = inputChunk[inputNext++];
    if (c == 0x1A) {  // Ctrl-Z marks the end of a DOS text file
        inputEnded = true;
        // Discards the bytes after Ctrl-Z, so the next call finds the chunk used up and stops at
        // inputEnded.
        inputNext = inputUsed;
        return false;
    }
    return true;
}

void writeRuntimeReport() {
    // The runtime's own line, for an error no exit procedure has reported.
    char line[48];
    const char lead[] = "Runtime error ";
    uint16_t n = 0;
    for (const char* p = lead; *p; ++p) line[n++] = *p;
    n = uint16_t(n + writeDecimal(exitRecord.exitCode & 0xFF, line + n));
    const char at[] = " at ";
    for (const char* p = at; *p; ++p) line[n++] = *p;
    writeHex(exitRecord.errorSegment, 4, line + n);
    n += 4;
    line[n++] = ':';
    writeHex(exitRecord.errorOffset, 4, line + n);
    n += 4;
    line[n++] = '.';
    line[n++] = '\r';
    line[n++] = '\n';
    for (uint16_t i = 0; i < n; ++i) pc::machine().directConsoleOutput(line[i]);
}

[[noreturn]] void endWithExitProcedures() {
    while (exitRecord.exitProc != nullptr) {
        void (*procedure)() = exitRecord.exitProc;
        // Cleared before the call, so a procedure that itself calls halt does not run again. One
        // that stores another procedure in exitProc has that one run next.
        exitRecord.exitProc = nullptr;
        procedure();
    }
    // Tested only after the procedures have run: one that clears errorAddressSet suppresses this
    // line.
    if (exitRecord.errorAddressSet) writeRuntimeReport();
    pc::machine().endProcess(uint8_t(exitRecord.exitCode));
    __builtin_unreachable();
}

const char hexDigits[] = "0123456789ABCDEF";

}  // namespace

uint8_t writeDecimal(uint64_t value, char* out) {
    char reversed[20];
    uint8_t count = 0;
    // The body runs once even for 0, which gives "0". Digits come out lowest first, so 407 is
    // stored as 7, 0, 4 and then reversed. Twenty places hold the largest 64-bit value. No
    // terminator is written.
    do {
        reversed[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (uint8_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    return count;
}

void writeHex(uint32_t value, uint8_t count, char* out) {
    // For 1A2Bh and count 4 the shifts are 12, 8, 4 and 0, giving "1A2B".
    for (uint8_t i = 0; i < count; ++i) out[i] = hexDigits[(value >> (4 * (count - 1 - i))) & 0xF];
}

ExitState& exitState() { return exitRecord; }

void halt(uint16_t code) {
    exitRecord.exitCode = code;
    exitRecord.errorAddressSet = false;
    endWithExitProcedures();
}

void runError(uint16_t code, const void* at) {
    exitRecord.exitCode = code;
    exitRecord.errorAddressSet = true;
    pc::machine().codeAddress(at, exitRecord.errorSegment, exitRecord.errorOffset);
    endWithExitProcedures();
}

uint16_t ioResult() { return pendingIo; }

void checkIo(const void* at) {
    if (pendingIo == 0) return;
    uint16_t code = pendingIo;
    // Cleared first, because exit procedures run inside runError and their console writes would do
    // nothing while an error is pending.
    pendingIo = 0;
    runError(code, at);
}

bool readLine(char* line, uint8_t capacity, uint8_t& length) {
    length = 0;
    uint32_t rawLength = 0;
    char c;
    // Only an end before the first byte means there is no line. An empty line still returns true
    // with length 0.
    if (!nextInputByte(c)) return false;
    for (;;) {
        if (c == '\n') break;
        ++rawLength;
        if (length < capacity) line[length++] = c;
        if (!nextInputByte(c)) break;
    }
    // A line written on DOS ends in CR LF; the CR is not part of the answer.
    if (rawLength == length && length > 0 && line[length - 1] == '\r') --length;
    return true;
}

void writeConsole(const char* text, uint16_t length) {
    if (pendingIo != 0) return;
    pendingIo = pc::machine().writeOutput(text, length);
}

void createText(TextFile& file, const char* name, char* buffer) {
    if (pendingIo != 0) return;
    file.buffer = buffer;
    file.used = 0;
    pendingIo = pc::machine().createFile(name, file.handle);
    file.open = pendingIo == 0;
}

namespace {
void flushText(TextFile& file) {
    if (file.used == 0) return;
    uint16_t count = file.used;
    // Emptied before the write, so a failed write is not tried again with the same bytes.
    file.used = 0;
    pendingIo = pc::machine().writeFile(file.handle, file.buffer, count);
}
}  // namespace

void writeText(TextFile& file, const char* text, uint16_t length) {
    if (pendingIo != 0) return;
    if (!file.open) {
        pendingIo = 103;  // File not open
        return;
    }
    for (uint16_t i = 0; i < length; ++i) {
        // A full buffer is written only when another character arrives, so exactly 8192 characters
        // stay in memory until closeText.
        if (file.used == TextFile::bufferSize) {
            flushText(file);
            if (pendingIo != 0) return;
        }
        file.buffer[file.used++] = text[i];
    }
}

void closeText(TextFile& file) {
    if (pendingIo != 0) return;
    if (!file.open) {
        pendingIo = 103;
        return;
    }
    flushText(file);
    // The handle is closed even if the flush failed, and the flush error is the one kept.
    uint16_t closed = pc::machine().closeFile(file.handle);
    file.open = false;
    if (pendingIo == 0) pendingIo = closed;
}

void resetRuntime() {
    exitRecord = ExitState();
    pendingIo = 0;
    inputUsed = 0;
    inputNext = 0;
    inputEnded = false;
}

}  // namespace rt
