// The read cache of one local disk: a thread of the disk's own reads the
// disk ahead of a pass in large pieces, and the pass's requests are served
// from what it has read.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host {

// A ring of windows over consecutive stretches of the disk, the lowest first.
// The thread fills every empty window in order; a window the pass has read
// past is emptied and moved to the ring's far end, so the thread keeps a few
// windows ahead of the pass.
class ReadAhead {
public:
    // fd: the disk opened for reading (with O_DIRECT when alignment is not 0:
    // what offsets and lengths need for it); diskBytes: its size.
    ReadAhead(int fd, uint32_t alignment, uint64_t diskBytes);
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    // Begins reading ahead from offset, forgetting what was read before.
    void startAt(uint64_t offset);
    // Forgets everything and reads nothing until the next startAt.
    void stop();
    // True when [offset, offset + length) lies within the ring.
    bool holds(uint64_t offset, size_t length) const;
    // Copies [offset, offset + length), which the ring holds, into buffer once
    // it has been read; 0, or the errno of the read that failed (ENXIO when
    // the disk ended before it).
    int take(uint64_t offset, size_t length, uint8_t* buffer);

private:
    static const int windowCount = 2;
    struct Window {
        uint8_t* data = nullptr;
        uint64_t offset = 0;
        size_t length = 0;  // what was read, once ready
        bool ready = false;
        int error = 0;
    };

    void run();
    // The window of the ring at position i (0: the lowest).
    Window& at(int i) { return windows[(first + i) % windowCount]; }
    // Waits for the thread to leave the window it is reading, under the lock.
    void waitIdle(std::unique_lock<std::mutex>& guard);

    const int fd;
    const uint32_t alignment;
    const uint64_t diskBytes;
    Window windows[windowCount];
    // Guarded by lock.
    mutable std::mutex lock;
    std::condition_variable changed;
    bool active = false;
    int first = 0;          // the ring's lowest window
    uint64_t start = 0;     // its offset; the ring covers windowCount windows from it
    int filled = 0;         // windows from the lowest that are ready or being read
    bool reading = false;   // the thread is reading into a window
    bool stopping = false;
    std::thread worker;
};

}  // namespace host
