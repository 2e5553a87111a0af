// The copy pass with its EBIOS counter check, translation check and fan-out.
#include "run/copy_pass.h"

#include "disk/bios_disk.h"
#include "disk/status_text.h"
#include "run/pass_steps.h"
#include "run/progress.h"
#include "run/shutdown.h"
#include "run/verify_pass.h"
#include "support/console.h"
#include "support/lba_to_chs.h"

namespace {

// In EBIOS mode the 64-bit position and the block counter advance together.
void checkCounters(CopyState& state, const PassPosition& at) {
    if (at.currentLba.value() == uint64_t(at.currentBlock)) return;
    consoleWrite("\r\n");
    consoleWriteLine(Text("\r\nERROR:  quadword = ").appendSigned(int32_t(at.currentLba.low32())).append(" , longint = ")
                         .appendSigned(at.currentBlock));
    endRunEarly(state);
}

// The check re-reads only blocks that the standard geometry can address whole:
// past it, the BIOS drops the cylinder's upper bits and would read elsewhere.
bool blockInStandardArea(const CopyState& state, const PassPosition& at) {
    int64_t area = int64_t(state.stdCylinders) * state.stdHeads * state.stdSectorsPerTrack;
    // Sector numbers start at 0, so a block ending exactly at the area's size still fits: with an
    // area of 1000, block 990 of 10 sectors passes and one of 11 does not.
    return at.currentBlock + at.transferSectors <= area;
}

// The block read again through the standard functions must equal what the
// extended read brought.
void checkTranslation(CopyState& state, const PassPosition& at) {
    if (!blockInStandardArea(state, at)) return;
    ChsAddress stdCheck = lbaToChs(at.currentBlock, state.stdSectorsPerTrack, state.stdHeads);
    // A standard request has ten bits for the cylinder, so 1023 is the highest it can name, even
    // if stdCylinders is larger.
    if (stdCheck.cylinder > 1023) return;
    // Read into its own buffer, because readCacheBuffer is both the reference for the comparison
    // and the data about to be written.
    DiskResult read = biosReadChs(state.sourceDrive, stdCheck.cylinder, stdCheck.head, stdCheck.sector,
                                  at.transferSectors, state.stdCheckBuffer);
    if (!read.ok) {
        printDiskError(LeadIn::lineBreak, "ERROR: read disk status (std) = ", read.status);
        printFatalTermination();
        endRunEarly(state);
    }
    uint32_t first = firstDifferenceFromSource(state, at, state.stdCheckBuffer);
    if (first == blockWords(at)) return;
    // Counts bytes to the end of the differing word: a difference in word 0 shows 2. A block has
    // at most 127 * 256 = 32512 words, so the result fits 16 bits.
    uint16_t mismatchOffset = uint16_t(2 * (first + 1));
    consoleWriteLine(Text("\r\n\a\a\aERROR (EBIOS chk): mismatch found at offset = ").appendUnsigned(mismatchOffset));
    printFatalTermination();
    endRunEarly(state);
}

// Sends the one cached source block to each active slot in turn. A failed target leaves the run
// while the others continue, until countOutTarget finds none left and ends it.
void writeToTargets(CopyState& state, const PassPosition& at) {
    for (uint8_t slotIndex = 0; slotIndex < 4; ++slotIndex) {
        TargetSlot& slot = state.targets[slotIndex];
        if (!slot.active) continue;
        printProgress(slotIndex, 'W', at, state.startTicks);
        TransferResult written = writeBlock(state, at, slot.drive, state.readCacheBuffer);
        if (written.ok) continue;
        printDiskError(LeadIn::alarm, "ERROR: write disk status = ", written.status);
        // Both flags go before countOutTarget, which does not return when this was the last
        // target.
        slot.active = false;
        slot.verify = false;
        countOutTarget(state, at, "Write error: ", diskStatusText(written.status), "Sorry, no more good disks to copy.");
    }
}

}  // namespace

void runCopyPass(CopyState& state) {
    uint8_t targetsAtStart = state.goodTargetCount;
    PassPosition at;
    // False for an empty range: the loop is skipped and the pass is still completed and logged.
    bool copying = beginPass(state, at);
    while (copying) {
        setBlockAddress(state, at);
        if (state.useEbios) checkCounters(state, at);
        readSourceBlock(state, at);
        // Needs the source block in the cache, and comes before the writes so that a mismatch ends
        // the run before this block reaches a target.
        if (state.translationCheck && state.useEbios) checkTranslation(state, at);
        writeToTargets(state, at);
        copying = advanceBlock(state, at);
    }
    // A drop in the count since the start selects the error wording. Losing the last target never
    // gets here, since that ends the run inside the loop.
    completePass(state, state.goodTargetCount < targetsAtStart, "Copy successfully complete.",
                 "Copy complete with errors.", "Total writing time: ", "No errors encountered during writing process.",
                 "Errors encountered during writing process.");
    if (state.verifyAfterCopy && state.goodTargetCount != 0) runVerifyPass(state);
    shutdownFrom(state, ShutdownStep::closeLog);
}
