// readSectors and writeSectors: the standard functions in CHS mode, the extended
// ones with a packet of the call's own in EBIOS mode.
#include "disk/sector_transfer.h"

namespace {

// The CHS functions give no count to check, so the carry alone decides and the requested count is
// passed on as moved.
TransferResult fromChs(DiskResult bios, uint8_t count) { return TransferResult{bios.ok, bios.status, count}; }

// Must run after the BIOS call, which replaces the packet's requested count with the moved one.
// With 127 asked and 100 moved, ok is false even when the carry is clear, and the status may still
// be 0.
TransferResult fromPacket(DiskResult bios, uint8_t count, const DiskAddressPacket& packet) {
    uint8_t moved = packet.blockCount();
    return TransferResult{bios.ok && moved >= count, bios.status, moved};
}

}  // namespace

// Words are stored low byte first: offset 1234h becomes 34h, 12h. The fill leaves bytes 1 and 3 at
// 0.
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

// The lba is ignored in CHS mode, and cylinder, head and sector are ignored in EBIOS mode.
TransferResult readSectors(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                           TransferBuffer buffer, bool useEbios, QuadSector lba) {
    if (!useEbios) return fromChs(biosReadChs(drive, cylinder, head, sector, count, buffer), count);
    DiskAddressPacket packet;
    buildPacket(packet, count, buffer, lba);
    // The packet is passed by reference, so its count is read only inside fromPacket, once the
    // BIOS call has finished.
    return fromPacket(biosReadExt(drive, packet), count, packet);
}

TransferResult writeSectors(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                            TransferBuffer buffer, bool useEbios, QuadSector lba) {
    if (!useEbios) return fromChs(biosWriteChs(drive, cylinder, head, sector, count, buffer), count);
    DiskAddressPacket packet;
    buildPacket(packet, count, buffer, lba);
    return fromPacket(biosWriteExt(drive, 0, packet), count, packet);
}
