// Injected disk faults: transfers or queries that fail, come back short or corrupt.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace host {

// What a fault applies to: transfers (read covers 02h and 42h, stdread 02h only,
// write 03h and 43h) or the parameter queries 08h (params) and 48h (edd).
enum class FaultOp : uint8_t { read, stdread, write, params, edd };

// failWith: carry set with AH = status, nothing moved. shortTransfer: an extended
// transfer succeeds but stops before the first faulty sector. corrupt: the
// transfer succeeds with the faulty sectors' bytes inverted.
enum class FaultEffect : uint8_t { failWith, shortTransfer, corrupt };

struct Fault {
    uint8_t drive = 0;  // physical drive index 0..3
    FaultOp op = FaultOp::read;
    uint64_t first = 0;  // first <= last; both unused for params and edd
    uint64_t last = 0;
    FaultEffect effect = FaultEffect::failWith;
    uint8_t status = 0;  // AH for failWith
};

// Parses N:OP:FIRST[-LAST]:STATUS or N:params:STATUS or N:edd:STATUS; false with
// the reason when the text is not one of them.
bool parseFault(const std::string& text, Fault& fault, std::string& reason);

// One transfer as the faults see it.
struct TransferKey {
    uint8_t drive;
    bool write;
    bool standard;  // came through 02h or 03h
    uint64_t lba;
    uint32_t count;  // at least 1
};

class FaultPlan {
public:
    void add(const Fault& fault) { faults.push_back(fault); }

    // The fault that makes this query (params or edd) fail, or null.
    const Fault* queryFailure(uint8_t drive, FaultOp op) const;
    // The first failWith fault the transfer touches, or null.
    const Fault* transferFailure(const TransferKey& transfer) const;
    // How many sectors the transfer moves: fewer than asked when a short fault
    // lies in an extended transfer's range.
    uint32_t sectorsMoved(const TransferKey& transfer) const;
    // Inverts every byte of the transfer's sectors that a corrupt fault covers;
    // doing it twice gives the data back.
    void invertCorrupt(const TransferKey& transfer, uint8_t* buffer) const;
    // True when a corrupt fault touches the transfer.
    bool corrupts(const TransferKey& transfer) const;

private:
    std::vector<Fault> faults;
};

}  // namespace host
