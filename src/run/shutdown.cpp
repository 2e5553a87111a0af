// The shutdown sequence: each release is announced before it is tried, and a
// refused release only warns.
#include "run/shutdown.h"

#include "pc/machine.h"
#include "pc/runtime.h"
#include "support/console.h"
#include "support/memory_blocks.h"

namespace {

// Winds the run down according to what the state says was set up, then ends the process. The step
// passed in decides whether the log and the verify buffers are dealt with; the other two buffers
// are looked at in either case. Flags and nil tests pick out what really exists, so the sequence
// also suits a plan that was only partly filled.
void release(TransferBuffer& buffer, const char* announce, const char* refused) {
    consoleWriteLine(announce);
    if (!dosFreeBlock(buffer.segment)) consoleWriteLine(refused);
}

__attribute__((noinline)) void closeLogFile(rt::TextFile& logFile) {
    rt::closeText(logFile);
    rt::checkIo(__builtin_return_address(0));
}

}  // namespace

void shutdownFrom(CopyState& state, ShutdownStep step) {
    if (step == ShutdownStep::closeLog) {
        if (state.logOpen) {
            closeLogFile(state.logFile);
            // Comes after the close so that the text written out by closing is flushed too.
            pc::machine().flushDosBuffers();
        }
        for (TargetSlot& slot : state.targets)
            if (!slot.verifyBuffer.isNil())
                release(slot.verifyBuffer, "Free memory (64 KB) for verifying buffer.",
                        "WARN: cannot free memory for verifying buffer!");
    }
    if (state.translationCheck)
        release(state.stdCheckBuffer, "Free memory (64 KB) for read translation check buffer.",
                "WARN: cannot free memory for read translation check buffer!");
    if (!state.readCacheBuffer.isNil())
        release(state.readCacheBuffer, "Free memory (64 KB) for read cache buffer.",
                "WARN: cannot free memory for read cache buffer!");
    consoleWriteLine("Done.");
    rt::halt(state.runIncomplete ? 10 : 0);
}
