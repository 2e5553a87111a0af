// Where a disk's bytes really lie: the files and whole disks under a block
// device (partitions, loop devices, device-mapper and other stacked devices),
// so that two names of one storage are known for what they are.
#include "pc/host/storage_map.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/loop.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "pc/host/option_numbers.h"

namespace host {

namespace {

// Stacks deeper than this are not followed; what is left is taken as it is.
const int deepestStack = 16;

const uint64_t noEnd = ~uint64_t(0);

uint64_t addSaturated(uint64_t a, uint64_t b) { return a > noEnd - b ? noEnd : a + b; }

std::string numberText(uint64_t n) { return std::to_string(n); }

std::string deviceText(dev_t device) { return numberText(major(device)) + ":" + numberText(minor(device)); }

std::string fileBase(dev_t device, ino_t inode) {
    return "file on " + deviceText(device) + " inode " + numberText(inode);
}

std::string diskBase(dev_t device) { return "disk " + deviceText(device); }

void add(StorageMap& map, std::string base, uint64_t start, uint64_t end) {
    if (start < end) map.push_back(StorageRange{std::move(base), start, end});
}

// The first line of a sysfs attribute, without its line end; empty when missing.
std::string attribute(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return line;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

bool decimal(const std::string& text, uint64_t& value) { return parseDecimal(text, noEnd, value); }

// A "MAJOR:MINOR" attribute.
bool deviceNumber(const std::string& text, dev_t& device) {
    std::string majorText, minorText;
    uint64_t high, low;
    if (!splitAt(text, ':', majorText, minorText) || !decimal(majorText, high) || !decimal(minorText, low))
        return false;
    device = makedev(unsigned(high), unsigned(low));
    return true;
}

std::string parentFolder(const std::string& folder) { return folder.substr(0, folder.rfind('/')); }

std::string lastName(const std::string& folder) { return folder.substr(folder.rfind('/') + 1); }

}  // namespace

bool overlaps(const StorageMap& a, const StorageMap& b, StorageRange* shared) {
    for (const StorageRange& x : a)
        for (const StorageRange& y : b) {
            if (x.base != y.base || x.start >= y.end || y.start >= x.end) continue;
            if (shared != nullptr) *shared = StorageRange{x.base, std::max(x.start, y.start), std::min(x.end, y.end)};
            return true;
        }
    return false;
}

std::string describe(const StorageRange& range) {
    return range.base + ", bytes " + numberText(range.start) + " to " + numberText(range.end - 1);
}

StorageResolver::StorageResolver(std::string sysfsRoot, LoopQuery query)
    : root(std::move(sysfsRoot)), askLoop(std::move(query)) {}

StorageMap StorageResolver::ofDescriptor(int fd, uint64_t start, uint64_t end) const {
    struct stat st;
    if (fstat(fd, &st) != 0) return StorageMap();
    return ofStatus(st, start, end);
}

StorageMap StorageResolver::ofStatus(const struct stat& st, uint64_t start, uint64_t end) const {
    StorageMap map;
    if (S_ISREG(st.st_mode)) add(map, fileBase(st.st_dev, st.st_ino), start, end);
    if (S_ISBLK(st.st_mode)) resolve(st.st_rdev, start, end, 0, map);
    return map;
}

StorageMap StorageResolver::ofBlockDevice(dev_t device, uint64_t start, uint64_t end) const {
    StorageMap map;
    resolve(device, start, end, 0, map);
    return map;
}

uint64_t StorageResolver::blockDeviceBytes(dev_t device) const {
    std::string folder = folderOf(device);
    uint64_t sectors = 0;
    if (folder.empty() || !decimal(attribute(folder + "/size"), sectors)) return 0;
    return sectors > noEnd / 512 ? noEnd : sectors * 512;
}

std::string StorageResolver::folderOf(dev_t device) const {
    std::string link = root + "/dev/block/" + deviceText(device);
    char* real = realpath(link.c_str(), nullptr);
    if (real == nullptr) return std::string();
    std::string folder = real;
    free(real);
    return folder;
}

void StorageResolver::resolve(dev_t device, uint64_t start, uint64_t end, int depth, StorageMap& map) const {
    std::string folder = depth < deepestStack ? folderOf(device) : std::string();
    if (!folder.empty()) {
        // A partition: its bytes lie in its parent disk from its start on.
        uint64_t first;
        dev_t parent;
        if (exists(folder + "/partition")) {
            if (decimal(attribute(folder + "/start"), first) && first <= noEnd / 512 &&
                deviceNumber(attribute(parentFolder(folder) + "/dev"), parent)) {
                resolve(parent, addSaturated(first * 512, start), addSaturated(first * 512, end), depth + 1, map);
                return;
            }
        } else if (resolveLoop(folder, device, start, end, depth, map) || resolveSlaves(folder, depth, map)) {
            return;
        }
    }
    add(map, diskBase(device), start, end);
}

bool StorageResolver::resolveLoop(const std::string& folder, dev_t device, uint64_t start, uint64_t end, int depth,
                                  StorageMap& map) const {
    if (!exists(folder + "/loop")) return false;
    std::string backingPath = attribute(folder + "/loop/backing_file");
    uint64_t offset = 0;
    decimal(attribute(folder + "/loop/offset"), offset);
    struct stat st;
    bool named = !backingPath.empty() && stat(backingPath.c_str(), &st) == 0;
    // Over a block device: that device's bytes, from the offset on.
    if (named && S_ISBLK(st.st_mode)) {
        resolve(st.st_rdev, addSaturated(offset, start), addSaturated(offset, end), depth + 1, map);
        return true;
    }
    // Over a file: the kernel's own word on which file it is comes first, as
    // the path sysfs shows may since lead to another one or to none.
    LoopBacking backing;
    if (askLoop && askLoop(device, lastName(folder), backing)) {
        add(map, fileBase(backing.device, backing.inode), addSaturated(backing.offset, start),
            addSaturated(backing.offset, end));
        return true;
    }
    if (named && S_ISREG(st.st_mode)) {
        add(map, fileBase(st.st_dev, st.st_ino), addSaturated(offset, start), addSaturated(offset, end));
        return true;
    }
    return false;
}

bool StorageResolver::resolveSlaves(const std::string& folder, int depth, StorageMap& map) const {
    DIR* slaves = opendir((folder + "/slaves").c_str());
    if (slaves == nullptr) return false;
    bool any = false;
    while (const dirent* entry = readdir(slaves)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        dev_t slave;
        if (!deviceNumber(attribute(folder + "/slaves/" + name + "/dev"), slave)) continue;
        // How the stacked device maps its bytes is not read here: all of the
        // device under it is taken as in use.
        uint64_t bytes = blockDeviceBytes(slave);
        resolve(slave, 0, bytes == 0 ? noEnd : bytes, depth + 1, map);
        any = true;
    }
    closedir(slaves);
    return any;
}

StorageResolver::LoopQuery loopStatusQuery(int knownFd) {
    return [knownFd](dev_t device, const std::string& name, LoopBacking& backing) {
        struct stat st;
        int fd = knownFd;
        bool known = fd >= 0 && fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device;
        if (!known) {
            fd = open(("/dev/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) return false;
            if (fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != device) {
                close(fd);
                return false;
            }
        }
        loop_info64 info = {};
        bool answered = ioctl(fd, LOOP_GET_STATUS64, &info) == 0;
        if (!known) close(fd);
        if (!answered) return false;
        backing.device = dev_t(info.lo_device);
        backing.inode = ino_t(info.lo_inode);
        backing.offset = info.lo_offset;
        return true;
    };
}

}  // namespace host
