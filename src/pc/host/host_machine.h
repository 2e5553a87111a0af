// HostMachine: the stand-in PC of the host edition behind the pc::Machine seam.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include "pc/host/command_line.h"
#include "pc/host/dos_memory.h"
#include "pc/host/handles.h"
#include "pc/host/disk_medium.h"
#include "pc/host/storage_map.h"
#include "pc/host/tick_clock.h"
#include "pc/host/virtual_bios.h"
#include "pc/machine.h"

namespace host {

// The geometry of the standard functions for drive index of sectors sectors:
// the one --geometry gives, else the standard one.
ChsGeometry driveGeometry(const HostOptions& options, size_t index, uint64_t sectors);

class HostMachine final : public pc::Machine {
public:
    // The PC the options describe, over disks opened from options.disks, in order.
    // storage tells where each disk's bytes lie; the log may lie on none of them.
    HostMachine(const HostOptions& options, std::vector<std::unique_ptr<DiskMedium>> disks,
                std::vector<DiskStorage> storage = {});
    HostMachine(const HostMachine&) = delete;
    HostMachine& operator=(const HostMachine&) = delete;
    ~HostMachine() = default;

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
    // Flushes the written drives (see finish), then ends the process.
    [[noreturn]] void endProcess(uint8_t status) override;

    // Flushes every written drive; the status to end with (10 for a failed flush
    // when it was 0). Everything endProcess does short of ending.
    uint8_t finish(uint8_t status);
    // What finish does that a Ctrl-C handler can: the console's gathered lines
    // and the disks' held bytes go to the kernel, with nothing but write(2).
    void writeOutFromSignal() const;

    // Where a block's bytes lie in host memory, for tests: null unless granted.
    uint8_t* blockMemory(uint16_t segment) { return memory.locate(segment, 0, 1); }

private:
    static TickClock makeClock(const HostOptions& options);
    static std::vector<BiosDrive> makeDrives(const HostOptions& options,
                                             const std::vector<std::unique_ptr<DiskMedium>>& disks);

    std::vector<std::unique_ptr<DiskMedium>> disks;
    DosMemory memory;
    VirtualBios bios;
    TickClock clock;
    DirectConsole console;
    std::vector<DiskStorage> storage;
};

}  // namespace host
