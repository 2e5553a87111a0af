// The 64 KB transfer buffers, asked of DOS and given back.
#pragma once

#include <stdint.h>

#include "support/transfer_buffer.h"

// True when DOS granted the block; the block is then segment:0000, else nil.
bool dosAllocBlock(uint16_t paragraphs, TransferBuffer& block);
// True when DOS released the block at this segment.
bool dosFreeBlock(uint16_t segment);
