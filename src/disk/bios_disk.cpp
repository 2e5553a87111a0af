// The four transfer wrappers, packing the registers as a real-mode caller does.
#include "disk/bios_disk.h"

#include "disk/sector_transfer.h"
#include "pc/machine.h"
#include "run/copy_state.h"

namespace {

bool callChs(uint8_t function, uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector,
             uint8_t count, TransferBuffer buffer) {
    pc::Registers regs;
    regs.setDl(drive);
    regs.setDh(head);
    // Only cylinder bits 0-9 and sector bits 0-5 reach the BIOS.
    regs.setCh(uint8_t(cylinder & 0xFF));
    regs.setCl(uint8_t((((cylinder >> 8) & 3) << 6) | (sector & 0x3F)));
    regs.setAl(count);
    regs.setAh(function);
    regs.es = buffer.segment;
    regs.bx = buffer.offset;
    pc::machine().int13(regs);
    state.lastDiskStatus = regs.ah();
    return !regs.carry;
}

bool callExt(uint8_t function, uint8_t drive, uint8_t al, DiskAddressPacket& packet) {
    pc::Registers regs;
    regs.setDl(drive);
    regs.setAh(function);
    regs.setAl(al);
    regs.dsSi = packet.bytes;
    pc::machine().int13(regs);
    state.lastDiskStatus = regs.ah();
    return !regs.carry;
}

}  // namespace

bool biosReadChs(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                 TransferBuffer buffer) {
    return callChs(0x02, drive, cylinder, head, sector, count, buffer);
}

bool biosWriteChs(uint8_t drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                  TransferBuffer buffer) {
    return callChs(0x03, drive, cylinder, head, sector, count, buffer);
}

bool biosReadExt(uint8_t drive, DiskAddressPacket& packet) { return callExt(0x42, drive, 0, packet); }

bool biosWriteExt(uint8_t drive, uint8_t writeFlags, DiskAddressPacket& packet) {
    return callExt(0x43, drive, writeFlags, packet);
}
