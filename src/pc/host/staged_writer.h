// The write cache of one local disk: consecutive writes gathered into large
// chunks that a thread of the disk's own hands to the kernel, one call each.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

// The calling thread only copies a transfer's bytes into the chunk being
// filled; a chunk goes to the writer thread when it is full (chunks cover
// whole, aligned stretches of the disk), when a write does not continue it,
// and at a flush. The writer thread writes each chunk with one call (through
// directFd when the chunk suits it, else through fd) and starts its writeback,
// so the medium takes the data while the copy goes on.
//
// A chunk that fails to reach the kernel is a lost write: from then on every
// write and every flush fails with its error, so the disk's next transfer or
// the last flush reports it.
class StagedWriter {
public:
    // fd: the disk opened for writing; directFd: the same opened with O_DIRECT,
    // or -1; directAlignment: what offsets, lengths and memory need for it.
    StagedWriter(int fd, int directFd, uint32_t directAlignment);
    StagedWriter(const StagedWriter&) = delete;
    StagedWriter& operator=(const StagedWriter&) = delete;
    // Stops the thread once it has written what it was given; flushes nothing.
    ~StagedWriter();

    // Takes length bytes to lie at offset. False, after an earlier chunk was
    // lost, with that chunk's errno in error and the first sector it held in lostOffset.
    bool write(uint64_t offset, const uint8_t* data, size_t length, int& error);
    // Hands over the chunk being filled and asks the thread to make every
    // chunk durable (fdatasync) after it; returns at once.
    void startFlush();
    // Waits until everything taken so far is written and durable (starting the
    // flush if startFlush did not); false with the first failure's errno.
    bool flush(int& error);
    // The offset of the first byte of the first chunk lost, when error() is set.
    uint64_t lostOffset() const { return lostAt; }
    int error() const { return failure.load(); }

    // Writes every chunk still in memory with pwrite(2) alone, oldest first:
    // for a signal handler that ends the process, whatever it interrupted.
    // The chunk the thread is writing at that moment lands first, and the
    // thread writes nothing after it, so no older bytes land over newer ones.
    void writeOutFromSignal() const;

private:
    static const int slotCount = 2;
    // One chunk's memory and what it holds. offset, length and sequence are
    // changed by the calling thread only, so a signal handler on it sees them
    // whole; length 0 means nothing to write.
    struct Slot {
        uint8_t* data = nullptr;
        std::atomic<uint64_t> offset{0};
        std::atomic<uint64_t> length{0};
        std::atomic<uint64_t> sequence{0};
        bool busy = false;  // filling, queued or being written; under lock
    };

    void run();
    // A slot free for filling, waiting for the thread when there is none.
    int takeFreeSlot();
    // Queues the slot being filled for the thread, if there is one.
    void handOver();
    void writeChunk(Slot& slot);
    void fail(int errorNumber, uint64_t offset);

    const int fd;
    const int directFd;
    const uint32_t directAlignment;
    Slot slots[slotCount];
    int filling = -1;             // the slot the calling thread fills, or -1
    uint64_t nextSequence = 1;
    // Guarded by lock: the queue of slots for the thread, oldest first, and the flushes.
    std::mutex lock;
    std::condition_variable changed;
    int queue[slotCount] = {};
    int queued = 0;
    bool writing = false;         // the thread holds a slot it took off the queue
    bool unflushed = false;       // a chunk was queued since the last flush was asked
    uint64_t flushesAsked = 0;
    uint64_t flushesDone = 0;
    bool stopping = false;
    std::atomic<int> failure{0};  // the first lost chunk's or failed flush's errno
    uint64_t lostAt = 0;          // set before failure
    // The thread's side and the signal path's side of one handshake: the thread
    // says it is writing a chunk before it looks whether the signal path has
    // taken over, and the signal path says so before it looks whether a chunk
    // is being written; so one of them always sees the other.
    mutable std::atomic<bool> chunkInFlight{false};
    mutable std::atomic<bool> signalTookOver{false};
    std::thread worker;
};

}  // namespace host
