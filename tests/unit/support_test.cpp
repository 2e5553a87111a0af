// The tick clock, quad sectors, memory blocks, the fixed text, hex texts, the
// number conversion and lbaToChs.
#include <gtest/gtest.h>

#include "fake_machine.h"
#include "support/elapsed_clock.h"
#include "support/lba_to_chs.h"
#include "support/memory_blocks.h"
#include "support/number_text.h"
#include "support/quad_sector.h"
#include "support/text.h"

// Seconds are cut, not rounded. At the PC timer's rate of about 18.2065 ticks a second, 1092 ticks
// are 59.98 seconds and read 00:00:59; a rate of exactly 18.2 would already give a full minute.
// Hours run on past a day, as 36:24:31 shows.
TEST(ElapsedClock, WorkedValues) {
    struct Case {
        int32_t ticks;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},         {18, "00:00:00"},        {19, "00:00:01"},       {36, "00:00:01"},
        {37, "00:00:02"},        {1092, "00:00:59"},      {1093, "00:01:00"},     {65543, "00:59:59"},
        {65544, "01:00:00"},     {1573039, "23:59:59"},   {2386359, "36:24:31"},  {191, "00:00:10"},
        {182, "00:00:09"},
    };
    for (const Case& c : cases) {
        // The 99s make a field that ticksToHms leaves unwritten show up in the text.
        uint8_t h = 99, m = 99, s = 99;
        ticksToHms(c.ticks, h, m, s);
        Text text = formatHms(h, m, s);
        EXPECT_EQ(std::string(text.chars, text.length), c.text) << c.ticks;
    }
}

TEST(QuadSector, CarriesAndWraps) {
    QuadSector q;
    quadFromLong(q, 0);
    uint8_t bytes[8];
    q.toBytes(bytes);
    for (uint8_t b : bytes) EXPECT_EQ(b, 0);

    quadFromLong(q, 0xFFFFFFFFu);
    EXPECT_EQ(q.words[0], 0xFFFF);
    EXPECT_EQ(q.words[1], 0xFFFF);
    EXPECT_EQ(q.words[2], 0);
    EXPECT_EQ(q.words[3], 0);

    // Word 3 is not set here, so the expected value also relies on a new QuadSector starting at
    // zero. The carry has to ripple through three full words to reach it.
    QuadSector a;
    a.words[0] = a.words[1] = a.words[2] = 0xFFFF;
    quadAddLong(a, 1);
    EXPECT_EQ(a.value(), 0x0001000000000000ull);

    QuadSector all;
    for (uint16_t& w : all.words) w = 0xFFFF;
    // One past the highest 64-bit value wraps to zero without an error.
    quadAddLong(all, 1);
    EXPECT_EQ(all.value(), 0u);

    // Adding 126 (7Eh) to FFFFFF90h gives 10000000Eh: the low word becomes 000Eh and the carry
    // passes through word 1 into word 2.
    QuadSector b;
    quadFromLong(b, 0xFFFFFF90u);
    quadAddLong(b, 126);
    EXPECT_EQ(b.words[0], 0x000E);
    EXPECT_EQ(b.words[1], 0x0000);
    EXPECT_EQ(b.words[2], 0x0001);
    EXPECT_EQ(b.words[3], 0x0000);
    b.toBytes(bytes);
    const uint8_t expected[8] = {0x0E, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(0, memcmp(bytes, expected, 8));
}

TEST(MemoryBlocks, GrantedBlockHasOffsetZeroAndRefusalIsNil) {
    FakeMachine m;
    m.memoryLimit = 1;
    // Both buffers start with junk addresses, so the checks prove that a grant and a refusal each
    // overwrite segment and offset.
    TransferBuffer first{0x1234, 0x10};
    ASSERT_TRUE(dosAllocBlock(4096, first));
    EXPECT_EQ(first.segment, 0x2000);
    EXPECT_EQ(first.offset, 0);
    TransferBuffer second{0x5555, 0x66};
    EXPECT_FALSE(dosAllocBlock(4096, second));
    EXPECT_TRUE(second.isNil());
    EXPECT_EQ(second.offset, 0);
    EXPECT_TRUE(dosFreeBlock(first.segment));
    m.refuseFree = true;
    EXPECT_FALSE(dosFreeBlock(first.segment));
}

TEST(Text, NumbersAndWidths) {
    EXPECT_EQ(Text().appendSigned(-2147483648LL), "-2147483648");
    EXPECT_EQ(Text().appendSigned(0), "0");
    // The width is a minimum: shorter numbers are padded with blanks on the left.
    EXPECT_EQ(Text().appendUnsigned(123, 5), "  123");
    EXPECT_EQ(Text().appendUnsigned(65535, 5), "65535");
    EXPECT_EQ(Text().appendUnsigned(123456, 5), "123456");  // never cut
    EXPECT_EQ(Text().appendUnsigned(0), "0");
    EXPECT_EQ(Text().appendUnsigned(18446744073709551615ull), "18446744073709551615");
    EXPECT_EQ(Text().appendHex(0xBEEF, 4), "BEEF");
    EXPECT_EQ(Text().appendHex(0x12345678, 8), "12345678");
    EXPECT_EQ(Text().appendHex(0xABC, 2), "BC");  // only the low digits
    Text full;
    for (int i = 0; i < 300; ++i) full.appendChar('x');
    // A text holds at most 255 characters; the last 45 appends are dropped and the length does not
    // wrap.
    EXPECT_EQ(full.length, 255);
}

TEST(HexText, BytesAndWords) {
    EXPECT_EQ(hexByte(33), "21");
    EXPECT_EQ(hexByte(254), "FE");
    EXPECT_EQ(hexByte(0), "00");
    EXPECT_EQ(hexWord(44), "002C");
    EXPECT_EQ(hexWord(7), "0007");
    EXPECT_EQ(hexWord(0xAA55), "AA55");
}

// On success the error position is 0. On failure the value is 0 and the position, counted from 1,
// names the character that stopped the conversion: 2147483648 fails at its tenth digit, where the
// value leaves 32 bits. Text that ends too early reports one past its end, so an empty text gives
// 1. Hex digits fill all 32 bits, which makes $FFFFFFFF equal to -1.
TEST(BlockSize, Conversion) {
    struct Case {
        const char* text;
        int32_t value;
        int16_t errorPosition;
    } cases[] = {
        {"126", 126, 0},      {"127", 127, 0},   {"300", 300, 0},          {"-130", -130, 0},
        {"+5", 5, 0},         {"$7F", 127, 0},   {"$7f", 127, 0},          {"  12", 12, 0},
        {"12 ", 0, 3},        {"1x", 0, 2},      {"", 0, 1},               {"-", 0, 2},
        {"$", 0, 2},          {"$G", 0, 2},      {"2147483647", 2147483647, 0},
        {"2147483648", 0, 10}, {"-2147483648", -2147483647 - 1, 0},        {"-2147483649", 0, 11},
        {"$FFFFFFFF", -1, 0}, {"$100000000", 0, 10}, {" ", 0, 2},          {"0x10", 0, 2},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that a successful conversion really writes the 0.
        int16_t position = -1;
        EXPECT_EQ(textToNumber(Text(c.text), position), c.value) << c.text;
        EXPECT_EQ(position, c.errorPosition) << c.text;
    }
}

// Block 1000 with 63 sectors and 16 heads: 1000 / 63 is 15 remainder 55, so head 15 and sector 56,
// as sectors count from 1. The cylinder keeps only its low 16 bits: block 78165359 lies on
// cylinder 77544, which is stored as 77544 - 65536 = 12008. For block -1 the remainder is -1,
// which gives sector 0.
TEST(LbaToChs, Examples) {
    struct Case {
        int64_t block;
        int32_t spt, heads;
        uint16_t cylinder;
        uint8_t head, sector;
    } cases[] = {
        {0, 63, 16, 0, 0, 1},
        {1000, 63, 16, 0, 15, 56},
        {1031183, 63, 16, 1022, 15, 63},
        {78165359, 63, 16, 12008, 15, 63},
        {1000000, 63, 16, 992, 1, 2},
        {100000000, 63, 16, 33670, 5, 38},
        {16450560, 63, 255, 1024, 0, 1},
        {-1, 63, 16, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ChsAddress a = lbaToChs(c.block, c.spt, c.heads);
        EXPECT_EQ(a.cylinder, c.cylinder) << c.block;
        EXPECT_EQ(a.head, c.head) << c.block;
        EXPECT_EQ(a.sector, c.sector) << c.block;
    }
}

// A zero in either divisor ends the run with runtime error 200 instead of returning an address.
TEST(LbaToChs, ZeroGeometryIsDivisionByZero) {
    FakeMachine m;
    EXPECT_EQ(runToEnd([] { lbaToChs(5, 0, 16); }), 200);
    EXPECT_EQ(runToEnd([] { lbaToChs(5, 63, 0); }), 200);
}
