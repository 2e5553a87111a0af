// Where a disk's bytes really lie: the files and whole disks under a block
// device (partitions, loop devices, device-mapper and other stacked devices),
// so that two names of one storage are known for what they are.
#pragma once

#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace host {

// Bytes [start, end) of one file or whole disk; end > start.
struct StorageRange {
    std::string base;  // "file on MAJOR:MINOR inode INO" or "disk MAJOR:MINOR"
    uint64_t start;
    uint64_t end;
};

// Every range a disk's bytes lie in. Where the mapping of a stacked device is
// not known, the whole of what lies under it is taken, so a map never says
// less than the truth.
typedef std::vector<StorageRange> StorageMap;

// A disk of the run by its name, and the storage it lies on.
struct DiskStorage {
    std::string name;
    StorageMap map;
};

// True when some range of a and some range of b share bytes of one base; then
// with the first such pair's common bytes in shared.
bool overlaps(const StorageMap& a, const StorageMap& b, StorageRange* shared = nullptr);
// "BASE, bytes START to LAST"
std::string describe(const StorageRange& range);

// What LOOP_GET_STATUS64 tells of a loop device: its backing file and offset.
struct LoopBacking {
    dev_t device = 0;
    ino_t inode = 0;
    uint64_t offset = 0;
};

// Reads the storage under devices from a sysfs tree (normally /sys). A loop
// device whose backing file sysfs does not name, or names by a path that no
// longer leads to it, is asked through askLoop.
class StorageResolver {
public:
    // The loop device's number and its kernel name (loop0).
    typedef std::function<bool(dev_t device, const std::string& name, LoopBacking& backing)> LoopQuery;

    explicit StorageResolver(std::string sysfsRoot = "/sys", LoopQuery askLoop = LoopQuery());

    // The storage of bytes [start, end) of the open file or block device fd;
    // empty for anything else.
    StorageMap ofDescriptor(int fd, uint64_t start, uint64_t end) const;
    // The same for the file or block device that st describes.
    StorageMap ofStatus(const struct stat& st, uint64_t start, uint64_t end) const;
    // The storage of bytes [start, end) of block device device.
    StorageMap ofBlockDevice(dev_t device, uint64_t start, uint64_t end) const;
    // The size in bytes that sysfs gives the block device, 0 when unknown.
    uint64_t blockDeviceBytes(dev_t device) const;

private:
    void resolve(dev_t device, uint64_t start, uint64_t end, int depth, StorageMap& map) const;
    // Maps a loop device's bytes onto its backing file; false when it is not one.
    bool resolveLoop(const std::string& folder, dev_t device, uint64_t start, uint64_t end, int depth,
                     StorageMap& map) const;
    // Each device under a stacked one, whole; false when there are none.
    bool resolveSlaves(const std::string& folder, int depth, StorageMap& map) const;
    // The sysfs folder of a block device, empty when sysfs does not know it.
    std::string folderOf(dev_t device) const;

    std::string root;
    LoopQuery askLoop;
};

// LOOP_GET_STATUS64 on knownFd when it is the loop device asked about, else on
// /dev/NAME opened for the question.
StorageResolver::LoopQuery loopStatusQuery(int knownFd = -1);

}  // namespace host
