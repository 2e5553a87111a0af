// Steps shared by the two passes.
#include "run/pass_steps.h"

#include "disk/status_text.h"
#include "pc/machine.h"
#include "run/progress.h"
#include "run/shutdown.h"
#include "support/console.h"
#include "support/elapsed_clock.h"
#include "support/lba_to_chs.h"

namespace {

// False when currentBlock lies past the range; otherwise takes the sectors left
// in the range from currentBlock on, at most one block.
bool takeBlockInRange(const CopyState& state, PassPosition& at) {
    // endBlock is inclusive, so a block starting on it is still taken, while -1 stops the pass at
    // once.
    if (at.currentBlock > state.endBlock) return false;
    int64_t remaining = state.endBlock - at.currentBlock + 1;
    // With endBlock 999 and 127 sectors per block, the block at 889 has 111 sectors left and takes
    // just those. The cast is reached only below blockSectors, so it loses nothing.
    at.transferSectors = remaining < state.blockSectors ? uint8_t(remaining) : state.blockSectors;
    return true;
}

void warnOnCountMismatch(const PassPosition& at, const TransferResult& result, const char* movedLabel) {
    // A differing count is only a warning here; callers decide by the result's ok flag.
    if (result.sectorsMoved != at.transferSectors)
        printCountMismatch(at.transferSectors, result.sectorsMoved, movedLabel);
}

}  // namespace

bool beginPass(CopyState& state, PassPosition& at) {
    at.currentBlock = state.startBlock;
    quadFromLong(at.currentLba, 0);
    state.startTicks = int32_t(readTickCounter());
    return takeBlockInRange(state, at);
}

// Must run after each move to a new block and before its transfer, because readBlock, writeBlock
// and the messages use the address stored here.
void setBlockAddress(const CopyState& state, PassPosition& at) {
    ChsAddress a = state.useEbios ? lbaToChs(at.currentBlock, state.eddSectorsPerTrack, state.eddHeads)
                                  : lbaToChs(at.currentBlock, state.stdSectorsPerTrack, state.stdHeads);
    at.curCylinder = a.cylinder;
    at.curHead = a.head;
    at.curSector = a.sector;
}

TransferResult readBlock(const CopyState& state, const PassPosition& at, BiosDriveNumber drive, TransferBuffer buffer) {
    TransferResult result = readSectors(drive, at.curCylinder, at.curHead, at.curSector, at.transferSectors, buffer,
                                        state.useEbios, at.currentLba);
    warnOnCountMismatch(at, result, ", read sectors = ");
    return result;
}

TransferResult writeBlock(const CopyState& state, const PassPosition& at, BiosDriveNumber drive, TransferBuffer buffer) {
    TransferResult result = writeSectors(drive, at.curCylinder, at.curHead, at.curSector, at.transferSectors, buffer,
                                         state.useEbios, at.currentLba);
    warnOnCountMismatch(at, result, ", written sectors = ");
    return result;
}

// Returns only when the cache holds the block. Without source data no target can go on, so a read
// error ends the whole run, unlike a target's error.
void readSourceBlock(CopyState& state, const PassPosition& at) {
    printProgress(state.sourceIndex(), 'R', at, state.startTicks);
    TransferResult read = readBlock(state, at, state.sourceDrive, state.readCacheBuffer);
    if (read.ok) return;
    printDiskError(LeadIn::lineBreak, "ERROR: read disk status = ", read.status);
    printFatalTermination();
    logDiskEvent(state, at, "Read error: ", diskStatusText(read.status));
    endRunEarly(state);
}

void countOutTarget(CopyState& state, const PassPosition& at, const char* logHeading, const char* logDetail,
                    const char* sorryLine) {
    // Logged before the count is tested, because losing the last target goes straight to the
    // shutdown, which starts by closing the log.
    logDiskEvent(state, at, logHeading, logDetail);
    // Callers must clear the slot's flags themselves and call this once per lost target, or the
    // count no longer matches the slots.
    --state.goodTargetCount;
    state.runIncomplete = true;
    if (state.goodTargetCount == 0) {
        consoleWriteLine(sorryLine);
        endRunEarly(state);
    }
}

// A 512-byte sector is 256 words. The same value is the "all equal" answer of
// firstDifferenceFromSource, so callers compare against it.
uint32_t blockWords(const PassPosition& at) { return uint32_t(at.transferSectors) * 256; }

uint32_t firstDifferenceFromSource(const CopyState& state, const PassPosition& at, TransferBuffer buffer) {
    return pc::machine().compareBlockWords(state.readCacheBuffer.segment, buffer.segment, blockWords(at));
}

bool advanceBlock(const CopyState& state, PassPosition& at) {
    // Steps by the full block size even after a short last block. In a range ending at 999, 889
    // becomes 1016, which lies past the end and stops the pass.
    at.currentBlock += state.blockSectors;
    // Must add the same step as currentBlock, since checkCounters ends the run when the two
    // differ.
    if (state.useEbios) quadAddLong(at.currentLba, state.blockSectors);
    return takeBlockInRange(state, at);
}

// One flag picks both the console line and the log summary, so the two agree.
void completePass(CopyState& state, bool droppedTargets, const char* successLine, const char* errorsLine,
                  const char* timeLabel, const char* noErrorsSummary, const char* errorsSummary) {
    consoleWrite("\r\n\a");
    consoleWriteLine(droppedTargets ? errorsLine : successLine);
    logPassSummary(state, timeLabel, droppedTargets ? errorsSummary : noErrorsSummary);
}

void endRunEarly(CopyState& state) {
    // Set before the shutdown, which does not return here and leads to exit code 10 for an
    // incomplete run.
    state.runIncomplete = true;
    shutdownFrom(state, ShutdownStep::closeLog);
}
