// CopyState: what a run carries from one step to the next (the source and its
// geometry from the survey; the plan: targets, range, block size, options,
// buffers and log; the timing of the pass under way), with its four target
// slots; and PassPosition, where a pass stands, which lives in the pass.
#pragma once

#include <stdint.h>

#include "disk/bios_disk.h"
#include "pc/runtime.h"
#include "support/quad_sector.h"
#include "support/transfer_buffer.h"

struct TargetSlot {
    BiosDriveNumber drive = 0;  // noDrive, or 80h + the slot's index
    bool active = false;        // takes part in the copy pass
    bool verify = false;        // is compared in the verify pass
    TransferBuffer verifyBuffer;
};

// One record for the whole run, owned by the program's entry and handed to each
// step; every field starts at zero, false or nil.
struct CopyState {
    // The source drive and its geometry, from the survey.
    BiosDriveNumber sourceDrive = 0;
    bool useEbios = false;  // the operator's choice of EBIOS addressing
    uint8_t driveCount = 0;
    uint16_t stdCylinders = 0;
    uint8_t stdHeads = 0;
    uint8_t stdSectorsPerTrack = 0;
    // EBIOS mode only: the extended geometry and size of the source.
    int32_t eddSectorsPerTrack = 0;
    int32_t eddHeads = 0;
    uint64_t eddTotalSectors = 0;

    // The plan, from the plan dialogue.
    TargetSlot targets[4];
    uint8_t goodTargetCount = 0;  // targets still in the run
    // Sector numbers of the range, 64 bits wide so that a disk of 2^31 sectors or
    // more is copied whole: 0 <= startBlock, and endBlock is the last sector
    // (inclusive), -1 for an empty range.
    int64_t startBlock = 0;
    int64_t endBlock = 0;
    uint8_t blockSectors = 0;  // sectors per transfer block, 1..127
    bool translationCheck = false;
    bool verifyAfterCopy = false;
    TransferBuffer readCacheBuffer;
    TransferBuffer stdCheckBuffer;  // held exactly when translationCheck is on
    bool logOpen = false;
    rt::TextFile logFile;
    char logBuffer[rt::TextFile::bufferSize] = {};

    // The pass under way: the tick count when it began.
    int32_t startTicks = 0;
    // Set when a pass did not bring every accepted target through whole: the
    // run then ends with exit code 10 after the shutdown.
    bool runIncomplete = false;

    // The source's physical drive index, 0..3, as every message shows it.
    uint8_t sourceIndex() const { return uint8_t(sourceDrive - firstFixedDisk); }
};

// Where a pass stands: the block under way, its address and its length.
struct PassPosition {
    int64_t currentBlock = 0;  // first sector of the block
    QuadSector currentLba;     // the same sector number, as EBIOS mode addresses it
    // The block's address in the run's geometry: the transfer address in CHS
    // mode, shown and logged in both modes.
    uint16_t curCylinder = 0;
    uint8_t curHead = 0;
    uint8_t curSector = 0;
    uint8_t transferSectors = 0;  // blockSectors, or what is left of the range
};
