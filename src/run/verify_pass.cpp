// The verify pass: each target's block compared with the source's.
#include "run/verify_pass.h"

#include "disk/status_text.h"
#include "run/pass_steps.h"
#include "run/progress.h"
#include "run/shutdown.h"
#include "support/console.h"

namespace {

// Walks the range once more, reading each block from the source and then from the targets still
// marked for verifying. The source block stays in readCacheBuffer while the targets are compared
// with it one after another. A target that cannot be read or differs is dropped at once, and the
// pass goes on with the rest. The process ends here, through the shutdown.
const char* const sorryLine = "Sorry, no more good disks to verify.";

void verifyTargets(CopyState& state, const PassPosition& at) {
    for (uint8_t slotIndex = 0; slotIndex < 4; ++slotIndex) {
        TargetSlot& slot = state.targets[slotIndex];
        if (!slot.verify) continue;
        printProgress(slotIndex, 'R', at, state.startTicks);
        TransferResult read = readBlock(state, at, slot.drive, slot.verifyBuffer);
        if (!read.ok) {
            printDiskError(LeadIn::alarm, "ERROR: verify disk status (read) = ", read.status);
            // Cleared before countOutTarget, which expects the flags to be down and ends the run
            // when no target is left.
            slot.verify = false;
            countOutTarget(state, at, "Read error: ", diskStatusText(read.status), sorryLine);
            continue;
        }
        // The word count as result means no difference: 126 sectors of 512 bytes hold 32,256
        // words, numbered 0 to 32,255.
        if (firstDifferenceFromSource(state, at, slot.verifyBuffer) == blockWords(at)) continue;
        consoleWriteLine("\r\n\a\a\aERROR: mismatch found at comparing.");
        slot.verify = false;
        countOutTarget(state, at, "Compare error encountered.", nullptr, sorryLine);
    }
}

}  // namespace

void runVerifyPass(CopyState& state) {
    // Kept from before the first block, so that a smaller count at the end shows that this pass
    // dropped a target.
    uint8_t targetsAtStart = state.goodTargetCount;
    PassPosition at;
    bool verifying = beginPass(state, at);
    while (verifying) {
        setBlockAddress(state, at);
        readSourceBlock(state, at);
        verifyTargets(state, at);
        verifying = advanceBlock(state, at);
    }
    completePass(state, state.goodTargetCount < targetsAtStart, "Verifying successfully complete.",
                 "Verifying complete with errors.", "Total verifying time: ",
                 "No errors encountered during verifying process.", "Errors encountered during verifying process.");
    shutdownFrom(state, ShutdownStep::closeLog);
}
