// The shutdown sequence through which every orderly end after the survey passes.
#pragma once

#include "run/copy_state.h"

enum class ShutdownStep {
    closeLog = 1,            // the ends of the passes and the refused second confirmation
    releaseCheckBuffer = 3,  // a wrong selection or block size, before the log and verify buffers exist
};

// Closes the log, releases the buffers, writes "Done." and ends the process:
// exit code 0, or 10 when a pass did not bring every target through whole.
[[noreturn]] void shutdownFrom(CopyState& state, ShutdownStep step);
