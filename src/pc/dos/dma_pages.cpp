// The placement of the transfer blocks on DMA pages.
#include "pc/dos/dma_pages.h"

namespace dos {

namespace {

const uint16_t pageParagraphs = 0x1000;

// How many 64 KB blocks an area of this many paragraphs holds: each block after
// the first needs its memory control block as well.
uint16_t blocksThatFit(uint32_t paragraphs) { return uint16_t((paragraphs + 1) / blockStride); }

uint16_t smaller(uint16_t a, uint16_t b) { return a < b ? a : b; }

// Whether the first `blocks` blocks from `start` on each lie in one page.
bool allInOnePage(uint16_t start, uint16_t blocks) {
    for (uint16_t k = 0; k < blocks; ++k)
        if (!blockInOnePage(uint16_t(start + k * blockStride))) return false;
    return true;
}

}  // namespace

bool blockInOnePage(uint16_t segment) { return segment % pageParagraphs <= dmaPageSlack; }

uint16_t dmaPagePad(uint16_t start, uint16_t paragraphs, uint16_t blocks) {
    uint16_t wanted = smaller(blocksThatFit(paragraphs), blocks);
    if (wanted == 0 || allInOnePage(start, wanted)) return 0;
    // The pad and the memory control block after it end on a page boundary.
    uint16_t pad = uint16_t(pageParagraphs - (start + 1) % pageParagraphs);
    if (pad >= paragraphs) return 0;
    // Past the pad the area loses the pad and one control block.
    uint16_t after = smaller(blocksThatFit(uint32_t(paragraphs) - pad - 1), blocks);
    return after >= wanted ? pad : 0;
}

}  // namespace dos
