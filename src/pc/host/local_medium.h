// The local medium of a disk: an image file or block device, read and written.
#pragma once

#include <signal.h>
#include <stdint.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "pc/host/disk_medium.h"

namespace host {

// Opened read-only at start and for writing only at the first write (a block
// device exclusively); what was written is flushed before the next read.
class LocalMedium final : public DiskMedium {
public:
    LocalMedium() = default;
    ~LocalMedium() override;

    // Opens path read-only and learns its size; false with the host's reason.
    bool open(const std::string& path, std::string& reason);

    const std::string& name() const override { return diskPath; }
    uint64_t bytes() const override { return sizeBytes; }
    bool isBlockDevice() const { return blockDevice; }
    // The kernel's logical sector size for a block device, 512 for an image file.
    uint16_t logicalSectorSize() const override { return sectorBytes; }
    // The device, and the inode for an image file.
    std::string identity() const override;
    // "PATH, BYTES bytes (N sectors)[, model M][, serial S]"
    std::string description() const override;

    DiskIo read(uint64_t lba, uint32_t count, uint8_t* buffer) override;
    DiskIo write(uint64_t lba, uint32_t count, const uint8_t* buffer) override;

    // True once the drive has been opened for writing.
    bool written() const override { return writeFd >= 0; }
    bool flush(int& error) override;
    // Hands the kernel the bytes that write holds back, with nothing but pwrite(2).
    void writeOutHeldFromSignal() const override;

private:
    void close();
    // Learns the kind, identity and size of the open readFd; false with the reason.
    bool learnMedium(std::string& reason);
    bool openForWriting();
    // Flushes outstanding writes and drops their cached pages, so that the next
    // read comes from the medium; false when the flush failed.
    bool settleBeforeRead();
    // Starts writeback once enough written bytes have gathered since the last start.
    void writeBehind(uint64_t start, uint64_t end);

    // A write that ends inside a block of the kernel's cache (cacheBlock bytes)
    // hands the kernel only the whole blocks and holds the rest back until the
    // next write continues it: a block that the kernel gets in part and does not
    // hold already is first read from the medium, one synchronous read per
    // transfer. The held bytes go out with the next write, before a read, at a
    // flush, and from the Ctrl-C handler. They never cross a block boundary.
    struct HeldBytes {
        uint64_t offset;
        uint32_t length;  // 0: nothing held
    };
    // Two slots: the next holding is prepared in the other one and then made
    // current by one store, so a signal handler always finds a whole one.
    uint8_t* heldSlot(int slot) const { return heldStore.get() + size_t(slot) * cacheBlock; }
    // Makes prefix (prefixLength bytes) and then data (dataLength bytes), to lie
    // at offset, the held bytes.
    void hold(uint64_t offset, const uint8_t* prefix, size_t prefixLength, const uint8_t* data, size_t dataLength);
    // Writes the held bytes out, if any; they are no longer held, even on failure.
    DiskIo writeOutHeld();

    std::string diskPath;
    int readFd = -1;
    int writeFd = -1;          // -1 until the first write
    bool writeRefused = false; // the first write could not open the drive
    bool blockDevice = false;
    dev_t device = 0;          // st_dev, or st_rdev for a block device
    ino_t inode = 0;
    uint64_t sizeBytes = 0;
    uint16_t sectorBytes = 512;
    std::string model;
    std::string serial;
    // Bytes written since the last flush, as [dirtyStart, dirtyEnd); empty when equal.
    uint64_t dirtyStart = 0;
    uint64_t dirtyEnd = 0;
    // Bytes written since writeback was last started, likewise.
    uint64_t unstartedStart = 0;
    uint64_t unstartedEnd = 0;
    int flushError = 0;        // the first failed flush's errno, 0 when none
    uint32_t cacheBlock = 4096;
    std::unique_ptr<uint8_t[]> heldStore;  // two slots of cacheBlock bytes, from the first write
    HeldBytes held[2] = {};
    volatile sig_atomic_t current = 0;     // held[current] is what is held
};

}  // namespace host
