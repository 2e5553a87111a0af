// The exact rules of the run: the survey's geometry, the translation check's
// offset, the count mismatch of a block transfer and the DOS buffer flushes.
#include <gtest/gtest.h>

#include "fake_machine.h"
#include "run/copy_pass.h"
#include "run/copy_state.h"
#include "run/pass_steps.h"
#include "run/program.h"
#include "run/survey.h"

TEST(Survey, StandardGeometryFromFunction08h) {
    struct Case {
        uint8_t ch, cl, dh;
        uint16_t cylinders;
        uint8_t heads, sectors;
    } cases[] = {
        {0xE8, 0x3F, 15, 234, 16, 63},   // highest cylinder 232
        {0xFC, 0xFF, 15, 1022, 16, 63},  // 1020
        {0xFD, 0xFF, 15, 1023, 16, 63},  // 1021
        {0xFF, 0xFF, 15, 1023, 16, 63},  // 1023 gives 1025, capped
        {0x00, 0x11, 0xFF, 2, 0, 17},    // 256 heads do not fit 8 bits
    };
    for (const Case& c : cases) {
        FakeMachine m;
        CopyState state;
        m.input = "0\nN\n";
        m.bios = [&](pc::Registers& r) {
            if (r.ah() == 0x08) {
                r.setCh(c.ch);
                r.setCl(c.cl);
                r.setDh(c.dh);
                r.setDl(2);
                r.setAh(0);
                r.carry = false;
                return;
            }
            r.setAh(0x01);
            r.carry = true;
        };
        surveySourceDrive(state);
        EXPECT_EQ(state.stdCylinders, c.cylinders);
        EXPECT_EQ(state.stdHeads, c.heads);
        EXPECT_EQ(state.stdSectorsPerTrack, c.sectors);
        EXPECT_EQ(state.driveCount, 2);
    }
}

// A BIOS that ignores the size field and writes a whole 74-byte EDD 3.0 table:
// the request still asks for 44 bytes and the geometry is read from the table
// (the sanitizer build catches a table written past the survey's block).
TEST(Survey, FullEddTableStaysInsideItsBlock) {
    FakeMachine m;
    CopyState state;
    m.input = "0\nY\n";
    uint16_t askedSize = 0;
    m.bios = [&](pc::Registers& r) {
        r.carry = false;
        if (r.ah() == 0x41) {
            r.bx = 0xAA55;
            r.cx = 1;
            r.setAh(0x30);
            return;
        }
        if (r.ah() == 0x48) {
            uint8_t* table = r.dsSi;
            askedSize = uint16_t(table[0] | (table[1] << 8));
            for (int i = 0; i < 74; ++i) table[i] = 0xEE;
            const uint8_t head[26] = {74, 0, 2, 0, 100, 0, 0, 0, 16, 0, 0, 0, 63, 0, 0, 0,
                                      0xC0, 0x89, 1, 0, 0, 0, 0, 0, 0, 2};
            for (int i = 0; i < 26; ++i) table[i] = head[i];
            r.setAh(0);
            return;
        }
        if (r.ah() == 0x08) {
            r.setCh(99);
            r.setCl(0x3F);
            r.setDh(15);
            r.setDl(1);
            r.setAh(0);
            return;
        }
        r.setAh(0x01);
        r.carry = true;
    };
    surveySourceDrive(state);
    EXPECT_EQ(askedSize, 44);
    EXPECT_EQ(state.eddHeads, 16);
    EXPECT_EQ(state.eddSectorsPerTrack, 63);
    EXPECT_EQ(state.eddTotalSectors, 100800u);
    EXPECT_NE(m.console.find("Disk 0 geometry (EDP): cyls = 100, hds = 16, secs = 63, blocksiz = 512\r\n"),
              std::string::npos)
        << m.console;
}

// Reads answer the data of the block; the standard read differs in one word.
TEST(TranslationCheck, MismatchOffsetOfTheLastWord) {
    FakeMachine m;
    CopyState state;
    state.useEbios = true;
    state.translationCheck = true;
    state.sourceDrive = 0x80;
    state.blockSectors = 126;
    state.endBlock = 125;
    state.stdCylinders = 1023;
    state.stdHeads = 16;
    state.stdSectorsPerTrack = 63;
    state.eddHeads = 16;
    state.eddSectorsPerTrack = 63;
    state.readCacheBuffer = TransferBuffer{0x2000, 0};
    state.stdCheckBuffer = TransferBuffer{0x3000, 0};
    uint16_t segment;
    m.dosAllocate(4096, segment);
    m.dosAllocate(4096, segment);
    m.bios = [&](pc::Registers& r) {
        uint8_t* target = nullptr;
        if (r.ah() == 0x42) target = m.block(uint16_t(r.dsSi[6] | (r.dsSi[7] << 8)));
        if (r.ah() == 0x02) target = m.block(r.es);
        ASSERT_NE(target, nullptr);
        for (int i = 0; i < 126 * 512; ++i) target[i] = uint8_t(i * 7);
        if (r.ah() == 0x02) target[126 * 512 - 1] ^= 1;
        r.setAh(0);
        r.carry = false;
    };
    EXPECT_EQ(runToEnd([&] { runCopyPass(state); }), 10);
    EXPECT_NE(m.console.find("\r\n\a\a\aERROR (EBIOS chk): mismatch found at offset = 64512\r\n\a\a\aFatal termination!\r\n"),
              std::string::npos)
        << m.console;
    for (const BiosCall& call : m.calls) EXPECT_NE(call.in.ah(), 0x43);  // nothing written
}

// An extended transfer whose packet comes back with another count writes the
// warning below the progress line; fewer sectors than asked fail the block.
TEST(BlockTransfer, CountMismatchWarnsAndFewerSectorsIsAFailure) {
    struct Case {
        bool write;
        uint8_t moved;
        bool carry;
        bool ok;
        const char* console;
    } cases[] = {
        {false, 126, false, true, ""},
        {false, 100, false, false, "\r\nWARN! Need sectors = 126, read sectors = 100\r\n"},
        {true, 100, false, false, "\r\nWARN! Need sectors = 126, written sectors = 100\r\n"},
        {false, 127, false, true, "\r\nWARN! Need sectors = 126, read sectors = 127\r\n"},
        {false, 0, true, false, "\r\nWARN! Need sectors = 126, read sectors = 0\r\n"},
    };
    for (const Case& c : cases) {
        FakeMachine m;
        CopyState state;
        state.useEbios = true;
        PassPosition at;
        at.transferSectors = 126;
        m.bios = [&](pc::Registers& r) {
            r.dsSi[2] = c.moved;
            r.setAh(c.carry ? 0x10 : 0);
            r.carry = c.carry;
        };
        TransferBuffer buffer{0x2000, 0};
        TransferResult result = c.write ? writeBlock(state, at, 0x81, buffer) : readBlock(state, at, 0x80, buffer);
        EXPECT_EQ(result.ok, c.ok) << int(c.moved);
        EXPECT_EQ(m.console, c.console);
    }
}

// DOS writes out its buffers before the first sector is copied and again once
// the log is closed, so that none of its own sectors lands on a disk later.
TEST(Run, DosBuffersFlushedBeforeTheCopyAndAfterTheLog) {
    FakeMachine m;
    m.input = "\n0\nN\nY\n\nN\nrun.log\n\n";
    m.bios = [](pc::Registers& r) {
        r.carry = false;
        if (r.ah() == 0x08) {  // 2 cylinders, 1 head, 2 sectors, 2 drives
            r.cx = 0x0002;
            r.dx = 0x0002;
            r.setAh(0);
            return;
        }
        if (r.ah() == 0x02 || r.ah() == 0x03) {
            r.setAh(0);
            return;
        }
        r.setAh(0x01);
        r.carry = true;
    };
    EXPECT_EQ(runToEnd([] { runVantrel(); }), 0);
    std::vector<std::string> expected = {"flush after 2 BIOS calls", "close",
                                         "flush after " + std::to_string(m.calls.size()) + " BIOS calls"};
    EXPECT_EQ(m.dosEvents, expected);
    EXPECT_GT(m.calls.size(), 2u);
    EXPECT_NE(m.files["run.log"], "");
}
