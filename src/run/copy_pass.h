// The copy pass: every block read once from the source and written to every
// target still in the run.
#pragma once

#include "run/copy_state.h"

// Runs the pass, then the verify pass when it was chosen, then the shutdown.
[[noreturn]] void runCopyPass(CopyState& state);
