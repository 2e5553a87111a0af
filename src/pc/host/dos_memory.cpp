// DOS memory of the stand-in PC: 64 KB blocks granted by segment, up to a limit.
#include "pc/host/dos_memory.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "pc/host/handles.h"

namespace host {

namespace {

// Plays the DOS memory allocator with a fixed table of slots, each tied to its own segment and
// holding host memory only while granted. allocate fills the first empty slot and release empties
// it again. The other methods turn a segment back into a host pointer: locate answers null for a
// range outside the granted blocks, whereas fill and compareWords go through granted, which aborts
// the process.
const uint32_t blockBytes = 65536;

uint16_t segmentOf(size_t index) { return uint16_t(firstBlockSegment + index * blockParagraphs); }

[[noreturn]] void programBug(const char* what) {
    writeErrorLine(std::string("vantrel: internal error: ") + what);
    abort();
}

}  // namespace

void DosMemory::FreeMemory::operator()(uint8_t* p) const { free(p); }

DosMemory::DosMemory(uint32_t limit, bool refuse) : blocks(std::min(limit, maxBlocks)), refuseFree(refuse) {}

bool DosMemory::allocate(uint16_t paragraphs, uint16_t& segment) {
    if (paragraphs > blockParagraphs) return false;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].memory) continue;
        // Page-aligned, so that transfers into the block meet the kernel on page bounds.
        void* memory = aligned_alloc(4096, blockBytes);
        if (memory == nullptr) return false;
        memset(memory, 0, blockBytes);
        blocks[i].memory.reset(static_cast<uint8_t*>(memory));
        // The host block is a full 64 KB whatever was asked; size keeps the request, and the range
        // checks use it: 2048 paragraphs allow 32768 bytes.
        blocks[i].size = uint32_t(paragraphs) * 16;
        segment = segmentOf(i);
        return true;
    }
    return false;
}

bool DosMemory::release(uint16_t segment) {
    if (refuseFree) return false;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (segmentOf(i) != segment || !blocks[i].memory) continue;
        blocks[i].memory.reset();
        blocks[i].size = 0;
        return true;
    }
    return false;
}

uint8_t* DosMemory::locate(uint16_t segment, uint16_t offset, uint32_t length) {
    uint32_t linear = uint32_t(segment) * 16 + offset;
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block& b = blocks[i];
        uint32_t start = uint32_t(segmentOf(i)) * 16;
        if (!b.memory || linear < start) continue;
        uint32_t at = linear - start;
        // Subtracting avoids the overflow that at + length could have: at 65000 in a full block,
        // up to 536 bytes pass.
        if (at < b.size && length <= b.size - at) return b.memory.get() + at;
    }
    return nullptr;
}

DosMemory::Block& DosMemory::granted(uint16_t segment, uint64_t bytes) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        Block& b = blocks[i];
        if (segmentOf(i) != segment || !b.memory) continue;
        if (bytes > b.size) programBug("access past the end of a memory block");
        return b;
    }
    programBug("access to a memory block that DOS did not grant");
}

void DosMemory::fill(uint16_t segment, uint32_t count, uint8_t value) {
    memset(granted(segment, count).memory.get(), value, count);
}

uint32_t DosMemory::compareWords(uint16_t segmentA, uint16_t segmentB, uint32_t words) {
    // The product is formed in 64 bits, so a huge word count cannot wrap past the size check.
    const uint8_t* a = granted(segmentA, uint64_t(words) * 2).memory.get();
    const uint8_t* b = granted(segmentB, uint64_t(words) * 2).memory.get();
    const uint32_t bytes = words * 2;  // fits: a block holds at most 65,536 bytes
    // memcmp finds the differing chunk at full speed; only that chunk is walked.
    const uint32_t chunk = 256;
    for (uint32_t at = 0; at < bytes; at += chunk) {
        uint32_t n = std::min(chunk, bytes - at);
        if (memcmp(a + at, b + at, n) == 0) continue;
        // Needs no bound, since memcmp found a difference in this chunk. A first difference at
        // byte 7 gives word 3.
        uint32_t i = at;
        while (a[i] == b[i]) ++i;
        return i / 2;
    }
    return words;
}

}  // namespace host
