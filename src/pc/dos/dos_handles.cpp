// Standard input and output, the log file and the direct console character,
// through the DOS handle functions and function 06h.
#include "pc/dos/dos_machine.h"
#include "pc/dos/interrupts.h"

namespace dos {

namespace {

const uint16_t standardInput = 0;
const uint16_t standardOutput = 1;

// Function 40h: DOS's error code on failure, diskWriteError on a short write.
uint16_t writeHandle(uint16_t handle, const char* data, uint16_t length) {
    // A write of no bytes would cut the file at its position.
    if (length == 0) return 0;
    CallRegisters r;
    r.eax = 0x4000;
    r.ebx = handle;
    r.ecx = length;
    r.edx = nearOffset(data);
    int21(r);
    if (r.carry) return r.ax();
    return r.ax() < length ? diskWriteError : 0;
}

}  // namespace

uint16_t DosMachine::readInput(char* buffer, uint16_t capacity) {
    CallRegisters r;
    r.eax = 0x3F00;
    r.ebx = standardInput;
    r.ecx = capacity;
    r.edx = nearOffset(buffer);
    int21(r);
    // A failing read ends the input as its end would.
    return r.carry ? 0 : r.ax();
}

uint16_t DosMachine::writeOutput(const char* text, uint16_t length) {
    return writeHandle(standardOutput, text, length);
}

uint16_t DosMachine::createFile(const char* name, uint16_t& handle) {
    CallRegisters r;
    r.eax = 0x3C00;
    r.ecx = 0;  // normal attributes
    r.edx = nearOffset(name);
    int21(r);
    if (r.carry) return r.ax();
    handle = r.ax();
    return 0;
}

uint16_t DosMachine::writeFile(uint16_t handle, const char* data, uint16_t length) {
    return writeHandle(handle, data, length);
}

uint16_t DosMachine::closeFile(uint16_t handle) {
    CallRegisters r;
    r.eax = 0x3E00;
    r.ebx = handle;
    int21(r);
    return r.carry ? r.ax() : 0;
}

void DosMachine::flushDosBuffers() {
    CallRegisters r;
    r.eax = 0x0D00;
    int21(r);
}

void DosMachine::directConsoleOutput(char c) {
    CallRegisters r;
    r.eax = 0x0600;
    r.edx = uint8_t(c);
    int21(r);
}

}  // namespace dos
