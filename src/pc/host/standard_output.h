// Standard output of the stand-in PC, with the progress lines gathered when it
// goes to a regular file.
//
// A pass writes one progress line per transfer, each ended by a carriage return
// so that the next one overwrites it on a screen. Into a file, one write(2) per
// line costs more than the copy's own bookkeeping, so there such lines are kept
// and written together with the next write that is not one (a line end, a
// prompt), or once 16 KB or half a second have gathered. Every other write goes
// out at once, as before. A terminal or a pipe gets every write at once.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <time.h>

namespace host {

class StandardOutput {
public:
    explicit constexpr StandardOutput(int handle) : fd(handle) {}

    // Writes text, or gathers it; 0, or the error code of this write or of the
    // gathered text written with it.
    uint16_t write(const char* text, size_t length);
    // Writes out what is gathered. A failure is kept and returned by the next write.
    void flush();
    // The same with nothing but write(2), for a signal handler; a flush that the
    // signal interrupted is left as it was.
    void flushFromSignal();

    static const size_t capacity = 16384;

private:
    bool gathers();
    uint16_t writeOut(const char* text, size_t length);

    int fd;
    int8_t regularFile = -1;  // -1 until the first write finds out
    uint16_t pendingError = 0;
    timespec firstGathered = {};
    char buffer[capacity] = {};
    volatile size_t used = 0;
    volatile bool writing = false;
};

// The stand-in PC's standard output (handle 1).
StandardOutput& standardOutput();

}  // namespace host
