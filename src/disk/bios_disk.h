// The BIOS fixed-disk transfer wrappers: one INT 13h request each, the status
// left in lastDiskStatus, success exactly when the BIOS cleared the carry flag.
#pragma once

#include <stdint.h>

#include "support/transfer_buffer.h"

struct DiskAddressPacket;

// Function 02h: reads count sectors at cylinder/head/sector into the buffer.
bool biosReadChs(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                 TransferBuffer buffer);
// Function 03h: writes count sectors from the buffer.
bool biosWriteChs(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                  TransferBuffer buffer);
// Function 42h: extended read; the BIOS writes the sectors moved into the packet.
bool biosReadExt(uint8_t drive, DiskAddressPacket& packet);
// Function 43h: extended write with the write flags in AL.
bool biosWriteExt(uint8_t drive, uint8_t writeFlags, DiskAddressPacket& packet);
