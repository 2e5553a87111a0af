// A sector number turned into a cylinder/head/sector address of a geometry.
#pragma once

#include <stdint.h>

struct ChsAddress {
    uint16_t cylinder;
    uint8_t head;
    uint8_t sector;  // counted from 1
};

// Truncating signed division, the remainder taking the dividend's sign; the
// sector, head and cylinder keep their low 8, 8 and 16 bits. A geometry of 0
// heads or 0 sectors per track ends the run with runtime error 200.
ChsAddress lbaToChs(int64_t block, int32_t sectorsPerTrack, int32_t heads);
