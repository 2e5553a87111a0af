// The DOS edition's placement of its 64 KB blocks on DMA pages: the pad it keeps
// before them, and when it keeps none.
#include <gtest/gtest.h>

#include "pc/dos/dma_pages.h"

namespace {

TEST(DmaPages, BlockInOnePage) {
    EXPECT_TRUE(dos::blockInOnePage(0x2000));
    EXPECT_TRUE(dos::blockInOnePage(0x2020));   // 512 bytes in: 65,024 still fit
    EXPECT_FALSE(dos::blockInOnePage(0x2021));
    EXPECT_FALSE(dos::blockInOnePage(0x1192));  // where DOSBox grants the first block
    EXPECT_FALSE(dos::blockInOnePage(0x2FFF));
}

TEST(DmaPages, PadBeforeTheBlocks) {
    struct Case {
        const char* what;
        uint16_t start, paragraphs, blocks, pad;
    } cases[] = {
        {"DOSBox's area, room for 8 blocks, 5 wanted", 0x1192, 0x8E6D, 5, 0x0E6D},
        {"the same area, all 8 wanted: the pad would cost one", 0x1192, 0x8E6D, 8, 0},
        {"already on a page boundary", 0x3000, 0x6000, 5, 0},
        {"the fifth block would reach past the slack", 0x301D, 0x6000, 5, 0x0FE2},
        {"the fourth is the last inside the slack", 0x301D, 0x6000, 4, 0},
        {"one past a boundary: a whole page of pad", 0x2FFF, 0x7000, 5, 0x1000},
        {"room for one block only, which the pad would cost", 0x1192, 0x1500, 5, 0},
        {"room for one block and the pad", 0x1192, 0x1E6E, 5, 0x0E6D},
        {"no room for a block", 0x1192, 0x0800, 5, 0},
        {"no blocks wanted", 0x1192, 0x8E6D, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t pad = dos::dmaPagePad(c.start, c.paragraphs, c.blocks);
        EXPECT_EQ(pad, c.pad) << c.what;
        if (pad == 0) continue;
        // Every block after the pad and its control block lies in one page.
        uint16_t first = uint16_t(c.start + pad + 1);
        for (uint16_t k = 0; k < c.blocks && k * uint32_t(dos::blockStride) + 0x1000 <= c.paragraphs - pad - 1u; ++k)
            EXPECT_TRUE(dos::blockInOnePage(uint16_t(first + k * dos::blockStride))) << c.what << ", block " << k;
    }
}

}  // namespace
