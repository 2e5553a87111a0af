// The local medium of a disk: an image file or block device, read and written.
#include "pc/host/local_medium.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "pc/host/read_ahead.h"
#include "pc/host/staged_writer.h"

namespace host {

namespace {

// The printable text of a sysfs attribute without surrounding blanks; empty when
// the attribute is missing.
std::string trimmed(const std::string& raw) {
    std::string text;
    for (char c : raw)
        if (c >= 0x20 && c < 0x7F) text += c;
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string readAttribute(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sysfs folder of the whole disk behind a block device (its parent for a
// partition), or empty.
std::string sysfsDiskFolder(dev_t rdev) {
    char link[64];
    snprintf(link, sizeof link, "/sys/dev/block/%u:%u", major(rdev), minor(rdev));
    char* real = realpath(link, nullptr);
    if (real == nullptr) return std::string();
    std::string folder = real;
    free(real);
    if (access((folder + "/partition").c_str(), F_OK) == 0) folder.erase(folder.rfind('/'));
    return folder;
}

// The unit serial number VPD page (80h): a 4-byte header, then the serial.
std::string serialFromVpd(const std::string& page) {
    if (page.size() < 4) return std::string();
    size_t length = (size_t(uint8_t(page[2])) << 8) | uint8_t(page[3]);
    return trimmed(page.substr(4, length));
}

void learnIdentity(dev_t rdev, std::string& model, std::string& serial) {
    std::string folder = sysfsDiskFolder(rdev);
    if (folder.empty()) return;
    model = trimmed(readAttribute(folder + "/device/model"));
    const char* serialFiles[] = {"/device/serial", "/serial"};
    for (const char* file : serialFiles) {
        if (serial.empty()) serial = trimmed(readAttribute(folder + file));
    }
    if (serial.empty()) serial = serialFromVpd(readAttribute(folder + "/device/vpd_pg80"));
    if (serial.empty()) serial = trimmed(readAttribute(folder + "/device/wwid"));
    if (serial.empty()) serial = trimmed(readAttribute(folder + "/wwid"));
}

// Widens [start, end) to take in [from, to); an empty range becomes it.
void widen(uint64_t& start, uint64_t& end, uint64_t from, uint64_t to) {
    if (start == end) {
        start = from;
        end = to;
        return;
    }
    if (from < start) start = from;
    if (to > end) end = to;
}

// Takes the blocks of an image's first bytes before anything is written, so
// that a filesystem without room for them fails the first write rather than
// the flush at the end; the size stays as it is. A filesystem that cannot
// allocate ahead is written as before. False with the reason when there is no room.
bool reserveSpace(int fd, uint64_t bytes, std::string& reason) {
    if (bytes == 0) return true;
    int done;
    do done = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes));
    while (done != 0 && errno == EINTR);
    if (done == 0 || (errno != ENOSPC && errno != EDQUOT && errno != EIO)) return true;
    reason = std::string("no room for the image's data: ") + strerror(errno);
    return false;
}

// pread of the whole range, across short reads and interrupts.
DiskIo readAll(int fd, uint8_t* buffer, size_t length, uint64_t offset) {
    while (length > 0) {
        ssize_t n = pread(fd, buffer, length, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return DiskIo::failed;
        }
        if (n == 0) return DiskIo::pastEnd;  // the medium shrank since it was opened
        buffer += n;
        length -= size_t(n);
        offset += uint64_t(n);
    }
    return DiskIo::done;
}

}  // namespace

LocalMedium::~LocalMedium() { close(); }

void LocalMedium::close() {
    stager.reset();  // before the descriptors they use
    reader.reset();
    for (int* fd : {&readFd, &writeFd, &directFd, &directReadFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

bool LocalMedium::open(const std::string& path, std::string& reason) {
    close();
    diskPath = path;
    // O_NONBLOCK: a FIFO named by mistake must not hang the start.
    readFd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (readFd < 0) {
        reason = strerror(errno);
        return false;
    }
    if (!learnMedium(reason)) return false;
    fcntl(readFd, F_SETFL, fcntl(readFd, F_GETFL) & ~O_NONBLOCK);
    posix_fadvise(readFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool LocalMedium::learnMedium(std::string& reason) {
    struct stat st;
    if (fstat(readFd, &st) < 0) {
        reason = strerror(errno);
        return false;
    }
    blockDevice = S_ISBLK(st.st_mode);
    if (S_ISDIR(st.st_mode)) {
        reason = strerror(EISDIR);
        return false;
    }
    if (!blockDevice && !S_ISREG(st.st_mode)) {
        reason = "not an image file or a block device";
        return false;
    }
    device = blockDevice ? st.st_rdev : st.st_dev;
    inode = blockDevice ? 0 : st.st_ino;
    sizeBytes = uint64_t(st.st_size);
    sectorBytes = 512;
    if (!blockDevice) return true;
    uint64_t size = 0;
    int logical = 0;
    if (ioctl(readFd, BLKGETSIZE64, &size) < 0 || ioctl(readFd, BLKSSZGET, &logical) < 0) {
        reason = strerror(errno);
        return false;
    }
    sizeBytes = size;
    sectorBytes = uint16_t(logical);
    learnIdentity(st.st_rdev, model, serial);
    return true;
}

std::string LocalMedium::identity() const {
    return std::string(blockDevice ? "block " : "file ") + std::to_string(uint64_t(device)) + ":" +
           std::to_string(uint64_t(inode));
}

std::string LocalMedium::description() const {
    std::string text = diskPath + ", " + std::to_string(sizeBytes) + " bytes (" + std::to_string(sectors()) + " sectors)";
    if (!model.empty()) text += ", model " + model;
    if (!serial.empty()) text += ", serial " + serial;
    return text;
}

DiskIo LocalMedium::openForWriting(uint64_t lba, uint32_t count) {
    if (writeRefusal != DiskIo::done) return writeRefusal;
    // O_EXCL on a block device fails while it is mounted or held by someone else.
    int fd = ::open(diskPath.c_str(), O_WRONLY | O_CLOEXEC | (blockDevice ? O_EXCL : 0));
    std::string reason;
    DiskIo refusal = DiskIo::notReady;
    if (fd < 0) {
        reason = std::string("not opened for writing: ") + strerror(errno);
    } else if (!stillTheDisk(fd)) {
        ::close(fd);
        reason = "not opened for writing: no longer the disk opened at start";
    } else if (!blockDevice && !reserveSpace(fd, sizeBytes < writeBound ? sizeBytes : writeBound, reason)) {
        // As a write fails that finds no room; but before any sector is written.
        ::close(fd);
        refusal = DiskIo::failed;
    } else {
        writeFd = fd;
        openDirect();
        stager.reset(new StagedWriter(writeFd, directFd, sectorBytes));
        return DiskIo::done;
    }
    writeRefusal = refusal;
    sayFailure("write of " + sectorsText(lba, count), reason);
    return refusal;
}

bool LocalMedium::stillTheDisk(int fd) const {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) == blockDevice &&
           (blockDevice ? st.st_rdev == device : st.st_dev == device && st.st_ino == inode);
}

void LocalMedium::openDirect() {
    // A block device takes whole chunks past the kernel's cache, which costs it
    // a copy and, per call, more than the write itself. The exclusive claim is
    // the first descriptor's; this one rides on it.
    if (!blockDevice) return;
    int fd = ::open(diskPath.c_str(), O_WRONLY | O_CLOEXEC | O_DIRECT);
    if (fd < 0) return;
    if (stillTheDisk(fd)) directFd = fd;
    else ::close(fd);
}

bool LocalMedium::settleBeforeRead() {
    if (dirtyStart == dirtyEnd) return true;
    int error = 0;
    bool flushed = stager->flush(error);
    posix_fadvise(readFd, off_t(dirtyStart), off_t(dirtyEnd - dirtyStart), POSIX_FADV_DONTNEED);
    dirtyStart = dirtyEnd = 0;
    if (!flushed) reportLostWrite();
    return flushed;
}

DiskIo LocalMedium::read(uint64_t lba, uint32_t count, uint8_t* buffer) {
    if (!settleBeforeRead()) return DiskIo::failed;
    uint64_t offset = lba * 512;
    size_t length = size_t(count) * 512;
    // A read that continues the one before starts the read cache there.
    bool cached = reader && reader->holds(offset, length);
    if (!cached && offset == sequentialEnd) cached = startReadAhead(offset);
    sequentialEnd = offset + length;
    // A failure in the cache's larger reads is no answer for this request:
    // it is asked of the disk alone.
    if (cached && reader->take(offset, length, buffer) == 0) return DiskIo::done;
    DiskIo io = readAll(readFd, buffer, length, offset);
    if (io != DiskIo::done)
        sayFailure("read of " + sectorsText(lba, count),
                   io == DiskIo::pastEnd ? "the disk is shorter than at the start" : strerror(errno));
    return io;
}

bool LocalMedium::startReadAhead(uint64_t offset) {
    // Only a block device this run has written: it is read past the kernel's
    // cache, straight from the medium, in large pieces, which a loop device
    // or a disk serves far faster than the cache's own read-ahead. An image
    // file reads faster through the cache, and a disk this run did not write
    // may be in the cache already.
    if (!blockDevice || !written() || !openDirectRead()) return false;
    if (!reader) reader.reset(new ReadAhead(directReadFd, directAlignment(), sizeBytes));
    reader->startAt(offset);
    return true;
}

bool LocalMedium::openDirectRead() {
    if (directReadFd >= 0) return true;
    if (directReadRefused) return false;
    directReadRefused = true;
    int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECT);
    if (fd < 0) return false;
    // A filesystem may take the flag and refuse the reads: one read tells.
    uint32_t alignment = directAlignment();
    void* probe = aligned_alloc(alignment, alignment);
    bool usable = stillTheDisk(fd) && probe != nullptr && pread(fd, probe, alignment, 0) >= 0;
    free(probe);
    if (!usable) {
        ::close(fd);
        return false;
    }
    directReadFd = fd;
    return true;
}

DiskIo LocalMedium::write(uint64_t lba, uint32_t count, const uint8_t* buffer) {
    if (writeFd < 0) {
        DiskIo opened = openForWriting(lba, count);
        if (opened != DiskIo::done) return opened;
    }
    uint64_t start = lba * 512;
    size_t length = size_t(count) * 512;
    if (reader) reader->stop();  // what it read ahead is about to change
    sequentialEnd = UINT64_MAX;
    int error = 0;
    if (!stager->write(start, buffer, length, error)) {
        reportLostWrite();
        return DiskIo::failed;
    }
    widen(dirtyStart, dirtyEnd, start, start + length);
    return DiskIo::done;
}

void LocalMedium::reportLostWrite() {
    uint64_t at = stager->lostOffset();
    sayFailure(at == UINT64_MAX ? "flush" : "write from sector " + std::to_string(at / 512), strerror(stager->error()));
}

void LocalMedium::startFlush() {
    if (stager) stager->startFlush();
}

bool LocalMedium::flush(int& error) {
    error = 0;
    if (!stager) return true;
    bool flushed = stager->flush(error);
    dirtyStart = dirtyEnd = 0;
    return flushed;
}

void LocalMedium::writeOutHeldFromSignal() const {
    if (stager) stager->writeOutFromSignal();
}

}  // namespace host
