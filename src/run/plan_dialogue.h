// The copy plan dialogue: targets, range, block size, buffers, options, log.
#pragma once

#include "run/copy_state.h"

// Fills the plan fields of the state; returns once the operator confirmed the start.
void planCopy(CopyState& state);
