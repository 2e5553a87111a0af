// The stand-in BIOS fixed-disk services (INT 13h) over the host disks.
#include "pc/host/virtual_bios.h"

#include <utility>

namespace host {

namespace {

const uint32_t sectorBytes = 512;
const uint32_t maxTransferSectors = 127;

uint16_t word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

uint64_t qword(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

void putWord(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void putDword(uint8_t* p, uint32_t v) {
    putWord(p, uint16_t(v));
    putWord(p + 2, uint16_t(v >> 16));
}

void putQword(uint8_t* p, uint64_t v) {
    putDword(p, uint32_t(v));
    putDword(p + 4, uint32_t(v >> 32));
}

// The status of a host transfer that did not complete.
uint8_t ioStatus(DiskIo io, bool write) {
    switch (io) {
    case DiskIo::pastEnd: return statusSectorNotFound;
    case DiskIo::notReady: return statusDriveNotReady;
    case DiskIo::writeProtected: return statusWriteProtected;
    case DiskIo::controllerFailure: return statusControllerFailure;
    case DiskIo::timedOut: return statusTimeout;
    default: return write ? statusError : statusEccError;
    }
}

// The disk address packet of 42h..47h.
const uint8_t packetMinSize = 16;
const int packetCount = 2;      // byte: sectors asked, then sectors moved
const int packetOffset = 4;     // word: buffer offset
const int packetSegment = 6;    // word: buffer segment
const int packetLba = 8;        // qword: first sector

// The result buffer of 48h.
const uint16_t eddSizeV2 = 26;  // up to bytes per sector
const uint16_t eddSizeV3 = 30;  // with the device parameter table pointer
const uint8_t eddV3Version = 0x30;

}  // namespace

VirtualBios::VirtualBios(std::vector<BiosDrive> biosDrives, ExtensionsSetup setup, FaultPlan plan, DosMemory& dos)
    : drives(std::move(biosDrives)), extensions(setup), faults(std::move(plan)), memory(dos) {}

// The one place that sets AH and the carry flag.
void VirtualBios::int13(pc::Registers& regs) {
    Outcome outcome = serve(regs);
    regs.setAh(outcome.ah);
    regs.carry = outcome.carry;
}

VirtualBios::Outcome VirtualBios::serve(pc::Registers& regs) {
    uint8_t drive;
    if (!driveIndex(regs, drive)) return fail(statusInvalidCommand);
    uint8_t function = regs.ah();
    bool extended = function >= 0x41 && function <= 0x48;
    if (extended && function != 0x41 && !extensions.present) return fail(statusInvalidCommand);
    switch (function) {
    case 0x02: return readSectors(regs, drive);
    case 0x03: return writeSectors(regs, drive);
    case 0x08: return driveParameters(regs, drive);
    case 0x41: return checkExtensions(regs, drive);
    case 0x42: return extendedRead(regs, drive);
    case 0x43: return extendedWrite(regs, drive);
    case 0x44: return extendedVerify(regs, drive);
    case 0x47: return extendedSeek(regs, drive);
    case 0x48: return extendedParameters(regs, drive);
    default: return fail(statusInvalidCommand);
    }
}

bool VirtualBios::driveIndex(const pc::Registers& regs, uint8_t& index) const {
    uint8_t dl = regs.dl();
    if (dl < 0x80 || dl - 0x80 >= int(drives.size())) return false;
    index = uint8_t(dl - 0x80);
    return true;
}

// 02h: read sectors (CHS).
VirtualBios::Outcome VirtualBios::readSectors(pc::Registers& regs, uint8_t drive) {
    return standardTransfer(regs, drive, Transfer::read);
}

// 03h: write sectors (CHS).
VirtualBios::Outcome VirtualBios::writeSectors(pc::Registers& regs, uint8_t drive) {
    return standardTransfer(regs, drive, Transfer::write);
}

// 08h: get drive parameters.
VirtualBios::Outcome VirtualBios::driveParameters(pc::Registers& regs, uint8_t drive) {
    if (const Fault* f = faults.queryFailure(drive, FaultOp::params)) return fail(f->status);
    const ChsGeometry& g = drives[drive].geometry;
    // The last cylinder is kept back, as AT BIOSes keep it for diagnostics.
    uint16_t highestCylinder = g.cylinders >= 2 ? uint16_t(g.cylinders - 2) : 0;
    regs.setCh(uint8_t(highestCylinder));
    regs.setCl(uint8_t(((highestCylinder >> 2) & 0xC0) | (g.sectors & 0x3F)));
    regs.setDh(uint8_t(g.heads - 1));  // 256 heads and 0 heads both show as FFh
    regs.setDl(uint8_t(drives.size()));
    return succeed();
}

// 41h: extensions installation check.
VirtualBios::Outcome VirtualBios::checkExtensions(pc::Registers& regs, uint8_t) {
    if (!extensions.present || regs.bx != 0x55AA) return fail(statusInvalidCommand);
    regs.bx = 0xAA55;
    regs.cx = extensions.apiBitmap;
    regs.setDh(0x00);  // extension version
    return succeed(extensions.majorVersion);
}

// 42h: extended read.
VirtualBios::Outcome VirtualBios::extendedRead(pc::Registers& regs, uint8_t drive) {
    return extendedTransfer(regs, drive, Transfer::read);
}

// 43h: extended write; the write flags in AL make no difference here.
VirtualBios::Outcome VirtualBios::extendedWrite(pc::Registers& regs, uint8_t drive) {
    return extendedTransfer(regs, drive, Transfer::write);
}

// 44h: extended verify: the sectors are there, nothing is moved.
VirtualBios::Outcome VirtualBios::extendedVerify(pc::Registers& regs, uint8_t drive) {
    return extendedTransfer(regs, drive, Transfer::verify);
}

// 47h: extended seek: the sector is there.
VirtualBios::Outcome VirtualBios::extendedSeek(pc::Registers& regs, uint8_t drive) {
    const uint8_t* packet = regs.dsSi;
    if (packet == nullptr || packet[0] < packetMinSize) return fail(statusInvalidCommand);
    if (qword(packet + packetLba) >= drives[drive].disk->sectors()) return fail(statusSectorNotFound);
    return succeed();
}

// 48h: extended get drive parameters.
VirtualBios::Outcome VirtualBios::extendedParameters(pc::Registers& regs, uint8_t drive) {
    if (const Fault* f = faults.queryFailure(drive, FaultOp::edd)) return fail(f->status);
    uint8_t* result = regs.dsSi;
    if (result == nullptr) return fail(statusInvalidCommand);
    uint16_t offered = word(result);
    if (offered < eddSizeV2) return fail(statusInvalidCommand);
    uint16_t wanted = extensions.eddResultSize != 0 ? extensions.eddResultSize
                      : extensions.majorVersion >= eddV3Version ? eddSizeV3
                                                                : eddSizeV2;
    bool v3 = wanted == eddSizeV3 && offered >= eddSizeV3;
    const BiosDrive& d = drives[drive];
    uint64_t sectors = d.disk->sectors();
    uint64_t cylinders = sectors / (d.eddHeads * d.eddSectors);
    putWord(result, v3 ? eddSizeV3 : eddSizeV2);
    putWord(result + 2, 0);  // information flags
    putDword(result + 4, uint32_t(cylinders < 16383 ? cylinders : 16383));
    putDword(result + 8, d.eddHeads);
    putDword(result + 12, d.eddSectors);
    putQword(result + 16, sectors);
    putWord(result + 24, d.bytesPerSector);
    if (v3) putDword(result + 26, 0xFFFFFFFF);  // no device parameter table
    return succeed();
}

VirtualBios::Outcome VirtualBios::standardTransfer(pc::Registers& regs, uint8_t drive, Transfer transfer) {
    const ChsGeometry& g = drives[drive].geometry;
    uint32_t cylinder = regs.ch() | ((regs.cl() & 0xC0u) << 2);
    uint32_t sector = regs.cl() & 0x3Fu;
    uint32_t head = regs.dh();
    uint32_t count = regs.al();
    if (count == 0 || count > maxTransferSectors || sector == 0 || sector > g.sectors || head >= g.heads ||
        cylinder >= g.cylinders)
        return fail(statusInvalidCommand);
    DiskRequest request;
    request.drive = drive;
    request.transfer = transfer;
    request.standard = true;
    request.lba = (uint64_t(cylinder) * g.heads + head) * g.sectors + sector - 1;
    request.count = count;
    request.buffer = memory.locate(regs.es, regs.bx, count * sectorBytes);
    if (request.buffer == nullptr) return fail(statusInvalidCommand);
    return perform(request);
}

VirtualBios::Outcome VirtualBios::extendedTransfer(pc::Registers& regs, uint8_t drive, Transfer transfer) {
    uint8_t* packet = regs.dsSi;
    if (packet == nullptr || packet[0] < packetMinSize) return fail(statusInvalidCommand);
    DiskRequest request;
    request.drive = drive;
    request.transfer = transfer;
    request.standard = false;
    request.lba = qword(packet + packetLba);
    request.count = packet[packetCount];
    request.buffer = nullptr;
    bool valid = request.count != 0 && request.count <= maxTransferSectors;
    if (valid && transfer != Transfer::verify) {
        request.buffer = memory.locate(word(packet + packetSegment), word(packet + packetOffset),
                                       request.count * sectorBytes);
        valid = request.buffer != nullptr;
    }
    Outcome outcome = valid ? perform(request) : fail(statusInvalidCommand);
    packet[packetCount] = uint8_t(outcome.moved);
    return outcome;
}

VirtualBios::Outcome VirtualBios::perform(const DiskRequest& request) {
    DiskMedium& disk = *drives[request.drive].disk;
    uint64_t sectors = disk.sectors();
    if (request.lba >= sectors || request.count > sectors - request.lba) return fail(statusSectorNotFound);
    if (request.transfer == Transfer::verify) return succeed(0, request.count);

    bool write = request.transfer == Transfer::write;
    TransferKey key{request.drive, write, request.standard, request.lba, request.count};
    if (const Fault* f = faults.transferFailure(key)) return fail(f->status);
    key.count = faults.sectorsMoved(key);
    if (key.count == 0) return succeed();

    // A corrupt fault inverts the bytes on their way to or from the medium; the
    // program's own buffer is given back as it was for a write.
    bool corrupt = faults.corrupts(key);
    DiskIo io;
    if (write) {
        if (corrupt) faults.invertCorrupt(key, request.buffer);
        io = disk.write(key.lba, key.count, request.buffer);
        if (corrupt) faults.invertCorrupt(key, request.buffer);
    } else {
        io = disk.read(key.lba, key.count, request.buffer);
        if (corrupt && io == DiskIo::done) faults.invertCorrupt(key, request.buffer);
    }
    if (io != DiskIo::done) return fail(ioStatus(io, write));
    return succeed(0, key.count);
}

}  // namespace host
