// DosMachine: the seam on a real DOS machine, over the BIOS and DOS services of
// the PC the program runs on.
#pragma once

#include <stdint.h>

#include "pc/machine.h"

namespace dos {

// A write that moved fewer bytes than asked: the disk is full.
const uint16_t diskWriteError = 101;

class DosMachine final : public pc::Machine {
public:
    // loadSegment: where DOS loaded the program (the PSP of a .COM program);
    // blocksToPlace: how many 64 KB blocks the program may hold at once, which
    // the first allocation places on DMA pages where it can.
    DosMachine(uint16_t loadSegment, uint16_t blocksToPlace)
        : loadSegment(loadSegment), blocksToPlace(blocksToPlace) {}

    void int13(pc::Registers& regs) override;
    uint32_t tickCount() override;
    bool dosAllocate(uint16_t paragraphs, uint16_t& segment) override;
    bool dosFree(uint16_t segment) override;
    void fillBlock(uint16_t segment, uint32_t count, uint8_t value) override;
    uint32_t compareBlockWords(uint16_t segmentA, uint16_t segmentB, uint32_t words) override;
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
    void placeBlocksOnDmaPages();

    uint16_t loadSegment;
    uint16_t blocksToPlace;
    bool blocksPlaced = false;
};

}  // namespace dos
