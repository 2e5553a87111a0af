// Where the 64 KB transfer blocks lie against the physical 64 KB pages that the
// ISA DMA controller cannot cross: pure arithmetic on paragraphs, so that the
// host's unit tests can run it too.
#pragma once

#include <stdint.h>

namespace dos {

// A block at segment S holds a transfer of 127 sectors (65,024 bytes) inside one
// 64 KB page when S lies at most this many paragraphs past a page boundary.
const uint16_t dmaPageSlack = (0x10000 - 127 * 512) / 16;

// DOS places each 64 KB block one paragraph (its memory control block) after
// the one before.
const uint16_t blockStride = 0x1001;

bool blockInOnePage(uint16_t segment);

// The paragraphs to allocate and keep at the start of a free area of
// `paragraphs` at segment `start`, so that the next `blocks` blocks of 64 KB
// each lie in one DMA page. 0 when they do so already, or when the area could
// then hold fewer of those blocks than without it: which allocations fail stays
// the same.
uint16_t dmaPagePad(uint16_t start, uint16_t paragraphs, uint16_t blocks);

}  // namespace dos
