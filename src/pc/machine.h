// The seam between the program and the machine it runs on: BIOS disk requests,
// the tick count, DOS memory, raw console and file handles, the exit primitive.
// The host edition implements it over Linux, the DOS edition over the real BIOS and
// DOS, and the tests with scripted doubles.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace pc {

// Ticks in one day: the BIOS restarts its count from 0 at midnight.
const int32_t ticksPerDay = 1573040;

// One INT 13h request, loaded the way a real-mode caller loads the registers.
// ES:BX addresses a transfer buffer (a 64 KB block, reached by its segment);
// DS:SI addresses a packet or result buffer in the program's own data, which is
// why it travels as a near pointer.
struct Registers {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
    uint16_t es = 0;
    uint8_t* dsSi = nullptr;
    bool carry = false;

    uint8_t ah() const { return uint8_t(ax >> 8); }
    uint8_t al() const { return uint8_t(ax); }
    uint8_t ch() const { return uint8_t(cx >> 8); }
    uint8_t cl() const { return uint8_t(cx); }
    uint8_t dh() const { return uint8_t(dx >> 8); }
    uint8_t dl() const { return uint8_t(dx); }
    void setAh(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
    void setAl(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
    void setCh(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
    void setCl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
    void setDh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
    void setDl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
};

// Error codes returned by the handle operations are the DOS runtime's: 0 for
// success, the DOS error number, or 100..106 for the runtime's own file errors.
class Machine {
public:
    // One BIOS fixed-disk request; AH and carry come back as the BIOS left them.
    virtual void int13(Registers& regs) = 0;

    // The BIOS tick count at 0040:006Ch, both words of one and the same count,
    // below ticksPerDay.
    virtual uint32_t tickCount() = 0;

    // DOS allocate memory (INT 21h 48h): true with the block's segment when granted.
    virtual bool dosAllocate(uint16_t paragraphs, uint16_t& segment) = 0;
    // DOS free memory (INT 21h 49h): true when DOS released the block.
    virtual bool dosFree(uint16_t segment) = 0;
    // Sets the first count bytes of the 64 KB block at segment to value.
    virtual void fillBlock(uint16_t segment, uint32_t count, uint8_t value) = 0;
    // Compares two blocks as 16-bit words from the start; returns the index of the
    // first word that differs, or words when all of them are equal.
    virtual uint32_t compareBlockWords(uint16_t segmentA, uint16_t segmentB, uint32_t words) = 0;

    // Reads up to capacity bytes of standard input; the count read, 0 at its end.
    virtual uint16_t readInput(char* buffer, uint16_t capacity) = 0;
    // Writes to standard output; returns the error code (0 = written).
    virtual uint16_t writeOutput(const char* text, uint16_t length) = 0;
    // Creates or empties a file for writing; returns the error code.
    virtual uint16_t createFile(const char* name, uint16_t& handle) = 0;
    virtual uint16_t writeFile(uint16_t handle, const char* data, uint16_t length) = 0;
    virtual uint16_t closeFile(uint16_t handle) = 0;
    // Has DOS write out the file system sectors it holds in its buffers (INT 21h
    // 0Dh), so that none of them reaches a disk after the passes wrote it.
    virtual void flushDosBuffers() = 0;

    // DOS direct console output (INT 21h 06h) of one character.
    virtual void directConsoleOutput(char c) = 0;

    // Turns a code address into the segment and offset the runtime reports,
    // relative to the program's load address.
    virtual void codeAddress(const void* address, uint16_t& segment, uint16_t& offset) = 0;

    // Ends the process with this exit status.
    [[noreturn]] virtual void endProcess(uint8_t status) = 0;

protected:
    ~Machine() = default;
};

// The machine the program runs on; set once at start-up by the edition's entry.
Machine& machine();
void useMachine(Machine& m);

}  // namespace pc
