// A disk that is an export of a Network Block Device server, reached through libnbd.
#include "pc/host/nbd_medium.h"

#include <errno.h>
#include <libnbd.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "pc/host/nbd_uri.h"

namespace host {

namespace {

// Monotonic time, so setting the system clock during a wait neither shortens nor stretches the
// time limit. 1 s and 250000000 ns give 1250.
int64_t nowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Takes a string libnbd allocated; empty for null.
std::string taken(char* text) {
    // The copy is made before free(), so the caller gets a string that no longer depends on
    // libnbd's allocation.
    if (text == nullptr) return std::string();
    std::string copy = text;
    free(text);
    return copy;
}

// libnbd's last error on this thread, without the name of the call that met it
// when it carries one ("nbd_aio_connect_uri: connect: ..." -> "connect: ...").
std::string libnbdReason() {
    // libnbd keeps ownership of this text and may replace it at the next call on the thread, so it
    // is copied at once and never freed here.
    const char* text = nbd_get_error();
    std::string reason = text != nullptr ? text : "unknown libnbd error";
    if (reason.compare(0, 4, "nbd_") == 0) {
        size_t colon = reason.find(": ");
        if (colon != std::string::npos) reason.erase(0, colon + 2);
    }
    return reason;
}

// With no callback set, a request's end is learned only by asking nbd_aio_command_completed for
// its cookie, as await() does.
const nbd_completion_callback noCompletion = {};

// Errors that count as the loss of the connection even while libnbd does not yet call the handle
// dead or closed; await() turns them into Answer::lost, which leads failed() to disconnect.
bool connectionLostErrno(int error) { return error == ENOTCONN || error == ESHUTDOWN || error == ECONNRESET || error == EPIPE; }

}  // namespace

NbdMedium::NbdMedium(uint32_t timeLimitSeconds) : timeLimitMs(timeLimitSeconds * 1000) {}

// The handle goes first: aheadStore is a member and is freed only after this body, so requests
// still in flight never outlive their buffers.
NbdMedium::~NbdMedium() { nbd_close(handle); }

bool NbdMedium::open(const std::string& uri, std::string& reason) {
    givenUri = uri;
    shownName = uriWithoutSecrets(uri);
    handle = nbd_create();
    if (handle == nullptr) {
        reason = libnbdReason();
        return false;
    }
    // The export description is asked for in the handshake; a TLS key file
    // named in the operator's URI may be read.
    nbd_set_full_info(handle, true);
    nbd_set_uri_allow_local_file(handle, true);
    // The connect call returns no cookie, so success is mapped to 0, which makes await() wait for
    // the handle to become ready, and failure to -1.
    Result connected = await(nbd_aio_connect_uri(handle, uri.c_str()) < 0 ? -1 : 0);
    if (connected.answer != Answer::done) {
        reason = connected.answer == Answer::timedOut
                     ? "no answer from the server within " + limitText()
                     : connected.reason;
        nbd_close(handle);
        handle = nullptr;
        return false;
    }
    int64_t size = nbd_get_size(handle);
    if (size < 0) {
        reason = libnbdReason();
        return false;
    }
    sizeBytes = uint64_t(size);
    // These queries can also return -1 for an error; comparing with 1 counts that as a no.
    readOnly = nbd_is_read_only(handle) == 1;
    canFlush = nbd_can_flush(handle) == 1;
    // FUA is used only in place of a missing flush. With both on offer, writes go without it and
    // settle() flushes them together.
    writeWithFua = !canFlush && nbd_can_fua(handle) == 1;
    exportDescription = printable(taken(nbd_get_export_description(handle)));
    connectedUri = taken(nbd_get_uri(handle));
    return true;
}

std::string NbdMedium::identity() const { return "nbd " + (connectedUri.empty() ? givenUri : connectedUri); }

std::string NbdMedium::description() const {
    std::string text = shownName + ", " + std::to_string(sizeBytes) + " bytes (" + std::to_string(sectors()) + " sectors)";
    if (readOnly) text += ", read-only";
    if (!exportDescription.empty()) text += ", \"" + exportDescription + "\"";
    return text;
}

// One round of poll and notify. True means only that the caller should look at the state again,
// not that anything was answered.
bool NbdMedium::stepConnection(int64_t deadline) {
    int fd = nbd_aio_get_fd(handle);
    if (fd < 0) return true;  // nothing to wait for: the state tells what happened
    unsigned direction = nbd_aio_get_direction(handle);
    pollfd p = {fd, 0, 0};
    if (direction & LIBNBD_AIO_DIRECTION_READ) p.events |= POLLIN;
    if (direction & LIBNBD_AIO_DIRECTION_WRITE) p.events |= POLLOUT;
    int ready;
    do {
        // Worked out anew after each interrupted poll, so signals cannot extend the wait past the
        // deadline.
        int64_t left = deadline - nowMs();
        if (left <= 0) return false;
        ready = poll(&p, 1, int(left));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return false;
    if (ready < 0) return true;  // the next step meets the trouble, or the deadline ends the wait
    // A failed step leaves the handle dead; its reason is kept for the report.
    int stepped = 0;
    // A hang-up or error goes to the read side, where libnbd meets it and records the reason. Only
    // one side is notified per round, since that step may change the direction libnbd wants next.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) stepped = nbd_aio_notify_read(handle);
    else if (p.revents & POLLOUT) stepped = nbd_aio_notify_write(handle);
    if (stepped < 0) stepFailure = libnbdReason();
    return true;
}

NbdMedium::Result NbdMedium::await(int64_t cookie) {
    if (cookie < 0) {
        int error = nbd_get_errno();
        std::string reason = libnbdReason();
        if (handle != nullptr && (nbd_aio_is_dead(handle) || nbd_aio_is_closed(handle) || connectionLostErrno(error)))
            return Result{Answer::lost, error != 0 ? error : ENOTCONN, reason};
        return Result{Answer::refused, error != 0 ? error : EIO, reason};
    }
    // One deadline covers the whole wait, however many steps it takes. For a read made ahead it
    // starts here, not when the request was sent.
    int64_t deadline = nowMs() + timeLimitMs;
    stepFailure.clear();
    for (;;) {
        if (nbd_aio_is_dead(handle) || nbd_aio_is_closed(handle))
            return Result{Answer::lost, ENOTCONN, stepFailure.empty() ? "the server closed the connection" : stepFailure};
        if (cookie == 0) {
            if (nbd_aio_is_ready(handle)) return Result{Answer::done, 0, std::string()};
        } else {
            // Asking about a finished command also retires it in libnbd, so each cookie may be
            // awaited to its end only once.
            int completed = nbd_aio_command_completed(handle, uint64_t(cookie));
            if (completed == 1) return Result{Answer::done, 0, std::string()};
            if (completed < 0) {
                int error = nbd_get_errno();
                std::string reason = libnbdReason();
                bool lost = nbd_aio_is_dead(handle) || nbd_aio_is_closed(handle) || connectionLostErrno(error);
                return Result{lost ? Answer::lost : Answer::refused, error != 0 ? error : EIO, reason};
            }
        }
        if (!stepConnection(deadline)) return Result{Answer::timedOut, ETIMEDOUT, std::string()};
    }
}

// Always Answer::lost, even after a time-out; the null handle is what makes failed() report it as
// an earlier failure and not disconnect again.
NbdMedium::Result NbdMedium::gone() const {
    return Result{Answer::lost, goneError, "the connection was closed after an earlier failure"};
}

// Callers reach this with no read ahead still counted, which matters because the cookies mean
// nothing once the handle is closed.
void NbdMedium::disconnect(const Result& why) {
    // A request left unanswered would keep the connection out of step: close it
    // without waiting for anything more from the server.
    nbd_close(handle);
    handle = nullptr;
    goneError = why.answer == Answer::timedOut ? ETIMEDOUT : ENOTCONN;
}

NbdMedium::Result NbdMedium::settle() {
    if (!dirty) return Result{Answer::done, 0, std::string()};
    if (handle == nullptr) return gone();
    // Cleared before the flush is tried, so a failed flush is not repeated; flushError keeps the
    // failure for flush() to report.
    dirty = false;
    if (!canFlush) return Result{Answer::done, 0, std::string()};  // every write was answered (with FUA if taken)
    Result r = await(nbd_aio_flush(handle, noCompletion, 0));
    if (r.answer != Answer::done && flushError == 0) flushError = r.error;
    return r;
}

// With reads of 64 sectors at 0, 64 and 128, the first only sets lastReadEnd to 64, the second is
// in sequence and asks ahead for 128, 192, 256 and 320, and the third is served from the first of
// those.
DiskIo NbdMedium::read(uint64_t lba, uint32_t count, uint8_t* buffer) {
    Result flushed = settle();
    if (flushed.answer != Answer::done) return failed("flush before a read of", lba, count, flushed);
    DiskIo io;
    bool inSequence = lba == lastReadEnd;
    lastReadEnd = lba + count;
    if (readFromAhead(lba, count, buffer, io)) return io;
    Result dropped = dropAhead();
    if (dropped.answer != Answer::done) return failed("read of", lba, count, dropped);
    if (handle == nullptr) return failed("read of", lba, count, gone());
    Result r = await(nbd_aio_pread(handle, buffer, size_t(count) * 512, lba * 512, noCompletion, 0));
    if (r.answer != Answer::done) return failed("read of", lba, count, r);
    if (inSequence) readAheadFrom(lba + count, count);
    return DiskIo::done;
}

bool NbdMedium::readFromAhead(uint64_t lba, uint32_t count, uint8_t* buffer, DiskIo& io) {
    if (aheadCount == 0) return false;
    Ahead& a = ahead[aheadFirst];
    // Only an exact match of start and length will do. Anything else makes read() drop the whole
    // queue and ask the server directly.
    if (a.lba != lba || a.count != count) return false;
    Result r = await(a.cookie);
    a.cookie = 0;
    aheadFirst = (aheadFirst + 1) % aheadSlots;
    --aheadCount;
    if (r.answer == Answer::refused) {
        // Asked again by itself, so that its own answer is the one reported.
        Result dropped = dropAhead();
        if (dropped.answer == Answer::done)
            dropped = await(nbd_aio_pread(handle, buffer, size_t(count) * 512, lba * 512, noCompletion, 0));
        io = dropped.answer == Answer::done ? DiskIo::done : failed("read of", lba, count, dropped);
        return true;
    }
    if (r.answer != Answer::done) {
        aheadCount = 0;  // the connection is closed: nothing more will come
        io = failed("read of", lba, count, r);
        return true;
    }
    // Copied before the queue is refilled: the slot just freed is the next one readAheadFrom()
    // hands to a new request, which would overwrite this buffer.
    memcpy(buffer, a.buffer, size_t(count) * 512);
    readAheadFrom(aheadNext, count);
    io = DiskIo::done;
    return true;
}

// Reads longer than a slot's 127 sectors are never made ahead, as they would not fit its buffer.
void NbdMedium::readAheadFrom(uint64_t next, uint32_t count) {
    if (handle == nullptr || count > maxAheadSectors) return;
    if (aheadStore == nullptr) {
        aheadStore.reset(new uint8_t[size_t(aheadSlots) * maxAheadSectors * 512]);
        for (int i = 0; i < aheadSlots; ++i) ahead[i].buffer = aheadStore.get() + size_t(i) * maxAheadSectors * 512;
    }
    // An empty queue restarts at next; otherwise it goes on from where the last request ended, so
    // the slots stay contiguous.
    if (aheadCount == 0) aheadNext = next;
    while (aheadCount < aheadSlots && aheadNext < sectors()) {
        Ahead& a = ahead[(aheadFirst + aheadCount) % aheadSlots];
        a.lba = aheadNext;
        // The last request is cut at the end of the disk: with 1000 sectors, a count of 64 and
        // aheadNext at 960, it asks for 40.
        a.count = uint32_t(std::min<uint64_t>(count, sectors() - aheadNext));
        a.cookie = nbd_aio_pread(handle, a.buffer, size_t(a.count) * 512, a.lba * 512, noCompletion, 0);
        if (a.cookie < 0) return;  // the program's own read will meet the trouble
        aheadNext += a.count;
        ++aheadCount;
    }
}

// Waits rather than forgets, because libnbd may still write into the slots' buffers. A refusal is
// passed over: the program never asked for those sectors.
NbdMedium::Result NbdMedium::dropAhead() {
    for (; aheadCount > 0; --aheadCount) {
        Ahead& a = ahead[aheadFirst];
        Result r = await(a.cookie);
        a.cookie = 0;
        aheadFirst = (aheadFirst + 1) % aheadSlots;
        if (r.answer == Answer::lost || r.answer == Answer::timedOut) {
            aheadCount = 0;  // the caller closes the connection
            return r;
        }
    }
    return Result{Answer::done, 0, std::string()};
}

DiskIo NbdMedium::write(uint64_t lba, uint32_t count, const uint8_t* buffer) {
    if (readOnly) {
        sayOnce("read-only", lineLead() + "the export is read-only: nothing is written to it");
        return DiskIo::writeProtected;
    }
    // What was read ahead may be what this write changes.
    lastReadEnd = UINT64_MAX;
    Result dropped = dropAhead();
    if (dropped.answer != Answer::done) return failed("write of", lba, count, dropped);
    if (handle == nullptr) return failed("write of", lba, count, gone());
    everWritten = true;
    // Set before the request is sent, since a write that fails or times out may still have reached
    // the server. If the connection is then closed, flush() reports goneError instead of success.
    dirty = true;
    uint32_t flags = writeWithFua ? LIBNBD_CMD_FLAG_FUA : 0;
    Result r = await(nbd_aio_pwrite(handle, buffer, size_t(count) * 512, lba * 512, noCompletion, flags));
    if (r.answer != Answer::done) return failed("write of", lba, count, r);
    return DiskIo::done;
}

// The first failure sticks: later calls return the same error without another flush, including one
// met by settle() before a read.
bool NbdMedium::flush(int& error) {
    if (everWritten && flushError == 0) {
        Result r = settle();
        if (r.answer != Answer::done && flushError == 0) flushError = r.error != 0 ? r.error : EIO;
    }
    error = flushError;
    return flushError == 0;
}

DiskIo NbdMedium::failed(const char* operation, uint64_t lba, uint32_t count, const Result& result) {
    std::string lead = lineLead() + operation + " " + sectorsText(lba, count) + ": ";
    switch (result.answer) {
    case Answer::refused:
        sayOnce("refused " + std::to_string(result.error),
                lead + "the server answered: " + strerror(result.error));
        // Both errors become write-protected whatever the operation was, reads included.
        if (result.error == EROFS || result.error == EPERM) return DiskIo::writeProtected;
        return DiskIo::controllerFailure;
    case Answer::timedOut:
        sayOnce("timed out", lead + "no answer within " + limitText() + "; the connection is closed");
        disconnect(result);
        return DiskIo::timedOut;
    case Answer::lost:
    default:
        // A handle still open means the loss is new, so it is reported and closed here; a null one
        // means the result came from gone().
        if (handle != nullptr) {
            sayOnce("lost", lead + "the connection to the server was lost: " + result.reason);
            disconnect(result);
        } else {
            sayOnce("gone", lead + result.reason);
        }
        return DiskIo::timedOut;
    }
}

std::string NbdMedium::limitText() const {
    uint32_t seconds = timeLimitMs / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace host
