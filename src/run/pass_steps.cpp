// Steps shared by the two passes.
#include "run/pass_steps.h"

#include "disk/sector_transfer.h"
#include "disk/status_text.h"
#include "pc/machine.h"
#include "support/lba_to_chs.h"
#include "run/progress.h"
#include "run/shutdown.h"
#include "support/console.h"
#include "support/elapsed_clock.h"

namespace {

// The sectors left in the range from currentBlock on, at most one block.
void takeTransferLength() {
    int64_t remaining = state.endBlock - state.currentBlock + 1;
    state.transferSectors = remaining < state.blockSectors ? uint8_t(remaining) : state.blockSectors;
}

void warnOnCountMismatch(const TransferResult& result, const char* movedLabel) {
    if (result.sectorsMoved != state.transferSectors)
        printCountMismatch(state.transferSectors, result.sectorsMoved, movedLabel);
}

}  // namespace

bool beginPass() {
    state.elapsedHours = 0;
    state.elapsedMinutes = 0;
    state.elapsedSeconds = 0;
    state.transferSectors = state.blockSectors;
    state.startTicks = int32_t(readTickCounter());
    if (state.currentBlock > state.endBlock) return false;
    takeTransferLength();
    return true;
}

void setBlockAddress() {
    ChsAddress a = state.useEbios ? lbaToChs(state.currentBlock, state.eddSectorsPerTrack, state.eddHeads)
                                  : lbaToChs(state.currentBlock, state.stdSectorsPerTrack, state.stdHeads);
    state.curCylinder = a.cylinder;
    state.curHead = a.head;
    state.curSector = a.sector;
}

TransferResult readBlock(BiosDriveNumber drive, TransferBuffer buffer) {
    TransferResult result = readSectors(drive, state.curCylinder, state.curHead, state.curSector,
                                        state.transferSectors, buffer, state.useEbios, state.currentLba);
    warnOnCountMismatch(result, ", read sectors = ");
    return result;
}

TransferResult writeBlock(BiosDriveNumber drive, TransferBuffer buffer) {
    TransferResult result = writeSectors(drive, state.curCylinder, state.curHead, state.curSector,
                                         state.transferSectors, buffer, state.useEbios, state.currentLba);
    warnOnCountMismatch(result, ", written sectors = ");
    return result;
}

void readSourceBlock() {
    updateElapsedText();
    printProgress(sourceIndex(), 'R');
    TransferResult read = readBlock(state.sourceDrive, state.readCacheBuffer);
    if (read.ok) return;
    printDiskError(LeadIn::lineBreak, "ERROR: read disk status = ", read.status);
    printFatalTermination();
    logDiskEvent("Read error: ", diskStatusText(read.status));
    endRunEarly();
}

void countOutTarget(const char* logHeading, const char* logDetail, const char* sorryLine) {
    logDiskEvent(logHeading, logDetail);
    --state.goodTargetCount;
    state.runIncomplete = true;
    if (state.goodTargetCount == 0) {
        consoleWriteLine(sorryLine);
        endRunEarly();
    }
}

uint32_t blockWords() { return uint32_t(state.transferSectors) * 256; }

uint32_t firstDifferenceFromSource(TransferBuffer buffer) {
    return pc::machine().compareBlockWords(state.readCacheBuffer.segment, buffer.segment, blockWords());
}

bool advanceBlock() {
    state.currentBlock += state.blockSectors;
    if (state.useEbios) quadAddLong(state.currentLba, state.blockSectors);
    if (state.currentBlock > state.endBlock) return false;
    takeTransferLength();
    return true;
}

void completePass(bool droppedTargets, const char* successLine, const char* errorsLine, const char* timeLabel,
                  const char* noErrorsSummary, const char* errorsSummary) {
    consoleWrite("\r\n\a");
    consoleWriteLine(droppedTargets ? errorsLine : successLine);
    logPassSummary(timeLabel, droppedTargets ? errorsSummary : noErrorsSummary);
}

void endRunEarly() {
    state.runIncomplete = true;
    shutdownFrom(ShutdownStep::closeLog);
}
