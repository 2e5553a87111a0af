// Memory outside the program's segment: DOS memory blocks, their contents
// reached through FS and ES, and the BIOS tick count at 0040:006Ch.
#include "pc/dos/dma_pages.h"
#include "pc/dos/dos_machine.h"
#include "pc/dos/interrupts.h"

namespace dos {

namespace {
const uint16_t biosDataSegment = 0x0040;
const uint16_t tickCountOffset = 0x006C;
}  // namespace

uint32_t DosMachine::tickCount() {
    // The timer interrupt updates the two words; with interrupts held off they
    // belong to one and the same count. The flags are restored, not set.
    uint32_t ticks;
    asm volatile(
        "pushfl\n\t"
        "cli\n\t"
        "mov %w[seg], %%fs\n\t"
        "movl %%fs:(%[offset]), %[ticks]\n\t"
        "popfl"
        : [ticks] "=r"(ticks)
        : [seg] "r"(biosDataSegment), [offset] "r"(uint32_t(tickCountOffset))
        : "memory");
    return ticks;
}

// A BIOS that moves disk data with the ISA DMA controller refuses a transfer
// that crosses a physical 64 KB page. Before the first block is granted, the
// free area the blocks will come from is measured (allocated whole and freed),
// and where a pad at its start puts the blocks that follow on pages of their
// own without costing one of them, the pad is allocated and kept to the end.
void DosMachine::placeBlocksOnDmaPages() {
    CallRegisters largest;
    largest.eax = 0x4800;
    largest.ebx = 0xFFFF;
    int21(largest);
    if (!largest.carry) return;  // no DOS grants a megabyte
    CallRegisters area;
    area.eax = 0x4800;
    area.ebx = largest.bx();
    int21(area);
    if (area.carry) return;
    uint16_t start = area.ax();
    dosFree(start);
    uint16_t pad = dmaPagePad(start, largest.bx(), blocksToPlace);
    if (pad == 0) return;
    CallRegisters held;
    held.eax = 0x4800;
    held.ebx = pad;
    int21(held);
    // A pad that DOS put elsewhere would only cost memory.
    if (!held.carry && held.ax() != start) dosFree(held.ax());
}

bool DosMachine::dosAllocate(uint16_t paragraphs, uint16_t& segment) {
    if (!blocksPlaced) {
        blocksPlaced = true;
        placeBlocksOnDmaPages();
    }
    CallRegisters r;
    r.eax = 0x4800;
    r.ebx = paragraphs;
    int21(r);
    if (r.carry) return false;
    segment = r.ax();
    return true;
}

bool DosMachine::dosFree(uint16_t segment) {
    CallRegisters r;
    r.eax = 0x4900;
    r.es = segment;
    int21(r);
    return !r.carry;
}

void DosMachine::fillBlock(uint16_t segment, uint32_t count, uint8_t value) {
    if (count > 0x10000) count = 0x10000;
    uint32_t destination = 0;
    asm volatile(
        "mov %w[seg], %%es\n\t"
        "rep stosb %%al, %%es:(%%edi)\n\t"
        "pushw %%ds\n\t"
        "popw %%es"
        : "+D"(destination), "+c"(count)
        : [seg] "r"(segment), "a"(value)
        : "memory");
}

uint32_t DosMachine::compareBlockWords(uint16_t segmentA, uint16_t segmentB, uint32_t words) {
    if (words > 0x8000) words = 0x8000;
    if (words == 0) return 0;
    uint32_t source = 0;
    uint32_t destination = 0;
    uint32_t left = words;
    bool equal;
    asm volatile(
        "mov %w[segA], %%fs\n\t"
        "mov %w[segB], %%es\n\t"
        "repe cmpsw %%es:(%%edi), %%fs:(%%esi)\n\t"
        "pushw %%ds\n\t"
        "popw %%es"
        : "+S"(source), "+D"(destination), "+c"(left), "=@ccz"(equal)
        : [segA] "r"(segmentA), [segB] "r"(segmentB)
        : "memory");
    if (equal) return words;
    // The scan stops one word past the first that differs.
    return source / 2 - 1;
}

}  // namespace dos
