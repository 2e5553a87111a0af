// One block of sectors moved between a drive and a transfer buffer, in CHS or
// EBIOS addressing, as the run chose.
#pragma once

#include <stdint.h>

#include "support/quad_sector.h"
#include "support/transfer_buffer.h"

// The 16-byte request block of the extended read and write.
struct DiskAddressPacket {
    uint8_t bytes[16];
    uint8_t blockCount() const { return bytes[2]; }
};

// Builds a packet afresh: size 16, the count, the buffer's offset and segment, the lba.
void buildPacket(DiskAddressPacket& packet, uint8_t count, TransferBuffer buffer, QuadSector lba);

// Reads count sectors into the buffer; true on success, the status in lastDiskStatus.
// A transfer the BIOS reports as successful while moving fewer sectors than asked
// is a failure: the buffer does not hold the block.
bool readSectors(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                 TransferBuffer buffer, bool useEbios, QuadSector lba);
// Writes count sectors from the buffer; true on success, as for readSectors.
bool writeSectors(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                  TransferBuffer buffer, bool useEbios, QuadSector lba);
