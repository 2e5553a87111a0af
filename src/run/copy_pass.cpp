// The copy pass with its EBIOS counter check, translation check and fan-out.
#include "run/copy_pass.h"

#include "disk/bios_disk.h"
#include "disk/sector_transfer.h"
#include "disk/status_text.h"
#include "support/lba_to_chs.h"
#include "run/pass_steps.h"
#include "run/progress.h"
#include "run/shutdown.h"
#include "run/verify_pass.h"
#include "support/console.h"

namespace {

// In EBIOS mode the 64-bit position and the block counter advance together.
void checkCounters() {
    state.scratchLong = int32_t(state.currentLba.low32());
    if (state.currentLba.value() == uint64_t(state.currentBlock)) return;
    consoleWrite("\r\n");
    consoleWriteLine(Text("\r\nERROR:  quadword = ").appendSigned(state.scratchLong).append(" , longint = ")
                         .appendSigned(state.currentBlock));
    endRunEarly();
}

// The check re-reads only blocks that the standard geometry can address whole:
// past it, the BIOS drops the cylinder's upper bits and would read elsewhere.
bool blockInStandardArea() {
    int64_t area = int64_t(state.stdCylinders) * state.stdHeads * state.stdSectorsPerTrack;
    return state.currentBlock + state.transferSectors <= area;
}

void checkTranslation() {
    if (!blockInStandardArea()) return;
    ChsAddress a = lbaToChs(state.currentBlock, state.stdSectorsPerTrack, state.stdHeads);
    state.stdCheckCylinder = a.cylinder;
    state.stdCheckHead = a.head;
    state.stdCheckSector = a.sector;
    if (state.stdCheckCylinder > 1023) return;
    DiskResult read = biosReadChs(state.sourceDrive, state.stdCheckCylinder, state.stdCheckHead,
                                  state.stdCheckSector, state.transferSectors, state.stdCheckBuffer);
    if (!read.ok) {
        printDiskError(LeadIn::lineBreak, "ERROR: read disk status (std) = ", read.status);
        printFatalTermination();
        endRunEarly();
    }
    uint32_t first = firstDifferenceFromSource(state.stdCheckBuffer);
    state.compareEqual = first == blockWords();
    if (state.compareEqual) return;
    state.mismatchOffset = uint16_t(2 * (first + 1));
    consoleWriteLine(Text("\r\n\a\a\aERROR (EBIOS chk): mismatch found at offset = ").appendUnsigned(state.mismatchOffset));
    printFatalTermination();
    endRunEarly();
}

void writeToTargets() {
    for (state.slotIndex = 0; state.slotIndex < 4; ++state.slotIndex) {
        TargetSlot& slot = state.targets[state.slotIndex];
        if (!slot.active) continue;
        updateElapsedText();
        printProgress(state.slotIndex, 'W');
        TransferResult written = writeBlock(slot.drive, state.readCacheBuffer);
        if (written.ok) continue;
        printDiskError(LeadIn::alarm, "ERROR: write disk status = ", written.status);
        slot.active = false;
        slot.verify = false;
        countOutTarget("Write error: ", diskStatusText(written.status), "Sorry, no more good disks to copy.");
    }
}

}  // namespace

void runCopyPass() {
    uint8_t targetsAtStart = state.goodTargetCount;
    state.copying = beginPass();
    while (state.copying) {
        setBlockAddress();
        if (state.useEbios) checkCounters();
        readSourceBlock();
        if (state.translationCheck && state.useEbios) checkTranslation();
        writeToTargets();
        state.copying = advanceBlock();
    }
    completePass(state.goodTargetCount < targetsAtStart, "Copy successfully complete.", "Copy complete with errors.",
                 "Total writing time: ", "No errors encountered during writing process.",
                 "Errors encountered during writing process.");
    if (state.answer == 'Y' && state.goodTargetCount != 0) runVerifyPass();
    shutdownFrom(ShutdownStep::closeLog);
}
