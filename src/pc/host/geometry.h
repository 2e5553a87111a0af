// The logical cylinder/head/sector geometry of the standard disk functions.
#pragma once

#include <stdint.h>

namespace host {

struct ChsGeometry {
    uint16_t cylinders = 0;  // C, at most 1024
    uint16_t heads = 0;      // H, at most 256
    uint8_t sectors = 0;     // S, sectors per track, at most 63
};

// The geometry an LBA-translating BIOS gives a disk of this many sectors: 63
// sectors per track and the fewest heads of 16, 32, 64, 128 that keep it within
// 1024 cylinders, else 255; cylinders are the whole ones, at most 1024.
ChsGeometry standardGeometry(uint64_t sectors);

// How many of a disk's sectors the standard functions reach with geometry g,
// as the program uses them: at most 1023 cylinders, whole cylinders only.
uint64_t chsReach(const ChsGeometry& g, uint64_t sectors);

}  // namespace host
