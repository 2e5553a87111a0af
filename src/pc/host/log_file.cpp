// The log file of the stand-in PC: created or emptied under the name typed,
// unless that name leads to a disk of the run, to the storage under one, or to
// any block device.
#include "pc/host/log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

#include "pc/host/handles.h"

namespace host {

namespace {

const uint16_t accessDenied = 5;
const uint64_t wholeFile = ~uint64_t(0);

// The drive whose storage map shares bytes with, or -1.
int driveSharing(const StorageMap& map, const std::vector<DiskStorage>& disks) {
    for (size_t i = 0; i < disks.size(); ++i)
        if (overlaps(map, disks[i].map)) return int(i);
    return -1;
}

std::string driveText(int drive, const std::vector<DiskStorage>& disks) {
    return "drive " + std::to_string(drive) + " (" + disks[size_t(drive)].name + ")";
}

// Why a file on the filesystem of device may not take the log: writing it
// writes that device too. Empty when it may.
std::string filesystemRefusal(dev_t device, const std::vector<DiskStorage>& disks, const StorageResolver& resolver) {
    if (major(device) == 0) return std::string();  // no block device under it
    uint64_t bytes = resolver.blockDeviceBytes(device);
    int drive = driveSharing(resolver.ofBlockDevice(device, 0, bytes == 0 ? wholeFile : bytes), disks);
    return drive >= 0 ? "its filesystem lies on " + driveText(drive, disks) : std::string();
}

// Why the object st describes may not take the log; empty when it may.
std::string refusal(const struct stat& st, const std::vector<DiskStorage>& disks, const StorageResolver& resolver) {
    int drive = driveSharing(resolver.ofStatus(st, 0, wholeFile), disks);
    if (drive >= 0) return "it is the storage of " + driveText(drive, disks);
    if (S_ISBLK(st.st_mode)) return "it is a block device";
    return S_ISREG(st.st_mode) ? filesystemRefusal(st.st_dev, disks, resolver) : std::string();
}

// Why a file not yet there may not be created under name; empty when it may.
std::string newFileRefusal(const char* name, const std::vector<DiskStorage>& disks, const StorageResolver& resolver) {
    std::string path = name;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return std::string();  // the open says why
    return filesystemRefusal(st.st_dev, disks, resolver);
}

uint16_t refuse(const char* name, const std::string& why) {
    writeErrorLine(std::string("vantrel: ") + name + ": refused as the log file: " + why);
    return accessDenied;
}

}  // namespace

uint16_t createLogHandle(const char* name, const std::vector<DiskStorage>& disks, uint16_t& handle,
                         const StorageResolver& resolver) {
    // Looked at before it is opened, so that no disk is ever opened for writing
    // here; looked at again once open, in case the name changed in between.
    struct stat st;
    std::string why = stat(name, &st) == 0 ? refusal(st, disks, resolver)
                      : errno == ENOENT    ? newFileRefusal(name, disks, resolver)
                                           : std::string();
    if (!why.empty()) return refuse(name, why);
    int fd;
    do fd = open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENXIO) return refuse(name, "nothing is reading from it");
        return dosErrorCode(errno, HandleOp::create);
    }
    why = fstat(fd, &st) == 0 ? refusal(st, disks, resolver) : "it cannot be examined";
    if (!why.empty()) {
        close(fd);
        return refuse(name, why);
    }
    if (fd > 0xFFFF) {
        close(fd);
        return dosErrorCode(EMFILE, HandleOp::create);
    }
    // Emptied only now that it is known to be no disk.
    if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        uint16_t code = dosErrorCode(errno, HandleOp::create);
        close(fd);
        return code;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    handle = uint16_t(fd);
    return 0;
}

}  // namespace host
