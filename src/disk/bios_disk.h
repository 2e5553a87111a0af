// The BIOS fixed-disk services: one wrapper for each INT 13h function the
// program uses (02h, 03h, 08h, 41h, 42h, 43h, 48h). Each packs the registers as
// a real-mode caller does, issues exactly one request and hands back what the
// BIOS answered, the status with the result. None retries, resets the drive,
// waits or prints: what a failure means is the caller's to decide.
#pragma once

#include <stdint.h>

#include "support/transfer_buffer.h"

typedef uint8_t BiosDriveNumber;  // 80h + physical drive index 0..3
typedef uint8_t DiskStatus;       // AH after a BIOS disk call; 0 = success

const BiosDriveNumber noDrive = 0xFF;
const BiosDriveNumber firstFixedDisk = 0x80;

// The 16-byte request block of the extended read and write.
struct DiskAddressPacket {
    uint8_t bytes[16];
    uint8_t blockCount() const { return bytes[2]; }
};

// The result block of INT 13h function 48h, in the EDD layout. The caller asks
// for requestedSize bytes, but the block has room for more: some BIOSes ignore
// the size field and write their whole EDD 3.0 table (66 bytes, some 74).
struct EddParameters {
    static const uint16_t requestedSize = 44;
    static const uint16_t room = 80;
    uint8_t bytes[room];

    uint16_t word(uint16_t offset) const { return uint16_t(bytes[offset] | (bytes[offset + 1] << 8)); }
    uint32_t dword(uint16_t offset) const { return uint32_t(word(offset)) | (uint32_t(word(offset + 2)) << 16); }

    uint16_t bufferSize() const { return word(0); }
    int32_t cylinders() const { return int32_t(dword(4)); }
    int32_t heads() const { return int32_t(dword(8)); }
    int32_t sectorsPerTrack() const { return int32_t(dword(12)); }
    uint32_t totalSectorsLow() const { return dword(16); }
    uint32_t totalSectorsHigh() const { return dword(20); }
    uint64_t totalSectors() const { return uint64_t(totalSectorsLow()) | (uint64_t(totalSectorsHigh()) << 32); }
    uint16_t bytesPerSector() const { return word(24); }
};

// What a transfer request (02h, 03h, 42h, 43h) came back with.
struct DiskResult {
    bool ok;            // the carry flag was clear
    DiskStatus status;  // AH, whatever the carry: a success may carry a nonzero AH
};

// The transfers decide by the carry flag alone, as the BIOS documents them: AH
// is kept as the status either way, for the error line of a failure.
// Function 02h: reads count sectors at cylinder/head/sector into the buffer.
DiskResult biosReadChs(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                       TransferBuffer buffer);
// Function 03h: writes count sectors from the buffer.
DiskResult biosWriteChs(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                        TransferBuffer buffer);
// Function 42h: extended read; the BIOS writes the sectors moved into the packet.
DiskResult biosReadExt(BiosDriveNumber drive, DiskAddressPacket& packet);
// Function 43h: extended write with the write flags in AL.
DiskResult biosWriteExt(BiosDriveNumber drive, uint8_t writeFlags, DiskAddressPacket& packet);

// What the installation check (41h) found.
struct EbiosPresence {
    bool present;          // the extensions answered
    uint8_t majorVersion;  // AH
    uint8_t extVersion;    // DH
    uint16_t apiBitmap;    // CX; bit 0: the extended disk access functions
};

// Function 41h. Neither the carry nor AH alone says "present": a BIOS without
// the extensions may return carry clear for an unknown function, so only carry
// clear together with the signature AA55h in BX counts, and AH is then the
// version, not a status.
EbiosPresence biosCheckExtensions(BiosDriveNumber drive);

// Function 48h into edd, which is zero-filled and offered with requestedSize
// first. The carry says whether AH holds a status at all: the status is AH when
// the carry is set and 0 when it is clear. The caller fails on a nonzero
// status, so a set carry with AH 0 is no failure: there is no error to report,
// and the table is taken as the BIOS left it.
DiskStatus biosGetEddParameters(BiosDriveNumber drive, EddParameters& edd);

// What function 08h answered.
struct DriveParameters {
    DiskStatus status;         // AH on every return
    bool answered;             // the carry was clear: the fields below hold the BIOS's values
    uint8_t driveCount;        // DL
    uint8_t highestHead;       // DH
    uint8_t sectorsPerTrack;   // CL bits 0-5
    uint16_t highestCylinder;  // CH, with CL bits 6-7 as bits 8-9
};

// Function 08h with CX = 0. AH is the status on every return, and the caller
// fails on a nonzero status whatever the carry: a BIOS that clears the carry
// but reports an error is not believed. The carry only says whether the
// registers hold parameters; a set carry with AH 0 leaves them all 0.
DriveParameters biosGetDriveParameters(BiosDriveNumber drive);
