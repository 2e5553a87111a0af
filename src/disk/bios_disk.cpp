// The INT 13h wrappers, packing and unpacking the registers as a real-mode caller does.
#include "disk/bios_disk.h"

#include "pc/machine.h"

namespace {

// Shared body of the CHS read and write, which differ only in the function number. The sector
// count and the function number travel together in AX, and the buffer goes as a real-mode
// segment:offset pair in ES:BX.
DiskResult callChs(uint8_t function, BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector,
                   uint8_t count, TransferBuffer buffer) {
    pc::Registers regs;
    regs.setDl(drive);
    regs.setDh(head);
    // Only cylinder bits 0-9 and sector bits 0-5 reach the BIOS.
    regs.setCh(uint8_t(cylinder & 0xFF));
    // CL holds cylinder bits 8-9 above the six sector bits: cylinder 700 (2BCh), sector 5 gives CH
    // = BCh and CL = 85h. Larger values wrap silently, so cylinder 1024 would address cylinder 0.
    regs.setCl(uint8_t((((cylinder >> 8) & 3) << 6) | (sector & 0x3F)));
    regs.setAl(count);
    regs.setAh(function);
    regs.es = buffer.segment;
    regs.bx = buffer.offset;
    pc::machine().int13(regs);
    return DiskResult{!regs.carry, regs.ah()};
}

// Here the block address, count and buffer travel in the packet, not in registers. It is taken by
// reference because the BIOS writes the moved count back into it, where the caller reads it.
DiskResult callExt(uint8_t function, BiosDriveNumber drive, uint8_t al, DiskAddressPacket& packet) {
    pc::Registers regs;
    regs.setDl(drive);
    regs.setAh(function);
    regs.setAl(al);
    regs.dsSi = packet.bytes;
    pc::machine().int13(regs);
    return DiskResult{!regs.carry, regs.ah()};
}

}  // namespace

DiskResult biosReadChs(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                       TransferBuffer buffer) {
    return callChs(0x02, drive, cylinder, head, sector, count, buffer);
}

DiskResult biosWriteChs(BiosDriveNumber drive, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count,
                        TransferBuffer buffer) {
    return callChs(0x03, drive, cylinder, head, sector, count, buffer);
}

DiskResult biosReadExt(BiosDriveNumber drive, DiskAddressPacket& packet) { return callExt(0x42, drive, 0, packet); }

DiskResult biosWriteExt(BiosDriveNumber drive, uint8_t writeFlags, DiskAddressPacket& packet) {
    return callExt(0x43, drive, writeFlags, packet);
}

EbiosPresence biosCheckExtensions(BiosDriveNumber drive) {
    pc::Registers regs;
    // The BIOS answers with these two bytes swapped, so a BX left untouched fails the test below.
    regs.bx = 0x55AA;
    regs.setAh(0x41);
    regs.setDl(drive);
    pc::machine().int13(regs);
    EbiosPresence found = {};
    if (regs.carry || regs.bx != 0xAA55) return found;
    found.present = true;
    found.majorVersion = regs.ah();
    found.extVersion = regs.dh();
    found.apiBitmap = regs.cx;
    return found;
}

DiskStatus biosGetEddParameters(BiosDriveNumber drive, EddParameters& edd) {
    // A field the BIOS does not write then reads as 0, not as leftover memory.
    for (uint8_t& b : edd.bytes) b = 0;
    // The size is a 16-bit field, low byte first; 44 fits in the low byte, and the fill has
    // already cleared the high one.
    edd.bytes[0] = EddParameters::requestedSize;
    pc::Registers regs;
    regs.setAh(0x48);
    regs.setDl(drive);
    regs.dsSi = edd.bytes;
    pc::machine().int13(regs);
    return regs.carry ? regs.ah() : 0;
}

DriveParameters biosGetDriveParameters(BiosDriveNumber drive) {
    pc::Registers regs;
    regs.setAh(0x08);
    regs.setDl(drive);
    regs.cx = 0;
    pc::machine().int13(regs);
    DriveParameters answer = {};
    // Taken before the carry test, so that a failed call still hands back its status.
    answer.status = regs.ah();
    if (regs.carry) return answer;
    answer.answered = true;
    answer.driveCount = regs.dl();
    answer.highestHead = regs.dh();
    answer.sectorsPerTrack = uint8_t(regs.cl() & 0x3F);
    // CL bits 6-7 move up to bits 8-9: CH = FFh with CL = FFh gives cylinder 1023 and 63 sectors
    // per track. Cylinders and heads count from 0, so their totals are one more than these highest
    // numbers.
    answer.highestCylinder = uint16_t(regs.ch() | ((regs.cl() & 0xC0) << 2));
    return answer;
}
