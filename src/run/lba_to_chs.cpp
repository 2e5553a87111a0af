// lbaToChs, with the intermediate quotient kept in scratchLong.
#include "run/lba_to_chs.h"

#include "pc/runtime.h"
#include "run/copy_state.h"

namespace {
const uint16_t divisionByZero = 200;
}

__attribute__((noinline)) ChsAddress lbaToChs(int64_t block, int32_t sectorsPerTrack, int32_t heads) {
    // Reports the caller's address, which noinline keeps meaningful.
    if (sectorsPerTrack == 0 || heads == 0) rt::runError(divisionByZero, __builtin_return_address(0));
    ChsAddress address;
    // Sectors count from 1. Block 5000 with 63 sectors and 16 heads gives quotient 79, so sector
    // 24, head 15, cylinder 4.
    address.sector = uint8_t(block % sectorsPerTrack + 1);
    int64_t quotient = block / sectorsPerTrack;
    state.scratchLong = int32_t(quotient);
    address.head = uint8_t(quotient % heads);
    address.cylinder = uint16_t(quotient / heads);
    return address;
}
