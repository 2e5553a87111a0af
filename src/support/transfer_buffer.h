// TransferBuffer: a 64 KB block of conventional memory held as segment:0000;
// segment 0 is nil, no block held.
#pragma once

#include <stdint.h>

struct TransferBuffer {
    uint16_t segment = 0;
    uint16_t offset = 0;
    bool isNil() const { return segment == 0 && offset == 0; }
};
