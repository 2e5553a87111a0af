// The verify pass: the range read again from the source and every target still
// verified, block by block, and compared.
#pragma once

#include "run/copy_state.h"

[[noreturn]] void runVerifyPass(CopyState& state);
