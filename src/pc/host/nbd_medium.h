// A disk that is an export of a Network Block Device server, reached through libnbd.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "pc/host/disk_medium.h"

struct nbd_handle;

namespace host {

// Connected at start. Every transfer is one request that returns only when the
// server has answered it, or fails once the time limit passes without an answer;
// after a time-out or a lost connection the disk stays unreachable for the rest
// of the run. What was written is flushed (or written with FUA where the server
// cannot flush) before the next read and at flush. Reads in sequence are
// served from requests made ahead of them, a few in flight at once; a read
// still returns only once the server has answered its own sectors.
class NbdMedium final : public DiskMedium {
public:
    explicit NbdMedium(uint32_t timeLimitSeconds);
    ~NbdMedium() override;

    // Connects to the export uri names and learns its size and flags; false
    // with libnbd's reason.
    bool open(const std::string& uri, std::string& reason);

    const std::string& name() const override { return shownName; }
    uint64_t bytes() const override { return sizeBytes; }
    uint16_t logicalSectorSize() const override { return 512; }
    // The URI of the connection as libnbd forms it.
    std::string identity() const override;
    // "URI, BYTES bytes (N sectors)[, read-only][, "DESCRIPTION"]"
    std::string description() const override;

    DiskIo read(uint64_t lba, uint32_t count, uint8_t* buffer) override;
    DiskIo write(uint64_t lba, uint32_t count, const uint8_t* buffer) override;

    bool written() const override { return everWritten; }
    bool flush(int& error) override;
    // Nothing is held back: every write the BIOS reported done is with the server.
    void writeOutHeldFromSignal() const override {}

private:
    // How a request ended.
    enum class Answer : uint8_t {
        done,
        refused,   // the server answered with an error
        lost,      // the connection broke
        timedOut,  // no answer within the time limit
    };
    // The outcome of one request and what to say of it.
    struct Result {
        Answer answer;
        int error;           // errno of a refusal or a loss
        std::string reason;  // libnbd's words, for a loss
    };

    // A read made ahead of the program: its sectors, and the cookie of its
    // request (0 when the slot is free).
    struct Ahead {
        uint64_t lba;
        uint32_t count;
        int64_t cookie;
        uint8_t* buffer;  // maxAheadSectors × 512 bytes of aheadStore
    };
    static const int aheadSlots = 4;
    static const uint32_t maxAheadSectors = 127;

    // Serves the read from the oldest read made ahead when that is the one
    // asked for; false (with nothing done) when it is not.
    bool readFromAhead(uint64_t lba, uint32_t count, uint8_t* buffer, DiskIo& io);
    // Keeps aheadSlots reads in flight after next, each of count sectors, up
    // to the end of the disk.
    void readAheadFrom(uint64_t next, uint32_t count);
    // Waits for every read made ahead and forgets them; the first loss or
    // time-out among them, for the caller to report.
    Result dropAhead();

    // Waits for the answer to the request with cookie (a negative cookie: the
    // request could not be issued); cookie 0 waits for the handshake to end.
    Result await(int64_t cookie);
    // Lets libnbd move the connection on once its socket is ready, until
    // deadline (CLOCK_MONOTONIC, ms); false when the deadline passed first.
    bool stepConnection(int64_t deadline);
    // A request that could not be made at all: the connection is gone.
    Result gone() const;
    // Ends the connection after a time-out or a loss; later requests fail at once.
    void disconnect(const Result& why);
    // Makes what was written durable before a read.
    Result settle();
    // The status for a request that did not end well, with one line on standard
    // error for each kind of failure.
    DiskIo failed(const char* operation, uint64_t lba, uint32_t count, const Result& result);
    std::string limitText() const;  // "30 seconds"

    nbd_handle* handle = nullptr;
    uint32_t timeLimitMs;
    std::string givenUri;
    std::string shownName;
    std::string connectedUri;
    std::string exportDescription;
    uint64_t sizeBytes = 0;
    bool readOnly = false;
    bool canFlush = false;
    bool writeWithFua = false;  // the server cannot flush but takes FUA
    bool everWritten = false;
    bool dirty = false;         // written since the last flush
    int flushError = 0;         // the first failed flush's errno, 0 when none
    int goneError = 0;          // why the connection ended: ETIMEDOUT or ENOTCONN
    std::string stepFailure;    // libnbd's reason when a step of the connection failed
    std::unique_ptr<uint8_t[]> aheadStore;  // from the first read in sequence
    Ahead ahead[aheadSlots] = {};           // in the order they were asked for, from aheadFirst
    int aheadFirst = 0;
    int aheadCount = 0;
    uint64_t aheadNext = 0;                 // the sector after the last one asked for ahead
    uint64_t lastReadEnd = UINT64_MAX;      // the sector after the program's last read
};

}  // namespace host
