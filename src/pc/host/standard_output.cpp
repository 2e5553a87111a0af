// Standard output of the stand-in PC, with the progress lines gathered when it
// goes to a regular file.
#include "pc/host/standard_output.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "pc/host/handles.h"

namespace host {

namespace {

const long maxDelayNanoseconds = 500000000;

long nanosecondsBetween(const timespec& from, const timespec& to) {
    return (to.tv_sec - from.tv_sec) * 1000000000L + (to.tv_nsec - from.tv_nsec);
}

}  // namespace

bool StandardOutput::gathers() {
    if (regularFile < 0) {
        struct stat st;
        regularFile = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
    }
    return regularFile == 1;
}

uint16_t StandardOutput::writeOut(const char* text, size_t length) {
    writing = true;
    uint16_t code = 0;
    if (used > 0) code = writeHandle(fd, buffer, used);
    used = 0;
    if (code == 0 && length > 0) code = writeHandle(fd, text, length);
    writing = false;
    return code;
}

uint16_t StandardOutput::write(const char* text, size_t length) {
    if (pendingError != 0) {
        uint16_t code = pendingError;
        pendingError = 0;
        used = 0;
        return code;
    }
    bool progressLine = length > 0 && text[length - 1] == '\r';
    if (!progressLine || !gathers()) return writeOut(text, length);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    if (used == 0) firstGathered = now;
    if (length > capacity - used || nanosecondsBetween(firstGathered, now) >= maxDelayNanoseconds)
        return writeOut(text, length);
    memcpy(buffer + used, text, length);
    // Counted only once copied, so that a signal handler writes whole lines.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    used = used + length;
    return 0;
}

void StandardOutput::flush() {
    if (used == 0) return;
    uint16_t code = writeOut(nullptr, 0);
    if (code != 0 && pendingError == 0) pendingError = code;
}

void StandardOutput::flushFromSignal() {
    if (writing || used == 0) return;
    size_t length = used;
    const char* p = buffer;
    while (length > 0) {
        ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        length -= size_t(n);
    }
    used = 0;
}

namespace {
// Constant-initialized, so that a signal handler finds it ready at any time.
StandardOutput output(1);
}  // namespace

StandardOutput& standardOutput() { return output; }

}  // namespace host
