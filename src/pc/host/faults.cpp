// Injected disk faults: transfers or queries that fail, come back short or corrupt.
#include "pc/host/faults.h"

#include "pc/host/option_numbers.h"

namespace host {

namespace {

// Names match exactly and in lower case; op is left as it was when none matches.
bool parseOp(const std::string& text, FaultOp& op) {
    static const struct {
        const char* name;
        FaultOp op;
    } names[] = {{"read", FaultOp::read},   {"stdread", FaultOp::stdread}, {"write", FaultOp::write},
                 {"params", FaultOp::params}, {"edd", FaultOp::edd}};
    for (const auto& n : names) {
        if (text == n.name) {
            op = n.op;
            return true;
        }
    }
    return false;
}

// Queries concern a drive and not sectors, so parseFault reads no range for them and parseEffect
// accepts only a status number.
bool isQuery(FaultOp op) { return op == FaultOp::params || op == FaultOp::edd; }

// Without a dash the one number serves as both ends, so 100 means 100..100, while 100-199 takes in
// both 100 and 199. A reversed range is refused, which lets touches rely on first <= last.
bool parseRange(const std::string& text, Fault& fault) {
    std::string first, last;
    if (!splitAt(text, '-', first, last)) first = last = text;
    return parseDecimal(first, UINT64_MAX, fault.first) && parseDecimal(last, UINT64_MAX, fault.last) &&
           fault.first <= fault.last;
}

bool parseEffect(const std::string& text, Fault& fault, std::string& reason) {
    if (text == "short" || text == "corrupt") {
        if (isQuery(fault.op)) {
            reason = "a query fault needs a status number";
            return false;
        }
        if (text == "short" && fault.op == FaultOp::stdread) {
            reason = "short applies to extended transfers, which stdread does not cover";
            return false;
        }
        fault.effect = text == "short" ? FaultEffect::shortTransfer : FaultEffect::corrupt;
        return true;
    }
    uint64_t status;
    if (!parseNumber(text, 0xFF, status)) {
        reason = "the status must be 0..255 (decimal or 0x hex), short or corrupt";
        return false;
    }
    fault.effect = FaultEffect::failWith;
    fault.status = uint8_t(status);
    return true;
}

// The transfers a fault's op covers.
bool covers(const Fault& f, const TransferKey& t) {
    // The default branch keeps params and edd faults away from transfers; their first and last
    // stay 0 and would otherwise match sector 0.
    if (f.drive != t.drive) return false;
    switch (f.op) {
    case FaultOp::read: return !t.write;
    case FaultOp::stdread: return !t.write && t.standard;
    case FaultOp::write: return t.write;
    default: return false;
    }
}

// Both ranges include their ends: a transfer of 8 sectors at 100 covers 100..107, so a fault on
// 107-200 touches it and one on 108-200 does not. The count must be at least 1, since count - 1 is
// unsigned and would wrap.
bool touches(const Fault& f, const TransferKey& t) {
    return covers(f, t) && f.first <= t.lba + (t.count - 1) && t.lba <= f.last;
}

}  // namespace

bool parseFault(const std::string& text, Fault& fault, std::string& reason) {
    // Values from an earlier use must not survive. After a false return the fault may be partly
    // filled in, so it is usable only on true.
    fault = Fault();
    std::string drive, rest, op, tail, range, status;
    uint64_t n;
    if (!splitAt(text, ':', drive, rest) || !splitAt(rest, ':', op, tail)) {
        reason = "expected N:OP:FIRST[-LAST]:STATUS or N:params|edd:STATUS";
        return false;
    }
    if (!parseDecimal(drive, 3, n)) {
        reason = "the drive must be 0..3";
        return false;
    }
    fault.drive = uint8_t(n);
    if (!parseOp(op, fault.op)) {
        reason = "the operation must be read, write, stdread, params or edd";
        return false;
    }
    // A query has no range field, so the whole tail is the status: 1:params:0x80 gives drive 1 and
    // status 80h. The op must be parsed before this, because parseEffect checks it.
    if (isQuery(fault.op)) return parseEffect(tail, fault, reason);
    if (!splitAt(tail, ':', range, status)) {
        reason = "expected N:OP:FIRST[-LAST]:STATUS";
        return false;
    }
    if (!parseRange(range, fault)) {
        reason = "the sectors must be FIRST or FIRST-LAST in decimal, FIRST <= LAST";
        return false;
    }
    return parseEffect(status, fault, reason);
}

const Fault* FaultPlan::queryFailure(uint8_t drive, FaultOp op) const {
    for (const Fault& f : faults)
        if (f.drive == drive && f.op == op) return &f;
    return nullptr;
}

const Fault* FaultPlan::transferFailure(const TransferKey& transfer) const {
    for (const Fault& f : faults)
        if (f.effect == FaultEffect::failWith && touches(f, transfer)) return &f;
    return nullptr;
}

// Each short fault touched can only lower the count, so the nearest one decides whatever order
// they were added in. For 8 sectors at 100, a fault starting at 103 leaves 3, and one starting at
// or before 100 leaves 0.
uint32_t FaultPlan::sectorsMoved(const TransferKey& transfer) const {
    uint32_t moved = transfer.count;
    // parseEffect allows short for read and write, whose faults cover standard transfers too;
    // those must still move in full.
    if (transfer.standard) return moved;
    for (const Fault& f : faults) {
        if (f.effect != FaultEffect::shortTransfer || !touches(f, transfer)) continue;
        uint64_t before = f.first > transfer.lba ? f.first - transfer.lba : 0;
        if (before < moved) moved = uint32_t(before);
    }
    return moved;
}

bool FaultPlan::corrupts(const TransferKey& transfer) const {
    for (const Fault& f : faults)
        if (f.effect == FaultEffect::corrupt && touches(f, transfer)) return true;
    return false;
}

void FaultPlan::invertCorrupt(const TransferKey& transfer, uint8_t* buffer) const {
    // Sector by sector, so that overlapping faults invert a sector once, not twice.
    for (uint32_t i = 0; i < transfer.count; ++i) {
        // Asking corrupts about a single sector limits the change to the faulty ones, even when
        // the fault covers only part of the transfer.
        TransferKey one = transfer;
        one.lba = transfer.lba + i;
        one.count = 1;
        if (!corrupts(one)) continue;
        uint8_t* sector = buffer + size_t(i) * 512;
        for (size_t b = 0; b < 512; ++b) sector[b] = uint8_t(~sector[b]);
    }
}

}  // namespace host
