// One block of sectors moved between a drive and a transfer buffer, in CHS or
// EBIOS addressing, as the run chose.
#pragma once

#include <stdint.h>

#include "disk/bios_disk.h"
#include "support/quad_sector.h"
#include "support/transfer_buffer.h"

// What a block transfer came back with.
struct TransferResult {
    // The BIOS succeeded (carry clear) and moved no fewer sectors than asked:
    // a block the BIOS calls done while moving fewer is not in the buffer.
    bool ok;
    DiskStatus status;
    // The packet's count after an extended call; the count asked in CHS mode,
    // where the BIOS reports none. The caller warns when it differs from the count.
    uint8_t sectorsMoved;
};

// Builds a packet afresh: size 16, the count, the buffer's offset and segment, the lba.
void buildPacket(DiskAddressPacket& packet, uint8_t count, TransferBuffer buffer, QuadSector lba);

// Reads count sectors into the buffer: at cylinder/head/sector through function
// 02h, or with useEbios at lba through 42h with a packet of the call's own.
TransferResult readSectors(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                           TransferBuffer buffer, bool useEbios, QuadSector lba);
// Writes count sectors from the buffer, through 03h or 43h (no verification by the BIOS).
TransferResult writeSectors(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                            TransferBuffer buffer, bool useEbios, QuadSector lba);
