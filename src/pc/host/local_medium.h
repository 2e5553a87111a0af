// The local medium of a disk: an image file or block device, read and written.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <memory>
#include <string>

#include "pc/host/disk_medium.h"
#include "pc/host/read_ahead.h"
#include "pc/host/staged_writer.h"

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
    void startFlush() override;
    bool flush(int& error) override;
    // Hands the kernel the bytes that write holds back, with nothing but pwrite(2).
    void writeOutHeldFromSignal() const override;
    int hostDescriptor() const override { return readFd; }

private:
    void close();
    // Learns the kind, identity and size of the open readFd; false with the reason.
    bool learnMedium(std::string& reason);
    // Opens the drive for writing at the write of count sectors from lba;
    // done, or the outcome of every write from now on, said once.
    DiskIo openForWriting(uint64_t lba, uint32_t count);
    // True when fd is the file or device opened at start.
    bool stillTheDisk(int fd) const;
    // Opens the second, O_DIRECT descriptor of a block device, where it can be.
    void openDirect();
    // Writes and flushes what is staged and drops its cached pages, so that the
    // next read comes from the medium; false when a write or the flush failed.
    bool settleBeforeRead();
    // One line on standard error for the drive's lost write, once per reason.
    void reportLostWrite();
    // Starts the read cache at offset; true when it serves the read there.
    bool startReadAhead(uint64_t offset);
    // Opens the O_DIRECT descriptor for reading, where the medium takes it.
    bool openDirectRead();
    // What O_DIRECT asks of offsets, lengths and memory here.
    uint32_t directAlignment() const { return sectorBytes > 4096 ? sectorBytes : 4096; }

    std::string diskPath;
    int readFd = -1;
    int writeFd = -1;          // -1 until the first write
    int directFd = -1;         // a block device's O_DIRECT descriptor, when it has one
    DiskIo writeRefusal = DiskIo::done;  // else why the first write could not open the drive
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
    // Every write goes through it, from the first write-open on.
    std::unique_ptr<StagedWriter> stager;
    // Reads a written drive ahead once reads follow each other; stopped by a write.
    std::unique_ptr<ReadAhead> reader;
    int directReadFd = -1;
    bool directReadRefused = false;  // tried once, not to be had
    uint64_t sequentialEnd = UINT64_MAX;  // where the last read ended

};

}  // namespace host
