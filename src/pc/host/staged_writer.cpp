// The write cache of one local disk: consecutive writes gathered into large
// chunks that a thread of the disk's own hands to the kernel, one call each.
#include "pc/host/staged_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "pc/host/quiet_thread.h"

namespace host {

namespace {

// A chunk: large enough that the kernel gets few calls, small enough that
// three targets' chunks keep the process well within its memory budget.
const uint64_t chunkBytes = uint64_t(1) << 20;

// pwrite of the whole range, across short writes and interrupts; 0 or the errno.
int writeAll(int fd, const uint8_t* data, size_t length, uint64_t offset) {
    while (length > 0) {
        ssize_t n = pwrite(fd, data, length, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;  // the medium ends before the chunk does
        data += n;
        length -= size_t(n);
        offset += uint64_t(n);
    }
    return 0;
}

}  // namespace

StagedWriter::StagedWriter(int writeFd, int directWriteFd, uint32_t alignment)
    : fd(writeFd), directFd(directWriteFd), directAlignment(alignment < 4096 ? 4096 : alignment) {
    for (Slot& slot : slots) slot.data = static_cast<uint8_t*>(aligned_alloc(directAlignment, chunkBytes));
    worker = quietThread([this] { run(); });
}

StagedWriter::~StagedWriter() {
    handOver();
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
    for (Slot& slot : slots) free(slot.data);
}

bool StagedWriter::write(uint64_t offset, const uint8_t* data, size_t length, int& error) {
    error = failure.load();
    if (error != 0) return false;
    while (length > 0) {
        if (filling >= 0 && slots[filling].offset + slots[filling].length != offset) handOver();
        if (filling < 0) {
            filling = takeFreeSlot();
            Slot& fresh = slots[filling];
            fresh.offset = offset;
            fresh.sequence = nextSequence++;
        }
        Slot& slot = slots[filling];
        uint64_t end = slot.offset + slot.length;
        uint64_t chunkEnd = (slot.offset / chunkBytes + 1) * chunkBytes;
        size_t part = size_t(length < chunkEnd - end ? length : chunkEnd - end);
        memcpy(slot.data + slot.length, data, part);
        std::atomic_signal_fence(std::memory_order_seq_cst);  // the bytes are there before they count
        slot.length += part;
        data += part;
        offset += part;
        length -= part;
        if (end + part == chunkEnd) handOver();
    }
    error = failure.load();
    return error == 0;
}

int StagedWriter::takeFreeSlot() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        for (int i = 0; i < slotCount; ++i) {
            if (slots[i].busy) continue;
            slots[i].busy = true;
            // The thread writes chunks in the order they were queued, so every
            // slot it is done with is older than any chunk still in memory:
            // the signal path must not write them again over newer data.
            for (Slot& done : slots)
                if (!done.busy || &done == &slots[i]) done.length = 0;
            return i;
        }
        changed.wait(guard);
    }
}

void StagedWriter::handOver() {
    if (filling < 0) return;
    {
        std::lock_guard<std::mutex> guard(lock);
        queue[queued++] = filling;
        unflushed = true;
    }
    filling = -1;
    changed.notify_all();
}

void StagedWriter::startFlush() {
    handOver();
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!unflushed) return;
        unflushed = false;
        ++flushesAsked;
    }
    changed.notify_all();
}

bool StagedWriter::flush(int& error) {
    startFlush();
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return flushesDone == flushesAsked && queued == 0 && !writing; });
    // Every chunk is written: their memory goes back to the system until the
    // next write, so that the passes after a copy have it. Nothing is left
    // for the signal path to write.
    for (Slot& slot : slots) {
        slot.length = 0;
        madvise(slot.data, chunkBytes, MADV_DONTNEED);
    }
    error = failure.load();
    return error == 0;
}

void StagedWriter::run() {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return queued > 0 || flushesDone != flushesAsked || stopping; });
        if (queued > 0) {
            int index = queue[0];
            for (int i = 1; i < queued; ++i) queue[i - 1] = queue[i];
            --queued;
            writing = true;
            guard.unlock();
            chunkInFlight = true;
            if (!signalTookOver) writeChunk(slots[index]);
            chunkInFlight = false;
            guard.lock();
            writing = false;
            slots[index].busy = false;
        } else if (flushesDone != flushesAsked) {
            uint64_t asked = flushesAsked;
            guard.unlock();
            int result = fdatasync(fd) == 0 ? 0 : errno;
            if (result != 0) fail(result, UINT64_MAX);
            guard.lock();
            flushesDone = asked;
        } else {
            return;
        }
        changed.notify_all();
    }
}

void StagedWriter::writeChunk(Slot& slot) {
    uint64_t offset = slot.offset;
    size_t length = size_t(slot.length.load());
    bool direct = directFd >= 0 && offset % directAlignment == 0 && length % directAlignment == 0;
    int result = direct ? writeAll(directFd, slot.data, length, offset) : EINVAL;
    if (result == EINVAL) {
        // Not for O_DIRECT after all: the buffered way takes any sector.
        direct = false;
        result = writeAll(fd, slot.data, length, offset);
    }
    if (result != 0) {
        fail(result, offset);
        return;
    }
    if (direct) return;  // nothing waits in the kernel's cache
    // Starts the chunk's writeback and waits for none of it, so that the
    // medium takes the data while the copy goes on rather than all of it at
    // the flush (sooner measured faster than every 8 MiB). The flush still
    // makes it durable and reports its failure, so a refusal here changes nothing.
    sync_file_range(fd, off_t(offset), off_t(length), SYNC_FILE_RANGE_WRITE);
}

void StagedWriter::fail(int errorNumber, uint64_t offset) {
    if (failure.load() != 0) return;
    lostAt = offset;
    failure = errorNumber;
}

void StagedWriter::writeOutFromSignal() const {
    signalTookOver = true;
    // A chunk on its way has to land before any newer one is written over it.
    // A medium that does not take 1 MiB in half a minute is not waited for.
    const timespec pause = {0, 1000000};
    for (int waited = 0; chunkInFlight && waited < 30000; ++waited) nanosleep(&pause, nullptr);
    const Slot* order[slotCount];
    int count = 0;
    for (const Slot& slot : slots) {
        if (slot.length.load() == 0) continue;
        int at = count++;
        while (at > 0 && order[at - 1]->sequence > slot.sequence) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = &slot;
    }
    for (int i = 0; i < count; ++i) writeAll(fd, order[i]->data, size_t(order[i]->length.load()), order[i]->offset);
}

}  // namespace host
