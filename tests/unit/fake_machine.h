// A scripted machine for the unit tests: a BIOS whose answers the test chooses
// and whose requests it records, memory with a limit, a settable clock, a
// captured console and in-memory files. Ending the process throws ProcessEnded.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/machine.h"

struct ProcessEnded {
    int status;
};

struct BiosCall {
    pc::Registers in;
    std::vector<uint8_t> packet;  // the 16 bytes at DS:SI for 42h/43h, as handed over
};

class FakeMachine : public pc::Machine {
public:
    FakeMachine();
    ~FakeMachine();

    // The BIOS: the handler answers each request; the default refuses all.
    std::function<void(pc::Registers&)> bios;
    std::vector<BiosCall> calls;

    uint32_t ticks = 0;
    uint32_t tickStep = 0;
    int memoryLimit = 8;
    bool refuseFree = false;
    std::string input;
    std::string console;
    std::string report;  // characters of DOS direct console output
    uint16_t consoleError = 0;             // error code of every console write when not 0
    uint16_t fileWriteError = 0;           // error code of every file write when not 0
    std::map<std::string, std::string> files;
    // "close" for each file closed, "flush after N BIOS calls" for each DOS buffer flush.
    std::vector<std::string> dosEvents;

    uint8_t* block(uint16_t segment);

    void int13(pc::Registers& regs) override;
    uint32_t tickCount() override;
    bool dosAllocate(uint16_t paragraphs, uint16_t& segment) override;
    bool dosFree(uint16_t segment) override;
    void fillBlock(uint16_t segment, uint32_t count, uint8_t value) override;
    uint32_t compareBlockWords(uint16_t a, uint16_t b, uint32_t words) override;
    uint16_t readInput(char* buffer, uint16_t capacity) override;
    uint16_t writeOutput(const char* text, uint16_t length) override;
    uint16_t createFile(const char* name, uint16_t& handle) override;
    uint16_t writeFile(uint16_t handle, const char* data, uint16_t length) override;
    uint16_t closeFile(uint16_t handle) override;
    void flushDosBuffers() override;
    void directConsoleOutput(char c) override;
    void codeAddress(const void* address, uint16_t& segment, uint16_t& offset) override;
    [[noreturn]] void endProcess(uint8_t status) override;

private:
    std::map<uint16_t, std::vector<uint8_t>> blocks_;
    std::vector<std::string> handles_;
    size_t inputNext_ = 0;
};

// Runs body (which ends the process) and returns the exit status.
int runToEnd(const std::function<void()>& body);
