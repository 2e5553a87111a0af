// The read cache of one local disk: a thread of the disk's own reads the
// disk ahead of a pass in large pieces, and the pass's requests are served
// from what it has read.
#include "pc/host/read_ahead.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "pc/host/quiet_thread.h"

namespace host {

namespace {

// Windows of 1 MiB: a read of the medium is one large request, as the
// fastest reads of a whole device are.
const uint64_t windowBytes = uint64_t(1) << 20;

// Reads up to length bytes at offset, across short reads and interrupts; the
// bytes read, with the errno of a failure in error.
size_t readUpTo(int fd, uint8_t* data, size_t length, uint64_t offset, int& error) {
    size_t done = 0;
    error = 0;
    while (done < length) {
        ssize_t n = pread(fd, data + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

}  // namespace

ReadAhead::ReadAhead(int readFd, uint32_t directAlignment, uint64_t bytes)
    : fd(readFd), alignment(directAlignment), diskBytes(bytes) {
    size_t memoryAlignment = alignment > 4096 ? alignment : 4096;
    for (Window& w : windows) w.data = static_cast<uint8_t*>(aligned_alloc(memoryAlignment, windowBytes));
    worker = quietThread([this] { run(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
    for (Window& w : windows) free(w.data);
}

void ReadAhead::waitIdle(std::unique_lock<std::mutex>& guard) {
    changed.wait(guard, [this] { return !reading; });
}

void ReadAhead::startAt(uint64_t offset) {
    {
        std::unique_lock<std::mutex> guard(lock);
        waitIdle(guard);
        active = true;
        first = 0;
        filled = 0;
        start = offset & ~uint64_t(4095);  // what O_DIRECT asks of the offsets
        for (int i = 0; i < windowCount; ++i) {
            windows[i].offset = start + uint64_t(i) * windowBytes;
            windows[i].ready = false;
        }
    }
    changed.notify_all();
}

void ReadAhead::stop() {
    std::unique_lock<std::mutex> guard(lock);
    waitIdle(guard);
    active = false;
    filled = 0;
}

bool ReadAhead::holds(uint64_t offset, size_t length) const {
    std::lock_guard<std::mutex> guard(lock);
    return active && offset >= start && offset + length <= start + windowCount * windowBytes;
}

int ReadAhead::take(uint64_t offset, size_t length, uint8_t* buffer) {
    std::unique_lock<std::mutex> guard(lock);
    while (length > 0) {
        // Windows the pass has read past make room at the ring's far end.
        while (offset >= start + windowBytes) {
            Window& lowest = at(0);
            changed.wait(guard, [&] { return !reading || filled > 1 || lowest.ready; });
            lowest.ready = false;
            lowest.offset = start + windowCount * windowBytes;
            first = (first + 1) % windowCount;
            start += windowBytes;
            if (filled > 0) --filled;
            changed.notify_all();
        }
        Window& w = at(int((offset - start) / windowBytes));
        if (w.offset >= diskBytes) return ENXIO;
        changed.wait(guard, [&] { return w.ready; });
        uint64_t end = w.offset + w.length;
        if (w.error != 0 && offset + length > end) return w.error;
        if (offset >= end) return ENXIO;
        size_t part = size_t(end - offset < length ? end - offset : length);
        memcpy(buffer, w.data + (offset - w.offset), part);
        buffer += part;
        offset += part;
        length -= part;
    }
    return 0;
}

void ReadAhead::run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] {
            return stopping || (active && filled < windowCount && at(filled).offset < diskBytes);
        });
        if (stopping) return;
        Window& w = at(filled++);
        reading = true;
        uint64_t offset = w.offset;
        uint64_t left = diskBytes - offset;
        size_t length = size_t(left < windowBytes ? left : windowBytes);
        if (alignment != 0) length = (length + alignment - 1) / alignment * alignment;  // the end reads short
        guard.unlock();
        int error = 0;
        size_t got = readUpTo(fd, w.data, length, offset, error);
        guard.lock();
        w.length = got;
        w.error = error;
        w.ready = true;
        reading = false;
        changed.notify_all();
    }
}

}  // namespace host
