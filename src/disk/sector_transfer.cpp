// readSectors and writeSectors: the standard functions in CHS mode, the extended
// ones with a packet of the call's own in EBIOS mode, and the short-count warning.
#include "disk/sector_transfer.h"

#include "disk/bios_disk.h"
#include "support/console.h"

namespace {

// Writes the warning when the BIOS moved a different number of sectors than
// asked; true when it moved fewer, so that the block is not taken as whole.
bool warnOnCountMismatch(uint8_t asked, uint8_t moved, const char* movedLabel) {
    if (moved == asked) return false;
    consoleWrite("\r\n");
    consoleWriteLine(Text("WARN! Need sectors = ").appendUnsigned(asked).append(movedLabel).appendUnsigned(moved));
    return moved < asked;
}

}  // namespace

void buildPacket(DiskAddressPacket& packet, uint8_t count, TransferBuffer buffer, QuadSector lba) {
    for (uint8_t& b : packet.bytes) b = 0;
    packet.bytes[0] = 16;
    packet.bytes[2] = count;
    packet.bytes[4] = uint8_t(buffer.offset);
    packet.bytes[5] = uint8_t(buffer.offset >> 8);
    packet.bytes[6] = uint8_t(buffer.segment);
    packet.bytes[7] = uint8_t(buffer.segment >> 8);
    lba.toBytes(packet.bytes + 8);
}

bool readSectors(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                 TransferBuffer buffer, bool useEbios, QuadSector lba) {
    if (!useEbios) return biosReadChs(drive, cylinder, head, sector, count, buffer);
    DiskAddressPacket packet;
    buildPacket(packet, count, buffer, lba);
    bool result = biosReadExt(drive, packet);
    bool shortTransfer = warnOnCountMismatch(count, packet.blockCount(), ", read sectors = ");
    return result && !shortTransfer;
}

bool writeSectors(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                  TransferBuffer buffer, bool useEbios, QuadSector lba) {
    if (!useEbios) return biosWriteChs(drive, cylinder, head, sector, count, buffer);
    DiskAddressPacket packet;
    buildPacket(packet, count, buffer, lba);
    bool result = biosWriteExt(drive, 0, packet);
    bool shortTransfer = warnOnCountMismatch(count, packet.blockCount(), ", written sectors = ");
    return result && !shortTransfer;
}
