// The scripted machine of the unit tests.
#include "fake_machine.h"

#include <cstring>

#include "pc/runtime.h"

// The default handler answers status 01h with the carry set, so a test that needs a working BIOS
// must replace it. The runtime is reset before this object is installed, which keeps state from an
// earlier test out of the next.
FakeMachine::FakeMachine() {
    bios = [](pc::Registers& r) {
        r.setAh(0x01);
        r.carry = true;
    };
    rt::resetRuntime();
    pc::useMachine(*this);
}

FakeMachine::~FakeMachine() = default;

uint8_t* FakeMachine::block(uint16_t segment) {
    auto it = blocks_.find(segment);
    return it == blocks_.end() ? nullptr : it->second.data();
}

// The registers and the packet are copied before the handler runs, because the handler may
// overwrite both.
void FakeMachine::int13(pc::Registers& regs) {
    BiosCall call{regs, {}};
    if (regs.dsSi != nullptr && (regs.ah() == 0x42 || regs.ah() == 0x43)) call.packet.assign(regs.dsSi, regs.dsSi + 16);
    calls.push_back(call);
    bios(regs);
}

// The step is applied after the reading: ticks 5 and step 18 give 5, then 23.
uint32_t FakeMachine::tickCount() {
    uint32_t now = ticks;
    ticks += tickStep;
    return now;
}

// Every block is 64 KB whatever size is asked for, and segments lie 1000h paragraphs apart: 2000h,
// 3000h and so on. The AAh fill keeps fresh memory from passing as zeroed.
bool FakeMachine::dosAllocate(uint16_t, uint16_t& segment) {
    if (int(blocks_.size()) >= memoryLimit) return false;
    segment = uint16_t(0x2000 + 0x1000 * blocks_.size());
    blocks_[segment].assign(65536, 0xAA);
    return true;
}

// Freeing leaves the block in the map, so it still counts towards memoryLimit.
bool FakeMachine::dosFree(uint16_t) { return !refuseFree; }

void FakeMachine::fillBlock(uint16_t segment, uint32_t count, uint8_t value) {
    std::memset(block(segment), value, count);
}

// The result is the index of the first differing word, or words when all match; a difference in
// byte 5 gives 2.
uint32_t FakeMachine::compareBlockWords(uint16_t a, uint16_t b, uint32_t words) {
    const uint8_t* x = block(a);
    const uint8_t* y = block(b);
    for (uint32_t i = 0; i < words; ++i)
        if (std::memcmp(x + 2 * i, y + 2 * i, 2) != 0) return i;
    return words;
}

uint16_t FakeMachine::readInput(char* buffer, uint16_t capacity) {
    size_t n = std::min<size_t>(capacity, input.size() - inputNext_);
    std::memcpy(buffer, input.data() + inputNext_, n);
    inputNext_ += n;
    return uint16_t(n);
}

uint16_t FakeMachine::writeOutput(const char* text, uint16_t length) {
    if (consoleError != 0) return consoleError;
    console.append(text, length);
    return 0;
}

// Error 3 is the DOS "path not found". Handles start at 5, above the five standard DOS ones, and
// writeFile subtracts 5 to find the name. Closing removes nothing from handles_, so numbers are
// not reused.
uint16_t FakeMachine::createFile(const char* name, uint16_t& handle) {
    if (std::string(name).find('/') != std::string::npos) return 3;
    files[name].clear();
    handles_.push_back(name);
    handle = uint16_t(handles_.size() + 4);
    return 0;
}

uint16_t FakeMachine::writeFile(uint16_t handle, const char* data, uint16_t length) {
    if (fileWriteError != 0) return fileWriteError;
    files[handles_.at(handle - 5)].append(data, length);
    return 0;
}

uint16_t FakeMachine::closeFile(uint16_t) {
    dosEvents.push_back("close");
    return 0;
}

void FakeMachine::flushDosBuffers() { dosEvents.push_back("flush after " + std::to_string(calls.size()) + " BIOS calls"); }

void FakeMachine::directConsoleOutput(char c) { report.push_back(c); }

void FakeMachine::codeAddress(const void*, uint16_t& segment, uint16_t& offset) {
    segment = 0x0012;
    offset = 0x0ABC;
}

void FakeMachine::endProcess(uint8_t status) { throw ProcessEnded{status}; }

// Exit statuses fit in a byte, so -1 can only mean that body returned without ending the process.
int runToEnd(const std::function<void()>& body) {
    try {
        body();
    } catch (const ProcessEnded& end) {
        return end.status;
    }
    return -1;
}
