// The program-wide state record and its start values.
#include "run/copy_state.h"

CopyState state;

void resetCopyState() {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(&state);
    for (size_t i = 0; i < sizeof state; ++i) bytes[i] = 0;
}
