// HostMachine: the stand-in PC of the host edition behind the pc::Machine seam.
#include "pc/host/host_machine.h"

#include <unistd.h>

#include <utility>

#include "pc/host/log_file.h"
#include "pc/host/process_exit.h"
#include "pc/host/standard_output.h"

namespace host {

namespace {

ExtensionsSetup extensionsOf(const HostOptions& options) {
    ExtensionsSetup setup;
    setup.present = options.extensions;
    setup.majorVersion = options.ebiosVersion;
    setup.apiBitmap = options.ebiosApiBitmap;
    setup.eddResultSize = options.eddResultSize;
    return setup;
}

// The order of the options is kept, because the first matching fault decides which status a
// failing call reports.
FaultPlan faultsOf(const HostOptions& options) {
    FaultPlan plan;
    for (const Fault& f : options.faults) plan.add(f);
    return plan;
}

}  // namespace

// The index is checked before the option is looked up, as there may be more disks than option
// slots. A geometry given by option is used as it stands, without comparing it with the disk's
// size.
ChsGeometry driveGeometry(const HostOptions& options, size_t index, uint64_t sectors) {
    return index < maxDisks && options.geometry[index] ? *options.geometry[index] : standardGeometry(sectors);
}

// Members are initialised in the order the class declares them, so disks and memory must stay
// declared before bios, which is built from both. The disks passed to makeDrives are the member's;
// the hostDisks parameter has been emptied by the move.
HostMachine::HostMachine(const HostOptions& options, std::vector<std::unique_ptr<DiskMedium>> hostDisks,
                         std::vector<DiskStorage> diskStorage)
    : disks(std::move(hostDisks)),
      memory(options.memoryBlocks, options.refuseFree),
      bios(makeDrives(options, disks), extensionsOf(options), faultsOf(options), memory),
      clock(makeClock(options)),
      storage(std::move(diskStorage)) {
    for (size_t i = 0; i < disks.size(); ++i) {
        disks[i]->numberAsDrive(unsigned(i));
        // A target is written only with what was read from another drive.
        uint64_t largestOther = 0;
        // Each disk is told the size of the largest other one. With disks of 10 GB and 4 GB, the
        // first gets 4 GB and the second 10 GB; a lone disk gets 0.
        for (size_t j = 0; j < disks.size(); ++j)
            if (j != i && disks[j]->bytes() > largestOther) largestOther = disks[j]->bytes();
        disks[i]->expectWritesBelow(largestOther);
    }
}

TickClock HostMachine::makeClock(const HostOptions& options) {
    return options.clockScripted ? TickClock(options.clockStart, options.clockStep) : TickClock();
}

std::vector<BiosDrive> HostMachine::makeDrives(const HostOptions& options,
                                               const std::vector<std::unique_ptr<DiskMedium>>& disks) {
    std::vector<BiosDrive> drives;
    for (size_t i = 0; i < disks.size(); ++i) {
        BiosDrive d;
        // A plain pointer without ownership: the disks vector keeps the medium alive. The position
        // in that vector is also the drive index.
        d.disk = disks[i].get();
        d.geometry = driveGeometry(options, i, disks[i]->sectors());
        d.bytesPerSector =
            i < maxDisks && options.sectorSize[i] ? *options.sectorSize[i] : disks[i]->logicalSectorSize();
        if (i < maxDisks && options.eddGeometry[i]) {
            d.eddHeads = options.eddGeometry[i]->heads;
            d.eddSectors = options.eddGeometry[i]->sectors;
        }
        drives.push_back(d);
    }
    return drives;
}

void HostMachine::int13(pc::Registers& regs) { bios.int13(regs); }

uint32_t HostMachine::tickCount() { return clock.read(); }

bool HostMachine::dosAllocate(uint16_t paragraphs, uint16_t& segment) { return memory.allocate(paragraphs, segment); }

bool HostMachine::dosFree(uint16_t segment) { return memory.release(segment); }

void HostMachine::fillBlock(uint16_t segment, uint32_t count, uint8_t value) { memory.fill(segment, count, value); }

uint32_t HostMachine::compareBlockWords(uint16_t segmentA, uint16_t segmentB, uint32_t words) {
    return memory.compareWords(segmentA, segmentB, words);
}

uint16_t HostMachine::readInput(char* buffer, uint16_t capacity) {
    // Gathered output, such as a prompt, must appear before the read waits for input.
    standardOutput().flush();
    return readHandle(0, buffer, capacity);
}

uint16_t HostMachine::writeOutput(const char* text, uint16_t length) { return standardOutput().write(text, length); }

uint16_t HostMachine::createFile(const char* name, uint16_t& handle) {
    return createLogHandle(name, storage, handle);
}

uint16_t HostMachine::writeFile(uint16_t handle, const char* data, uint16_t length) {
    return writeHandle(handle, data, length);
}

uint16_t HostMachine::closeFile(uint16_t handle) { return closeHandle(handle); }

// The host keeps no file system buffers of its own, and the log is never a disk.
void HostMachine::flushDosBuffers() {}

void HostMachine::directConsoleOutput(char c) { console.put(c); }

// The host:: prefix selects the free function; without it the name would find this method and call
// itself without end.
void HostMachine::codeAddress(const void* address, uint16_t& segment, uint16_t& offset) {
    host::codeAddress(address, segment, offset);
}

// Console lines go out before the disks are flushed, and the caller must end with the returned
// status, which can differ from the one passed in.
uint8_t HostMachine::finish(uint8_t status) {
    standardOutput().flush();
    return flushWrittenDisks(disks, status);
}

// Unlike finish, this does not flush the disks to their media and yields no status; it only hands
// held bytes to the kernel, console first.
void HostMachine::writeOutFromSignal() const {
    standardOutput().flushFromSignal();
    for (const std::unique_ptr<DiskMedium>& disk : disks) disk->writeOutHeldFromSignal();
}

// _exit runs no destructors or atexit handlers, so anything that must reach the console or the
// disks has to be done in finish, which completes before the process ends.
void HostMachine::endProcess(uint8_t status) { _exit(finish(status)); }

}  // namespace host
