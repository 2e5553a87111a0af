// The stand-in BIOS fixed-disk services (INT 13h) over the host disks.
#pragma once

#include <stdint.h>

#include <vector>

#include "pc/host/dos_memory.h"
#include "pc/host/faults.h"
#include "pc/host/geometry.h"
#include "pc/host/disk_medium.h"
#include "pc/machine.h"

namespace host {

// Status bytes the stand-in answers with.
const uint8_t statusInvalidCommand = 0x01;
const uint8_t statusWriteProtected = 0x03;
const uint8_t statusSectorNotFound = 0x04;
const uint8_t statusEccError = 0x10;
const uint8_t statusControllerFailure = 0x20;
const uint8_t statusTimeout = 0x80;
const uint8_t statusDriveNotReady = 0xAA;
const uint8_t statusError = 0xCC;

// One fixed disk as the BIOS presents it.
struct BiosDrive {
    DiskMedium* disk;
    ChsGeometry geometry;     // of the standard functions
    uint16_t bytesPerSector;  // what function 48h reports
    uint32_t eddHeads = 16;   // and the heads and sectors per track it reports
    uint32_t eddSectors = 63;
};

// What the extensions installation check (41h) finds.
struct ExtensionsSetup {
    bool present = true;
    uint8_t majorVersion = 0x21;
    uint16_t apiBitmap = 0x0001;
    uint8_t eddResultSize = 0;  // bytes 48h fills, 0: as the version has it
};

class VirtualBios {
public:
    VirtualBios(std::vector<BiosDrive> drives, ExtensionsSetup extensions, FaultPlan faults, DosMemory& memory);

    // One INT 13h request: the function in AH, the rest as a real-mode caller loads it.
    void int13(pc::Registers& regs);

private:
    enum class Transfer : uint8_t { read, write, verify };

    // A transfer as every service sees it, whatever the registers looked like.
    struct DiskRequest {
        uint8_t drive;  // index into drives
        Transfer transfer;
        bool standard;  // came through 02h or 03h
        uint64_t lba;
        uint32_t count;    // 1..127
        uint8_t* buffer;   // count × 512 bytes of a granted block; null for verify
    };

    // What goes back in AH and the carry flag, and the sectors moved.
    struct Outcome {
        uint8_t ah;
        bool carry;
        uint32_t moved;
    };
    static Outcome succeed(uint8_t ah = 0, uint32_t moved = 0) { return Outcome{ah, false, moved}; }
    static Outcome fail(uint8_t status) { return Outcome{status, true, 0}; }

    // Picks the service for AH; every one of them gets a drive that is there.
    Outcome serve(pc::Registers& regs);
    // Services, each named after what it does; the drive is an index into drives.
    Outcome readSectors(pc::Registers& regs, uint8_t drive);
    Outcome writeSectors(pc::Registers& regs, uint8_t drive);
    Outcome driveParameters(pc::Registers& regs, uint8_t drive);
    Outcome checkExtensions(pc::Registers& regs, uint8_t drive);
    Outcome extendedRead(pc::Registers& regs, uint8_t drive);
    Outcome extendedWrite(pc::Registers& regs, uint8_t drive);
    Outcome extendedVerify(pc::Registers& regs, uint8_t drive);
    Outcome extendedSeek(pc::Registers& regs, uint8_t drive);
    Outcome extendedParameters(pc::Registers& regs, uint8_t drive);

    // Decodes 02h/03h registers into a request; 01h when they address nothing.
    Outcome standardTransfer(pc::Registers& regs, uint8_t drive, Transfer transfer);
    // Decodes a 42h/43h/44h packet into a request and writes the count moved back.
    Outcome extendedTransfer(pc::Registers& regs, uint8_t drive, Transfer transfer);
    // Carries out a decoded request: range, injected faults, host I/O.
    Outcome perform(const DiskRequest& request);

    // True with the drive's index when DL names one of the disks.
    bool driveIndex(const pc::Registers& regs, uint8_t& index) const;

    std::vector<BiosDrive> drives;
    ExtensionsSetup extensions;
    FaultPlan faults;
    DosMemory& memory;
};

}  // namespace host
