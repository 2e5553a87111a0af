// The source drive survey: which drive, its EBIOS, its geometry, the addressing.
#pragma once

#include "run/copy_state.h"

// Fills the source and geometry fields of the state.
void surveySourceDrive(CopyState& state);
