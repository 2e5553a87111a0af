// One disk of the stand-in PC as the BIOS sees it, whatever medium holds it.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

namespace host {

// The outcome of moving sectors to or from the medium.
enum class DiskIo : uint8_t {
    done,
    pastEnd,   // the medium ends before the last sector
    failed,    // the host reported an I/O error
    notReady,  // the drive cannot be opened for writing
    writeProtected,     // the medium takes no writes
    controllerFailure,  // the server answered the request with an error
    timedOut,           // no answer in time, or the connection to the server is lost
};

// A disk read and written in 512-byte sectors. Whatever was written is made
// durable before the next read and at flush; how the bytes move, and what may
// be held back until then, is the medium's own business.
class DiskMedium {
public:
    DiskMedium() = default;
    DiskMedium(const DiskMedium&) = delete;
    DiskMedium& operator=(const DiskMedium&) = delete;
    virtual ~DiskMedium() = default;

    // The disk's name as the operator gave it, fit to be shown.
    virtual const std::string& name() const = 0;
    virtual uint64_t bytes() const = 0;
    uint64_t sectors() const { return bytes() / 512; }  // N; a partial last sector is not used
    // The medium's logical sector size, what function 48h reports by default.
    virtual uint16_t logicalSectorSize() const = 0;
    // What tells two disks apart: equal for two names of the same medium, as far
    // as the medium can know it.
    virtual std::string identity() const = 0;
    bool sameAs(const DiskMedium& other) const { return identity() == other.identity(); }
    // "NAME, BYTES bytes (N sectors)" and what more the medium knows of itself.
    virtual std::string description() const = 0;

    // Moves count sectors from lba (lba + count <= sectors()); buffer holds count × 512 bytes.
    virtual DiskIo read(uint64_t lba, uint32_t count, uint8_t* buffer) = 0;
    virtual DiskIo write(uint64_t lba, uint32_t count, const uint8_t* buffer) = 0;

    // True once the disk has been written to (opened for writing).
    virtual bool written() const = 0;
    // Starts making every write reach the medium without waiting for it, so
    // that several disks can flush at once; flush then waits.
    virtual void startFlush() {}
    // Makes every write reach the medium; false with errno in error when one did
    // not (now or at an earlier flush).
    virtual bool flush(int& error) = 0;
    // Hands over what the medium holds back, with nothing but async-signal-safe
    // calls: for a signal handler that ends the process, whatever it interrupted.
    virtual void writeOutHeldFromSignal() const = 0;

    // The host descriptor the disk was opened on, read-only, for a look at the
    // storage under it; -1 when it is not a local file or device.
    virtual int hostDescriptor() const { return -1; }
    // No write will reach past this many bytes: a medium that takes space
    // ahead of the data takes no more than that.
    void expectWritesBelow(uint64_t bytes) { writeBound = bytes; }

    // Numbers the disk as drive index of the stand-in PC, which its lines on
    // standard error then name.
    void numberAsDrive(unsigned index) { driveIndex = int(index); }
    // "vantrel: drive N (NAME): ", or "vantrel: NAME: " for a disk not numbered yet.
    std::string lineLead() const;
    // Says on standard error that what (an operation and its sectors) failed
    // for the host's reason; once per reason, however often it fails.
    void sayFailure(const std::string& what, const std::string& reason);

protected:
    // Puts line on standard error the first time it is said of kind.
    void sayOnce(const std::string& kind, const std::string& line);

    uint64_t writeBound = ~uint64_t(0);

private:
    int driveIndex = -1;
    std::string kindsSaid;  // each kind said so far, in brackets
};

// "sector 5", or "sectors 0-125".
std::string sectorsText(uint64_t lba, uint64_t count);

// What the command line sets for the media.
struct MediumSettings {
    uint32_t timeLimitSeconds = 30;  // for an answer from a server
};

// Opens the disk that name denotes, an NBD URI or a path; null with the reason
// when it cannot be.
std::unique_ptr<DiskMedium> openDiskMedium(const std::string& name, const MediumSettings& settings,
                                           std::string& reason);

// name as it may be shown: an NBD URI without its secrets, a path as given.
std::string shownDiskName(const std::string& name);

}  // namespace host
