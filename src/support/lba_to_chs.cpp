// lbaToChs: a sector number and a geometry in, a cylinder/head/sector address out.
#include "support/lba_to_chs.h"

#include "pc/runtime.h"

namespace {
const uint16_t divisionByZero = 200;
}

__attribute__((noinline)) ChsAddress lbaToChs(int64_t block, int32_t sectorsPerTrack, int32_t heads) {
    if (sectorsPerTrack == 0 || heads == 0) rt::runError(divisionByZero, __builtin_return_address(0));
    ChsAddress address;
    address.sector = uint8_t(block % sectorsPerTrack + 1);
    int64_t track = block / sectorsPerTrack;
    address.head = uint8_t(track % heads);
    address.cylinder = uint16_t(track / heads);
    return address;
}
