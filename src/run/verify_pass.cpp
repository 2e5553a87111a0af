// The verify pass: each target's block compared with the source's.
#include "run/verify_pass.h"

#include "disk/sector_transfer.h"
#include "disk/status_text.h"
#include "run/pass_steps.h"
#include "run/progress.h"
#include "run/shutdown.h"
#include "support/console.h"

namespace {

const char* const sorryLine = "Sorry, no more good disks to verify.";

void verifyTargets() {
    for (state.slotIndex = 0; state.slotIndex < 4; ++state.slotIndex) {
        TargetSlot& slot = state.targets[state.slotIndex];
        if (!slot.verify) continue;
        updateElapsedText();
        printProgress(state.slotIndex, 'R');
        state.currentVerifyBuffer = slot.verifyBuffer;
        TransferResult read = readBlock(slot.drive, state.currentVerifyBuffer);
        if (!read.ok) {
            printDiskError(LeadIn::alarm, "ERROR: verify disk status (read) = ", read.status);
            slot.verify = false;
            countOutTarget("Read error: ", diskStatusText(read.status), sorryLine);
            continue;
        }
        state.compareEqual = firstDifferenceFromSource(state.currentVerifyBuffer) == blockWords();
        if (state.compareEqual) continue;
        consoleWriteLine("\r\n\a\a\aERROR: mismatch found at comparing.");
        slot.verify = false;
        countOutTarget("Compare error encountered.", nullptr, sorryLine);
    }
}

}  // namespace

void runVerifyPass() {
    uint8_t targetsAtStart = state.goodTargetCount;
    state.currentBlock = state.startBlock;
    if (state.useEbios) quadFromLong(state.currentLba, 0);
    state.verifying = beginPass();
    while (state.verifying) {
        setBlockAddress();
        readSourceBlock();
        verifyTargets();
        state.verifying = advanceBlock();
    }
    completePass(state.goodTargetCount < targetsAtStart, "Verifying successfully complete.",
                 "Verifying complete with errors.", "Total verifying time: ",
                 "No errors encountered during verifying process.", "Errors encountered during verifying process.");
    shutdownFrom(ShutdownStep::closeLog);
}
