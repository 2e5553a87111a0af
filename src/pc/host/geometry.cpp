// The logical cylinder/head/sector geometry of the standard disk functions.
#include "pc/host/geometry.h"

namespace host {

// The first head count that fits wins. For 2,000,000 sectors, 16 heads give 1984 cylinders, too
// many; 32 heads give 992, so the result is 992/32/63.
ChsGeometry standardGeometry(uint64_t sectors) {
    const uint64_t perTrack = 63;
    const uint16_t headChoices[] = {16, 32, 64, 128};
    ChsGeometry g;
    g.sectors = uint8_t(perTrack);
    g.heads = 255;
    for (uint16_t heads : headChoices) {
        if (sectors / (heads * perTrack) <= 1024) {
            g.heads = heads;
            break;
        }
    }
    uint64_t cylinders = sectors / (g.heads * perTrack);
    g.cylinders = uint16_t(cylinders < 1024 ? cylinders : 1024);
    return g;
}

uint64_t chsReach(const ChsGeometry& g, uint64_t sectors) {
    const uint64_t programCylinders = 1023;
    uint64_t cylinders = g.cylinders < programCylinders ? g.cylinders : programCylinders;
    uint64_t reach = cylinders * g.heads * g.sectors;
    // A geometry given by option may describe more sectors than the disk has.
    return reach < sectors ? reach : sectors;
}

}  // namespace host
