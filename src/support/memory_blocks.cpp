// DOS memory services behind the transfer buffers.
#include "support/memory_blocks.h"

#include "pc/machine.h"

// Passes requests for memory on to DOS; a refused allocation still overwrites the caller's block,
// with segment 0 and offset 0.
bool dosAllocBlock(uint16_t paragraphs, TransferBuffer& block) {
    uint16_t segment = 0;
    bool granted = pc::machine().dosAllocate(paragraphs, segment);
    block.offset = 0;
    block.segment = granted ? segment : 0;
    return granted;
}

bool dosFreeBlock(uint16_t segment) { return pc::machine().dosFree(segment); }
