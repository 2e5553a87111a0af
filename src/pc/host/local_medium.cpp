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
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include "pc/host/handles.h"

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

// Writeback of the written bytes is started whenever this many have gathered,
// so that the medium takes them while the copy goes on rather than all of them
// at the flush.
const uint64_t writeBehindBytes = uint64_t(8) << 20;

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

// pread or pwrite of the whole range, across short transfers and interrupts.
DiskIo moveAll(int fd, bool isWrite, uint8_t* buffer, size_t length, uint64_t offset) {
    while (length > 0) {
        ssize_t n = isWrite ? pwrite(fd, buffer, length, off_t(offset)) : pread(fd, buffer, length, off_t(offset));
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

// pwritev of first and then second at offset, across short transfers and interrupts.
DiskIo writeBoth(int fd, const uint8_t* first, size_t firstLength, const uint8_t* second, size_t secondLength,
                 uint64_t offset) {
    // pwritev only reads the buffers; iovec has no const.
    iovec parts[2] = {{const_cast<uint8_t*>(first), firstLength}, {const_cast<uint8_t*>(second), secondLength}};
    int next = 0;
    while (next < 2 && parts[next].iov_len == 0) ++next;
    while (next < 2) {
        ssize_t n = pwritev(fd, parts + next, 2 - next, off_t(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            return DiskIo::failed;
        }
        if (n == 0) return DiskIo::pastEnd;
        offset += uint64_t(n);
        size_t moved = size_t(n);
        while (next < 2 && moved >= parts[next].iov_len) moved -= parts[next++].iov_len;
        if (next < 2) {
            parts[next].iov_base = static_cast<uint8_t*>(parts[next].iov_base) + moved;
            parts[next].iov_len -= moved;
        }
    }
    return DiskIo::done;
}

// The block size of the kernel's cache for fd: the filesystem's block, or the
// block device's; 4096 when the host says nothing usable.
uint32_t cacheBlockOf(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0) return 4096;
    uint64_t size = uint64_t(st.st_blksize);
    bool powerOfTwo = size != 0 && (size & (size - 1)) == 0;
    return powerOfTwo && size >= 512 && size <= 65536 ? uint32_t(size) : 4096;
}

}  // namespace

LocalMedium::~LocalMedium() { close(); }

void LocalMedium::close() {
    if (readFd >= 0) ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
    readFd = writeFd = -1;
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

bool LocalMedium::openForWriting() {
    if (writeRefused) return false;
    // O_EXCL on a block device fails while it is mounted or held by someone else.
    int fd = ::open(diskPath.c_str(), O_WRONLY | O_CLOEXEC | (blockDevice ? O_EXCL : 0));
    std::string reason;
    if (fd < 0) {
        reason = strerror(errno);
    } else {
        struct stat st;
        bool same = fstat(fd, &st) == 0 && S_ISBLK(st.st_mode) == blockDevice &&
                    (blockDevice ? st.st_rdev == device : st.st_dev == device && st.st_ino == inode);
        if (same) {
            writeFd = fd;
            cacheBlock = cacheBlockOf(fd);
            heldStore.reset(new uint8_t[2 * size_t(cacheBlock)]);
            return true;
        }
        ::close(fd);
        reason = "no longer the disk opened at start";
    }
    writeRefused = true;
    writeErrorLine("vantrel: " + diskPath + ": not opened for writing: " + reason);
    return false;
}

bool LocalMedium::settleBeforeRead() {
    if (dirtyStart == dirtyEnd) return true;
    bool flushed = writeOutHeld() == DiskIo::done;
    if (!flushed && flushError == 0) flushError = errno != 0 ? errno : EIO;
    if (fdatasync(writeFd) != 0) {
        if (flushError == 0) flushError = errno;
        flushed = false;
    }
    posix_fadvise(readFd, off_t(dirtyStart), off_t(dirtyEnd - dirtyStart), POSIX_FADV_DONTNEED);
    dirtyStart = dirtyEnd = 0;
    unstartedStart = unstartedEnd = 0;
    return flushed;
}

DiskIo LocalMedium::read(uint64_t lba, uint32_t count, uint8_t* buffer) {
    if (!settleBeforeRead()) return DiskIo::failed;
    return moveAll(readFd, false, buffer, size_t(count) * 512, lba * 512);
}

DiskIo LocalMedium::write(uint64_t lba, uint32_t count, const uint8_t* buffer) {
    if (writeFd < 0 && !openForWriting()) return DiskIo::notReady;
    uint64_t start = lba * 512;
    size_t length = size_t(count) * 512;
    uint64_t end = start + length;
    widen(dirtyStart, dirtyEnd, start, end);
    if (held[current].length > 0 && held[current].offset + held[current].length != start) {
        DiskIo io = writeOutHeld();
        if (io != DiskIo::done) return io;
    }
    // What is still held ends where this write starts, inside one block.
    const HeldBytes before = held[current];
    const uint8_t* prefix = heldSlot(current);
    uint64_t from = before.length > 0 ? before.offset : start;
    // Nothing continues a write that ends the disk: it goes out whole.
    uint64_t upTo = end >= sectors() * 512 ? end : end & ~uint64_t(cacheBlock - 1);
    if (upTo <= from) {
        hold(from, prefix, before.length, buffer, length);
        return DiskIo::done;
    }
    DiskIo io = writeBoth(writeFd, prefix, before.length, buffer, size_t(upTo - start), from);
    if (io != DiskIo::done) return io;
    hold(upTo, nullptr, 0, buffer + (upTo - start), size_t(end - upTo));
    writeBehind(from, upTo);
    return DiskIo::done;
}

void LocalMedium::hold(uint64_t offset, const uint8_t* prefix, size_t prefixLength, const uint8_t* data,
                    size_t dataLength) {
    int next = 1 - current;
    if (prefixLength > 0) memcpy(heldSlot(next), prefix, prefixLength);
    if (dataLength > 0) memcpy(heldSlot(next) + prefixLength, data, dataLength);
    held[next] = HeldBytes{offset, uint32_t(prefixLength + dataLength)};
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the slot is whole before it is current
    current = next;
}

DiskIo LocalMedium::writeOutHeld() {
    errno = 0;
    const HeldBytes h = held[current];
    if (h.length == 0) return DiskIo::done;
    DiskIo io = writeBoth(writeFd, heldSlot(current), h.length, nullptr, 0, h.offset);
    hold(0, nullptr, 0, nullptr, 0);
    if (io == DiskIo::done) writeBehind(h.offset, h.offset + h.length);
    return io;
}

void LocalMedium::writeOutHeldFromSignal() const {
    const HeldBytes h = held[current];
    const uint8_t* p = h.length > 0 ? heldSlot(current) : nullptr;
    size_t left = h.length;
    uint64_t offset = h.offset;
    while (left > 0) {
        ssize_t n = pwrite(writeFd, p, left, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= size_t(n);
        offset += uint64_t(n);
    }
}

void LocalMedium::writeBehind(uint64_t start, uint64_t end) {
    widen(unstartedStart, unstartedEnd, start, end);
    if (unstartedEnd - unstartedStart < writeBehindBytes) return;
    // Starts the writes and waits for none of them. The flush still makes them
    // durable and reports their failure, so a refusal here changes nothing.
    sync_file_range(writeFd, off_t(unstartedStart), off_t(unstartedEnd - unstartedStart), SYNC_FILE_RANGE_WRITE);
    unstartedStart = unstartedEnd = 0;
}

bool LocalMedium::flush(int& error) {
    if (writeFd >= 0) {
        if (writeOutHeld() != DiskIo::done && flushError == 0) flushError = errno != 0 ? errno : EIO;
        if (fdatasync(writeFd) < 0 && flushError == 0) flushError = errno;
        dirtyStart = dirtyEnd = 0;
        unstartedStart = unstartedEnd = 0;
    }
    error = flushError;
    return flushError == 0;
}

}  // namespace host
