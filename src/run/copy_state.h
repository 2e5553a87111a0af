// CopyState: the one program-wide record that every phase of a run reads and
// writes, with its four target slots.
#pragma once

#include <stdint.h>

#include "disk/bios_disk.h"
#include "pc/runtime.h"
#include "support/quad_sector.h"
#include "support/text.h"
#include "support/transfer_buffer.h"

struct TargetSlot {
    BiosDriveNumber drive;  // noDrive, or 80h + the slot's index
    bool active;            // takes part in the copy pass
    bool verify;            // is compared in the verify pass
    TransferBuffer verifyBuffer;
};

struct CopyState {
    bool logOpen;
    bool useEbios;
    bool translationCheck;
    uint8_t ebiosMajorVersion;
    uint8_t ebiosExtVersion;
    uint16_t ebiosApiBitmap;
    EddParameters eddParams;
    uint16_t mismatchOffset;
    uint16_t stdCheckCylinder;
    TransferBuffer stdCheckBuffer;
    uint8_t stdCheckHead;
    uint8_t stdCheckSector;
    TransferBuffer readCacheBuffer;
    TransferBuffer currentVerifyBuffer;
    uint16_t eddBytesPerSector;
    uint16_t stdCylinders;
    uint16_t curCylinder, endCylinder, startCylinder;
    int32_t eddCylinders, eddSectorsPerTrack, eddHeads;
    uint8_t goodTargetCount;
    uint8_t slotIndex;
    uint8_t blockSectors;
    uint8_t transferSectors;
    uint8_t stdHeads;
    uint8_t endHead, curHead, startHead;
    uint8_t driveCount;
    uint8_t stdSectorsPerTrack;
    uint8_t curSector, endSector, startSector;
    uint8_t elapsedHours, elapsedMinutes, elapsedSeconds;
    BiosDriveNumber sourceDrive;
    BiosDriveNumber candidateDrive;
    bool compareEqual;
    bool copying;
    bool verifying;
    char opLetter;
    char answer;
    int16_t valError;
    // Sector numbers of the range, 64 bits wide so that a disk of 2^31 sectors or
    // more is copied whole: 0 <= startBlock <= currentBlock, and endBlock is the
    // last sector (inclusive), -1 for an empty range.
    int64_t startBlock, currentBlock, endBlock;
    int32_t scratchLong;
    int32_t startTicks, elapsedTicks;
    QuadSector currentLba;
    Text inputLine;
    Text elapsedText;
    TargetSlot targets[4];
    rt::TextFile logFile;
    char logBuffer[rt::TextFile::bufferSize];
    // Set when a pass did not bring every accepted target through whole: the
    // run then ends with exit code 10 after the shutdown.
    bool runIncomplete;
};

extern CopyState state;

// The source's physical drive index, 0..3, as every message shows it.
inline uint8_t sourceIndex() { return uint8_t(state.sourceDrive - firstFixedDisk); }

// The start values: zero, false, nil or empty.
void resetCopyState();
