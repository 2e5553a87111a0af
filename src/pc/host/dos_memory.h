// DOS memory of the stand-in PC: 64 KB blocks granted by segment, up to a limit.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

namespace host {

// Block i, when granted, lies at segment 2000h + i × 1000h; a released segment is
// handed out again, lowest first, as DOS's first fit would.
const uint16_t firstBlockSegment = 0x2000;
const uint16_t blockParagraphs = 0x1000;
// Segments 2000h..F000h: no more blocks fit below 1 MB.
const uint32_t maxBlocks = 14;

class DosMemory {
public:
    // At most limit (<= maxBlocks) blocks at once; refuseFree makes every release fail.
    DosMemory(uint32_t limit, bool refuseFree);

    // INT 21h 48h: true with the segment when a block of paragraphs (<= 4096) is granted.
    bool allocate(uint16_t paragraphs, uint16_t& segment);
    // INT 21h 49h: true when the block at segment was granted and is now released.
    bool release(uint16_t segment);

    // The host memory of segment:offset for length bytes when they lie inside one
    // granted block, else null.
    uint8_t* locate(uint16_t segment, uint16_t offset, uint32_t length);

    // Sets the first count bytes of the block at segment to value.
    void fill(uint16_t segment, uint32_t count, uint8_t value);
    // Index of the first differing 16-bit word of two blocks, or words when equal.
    uint32_t compareWords(uint16_t segmentA, uint16_t segmentB, uint32_t words);

private:
    struct FreeMemory {
        void operator()(uint8_t* p) const;
    };
    struct Block {
        std::unique_ptr<uint8_t, FreeMemory> memory;  // null: not granted
        uint32_t size = 0;                            // bytes granted, <= 65,536
    };

    // The block granted at exactly this segment, with at least bytes of room; a
    // request the program can only make by mistake ends the process.
    Block& granted(uint16_t segment, uint64_t bytes);

    std::vector<Block> blocks;  // blocks.size() == the limit
    bool refuseFree;
};

}  // namespace host
