// The BIOS disk wrappers, status texts and the sector transfer.
#include <gtest/gtest.h>

#include "disk/bios_disk.h"
#include "disk/sector_transfer.h"
#include "disk/status_text.h"
#include "fake_machine.h"
#include "run/copy_state.h"

TEST(DiskStatusText, KnownAndUnknownValues) {
    struct Case {
        uint8_t status;
        const char* text;
    } cases[] = {
        {0x00, "No errors"},       {0x01, "invalid command"},          {0x04, "sector not found"},
        {0x11, "ECC corrected data error"}, {0x80, "time out"},        {0xAA, "drive not ready"},
        {0xBB, "Undefined error"}, {0xCC, "status error"},             {0xFF, "sense operation failed"},
        {0x06, "unknown error"},   {0x0C, "unknown error"},            {0x12, "unknown error"},
        {0xFE, "unknown error"},
    };
    for (const Case& c : cases) EXPECT_STREQ(diskStatusText(c.status), c.text) << int(c.status);
}

TEST(BiosDisk, ChsRegisterPacking) {
    struct Case {
        uint16_t cylinder;
        uint8_t head, sector;
        uint8_t ch, cl, dh;
    } cases[] = {
        {1000, 5, 63, 0xE8, 0xFF, 0x05},
        {0, 0, 1, 0x00, 0x01, 0x00},
        {1024, 0, 1, 0x00, 0x01, 0x00},  // cylinder bits above 9 never reach the BIOS
        {0, 0, 64, 0x00, 0x00, 0x00},    // nor sector bits above 5
        {1023, 254, 17, 0xFF, 0xD1, 0xFE},
    };
    for (const Case& c : cases) {
        FakeMachine m;
        m.bios = [](pc::Registers& r) { r.setAh(0); r.carry = false; };
        ASSERT_TRUE(biosWriteChs(0x81, c.cylinder, c.head, c.sector, 126, TransferBuffer{0x3000, 0}));
        const pc::Registers& in = m.calls.at(0).in;
        EXPECT_EQ(in.ah(), 0x03);
        EXPECT_EQ(in.al(), 126);
        EXPECT_EQ(in.ch(), c.ch) << c.cylinder;
        EXPECT_EQ(in.cl(), c.cl) << c.cylinder;
        EXPECT_EQ(in.dh(), c.dh);
        EXPECT_EQ(in.dl(), 0x81);
        EXPECT_EQ(in.es, 0x3000);
        EXPECT_EQ(in.bx, 0);
    }
}

TEST(BiosDisk, StatusIsStoredAfterEveryCallAndCarryDecides) {
    FakeMachine m;
    int call = 0;
    m.bios = [&](pc::Registers& r) {
        // a failure, a success with a nonzero AH, a plain success
        const uint8_t ah[] = {0x10, 0x11, 0x00};
        const bool carry[] = {true, false, false};
        r.setAh(ah[call]);
        r.carry = carry[call];
        ++call;
    };
    EXPECT_FALSE(biosReadChs(0x80, 0, 0, 1, 1, TransferBuffer{0x2000, 0}));
    EXPECT_EQ(state.lastDiskStatus, 0x10);
    EXPECT_TRUE(biosReadChs(0x80, 0, 0, 1, 1, TransferBuffer{0x2000, 0}));
    EXPECT_EQ(state.lastDiskStatus, 0x11);
    DiskAddressPacket packet;
    buildPacket(packet, 1, TransferBuffer{0x2000, 0}, QuadSector());
    EXPECT_TRUE(biosReadExt(0x80, packet));
    EXPECT_EQ(state.lastDiskStatus, 0x00);
    EXPECT_EQ(m.calls.at(2).in.ah(), 0x42);
    EXPECT_EQ(m.calls.at(2).in.dsSi, packet.bytes);
}

TEST(SectorTransfer, PacketBytes) {
    FakeMachine m;
    m.bios = [](pc::Registers& r) { r.setAh(0); r.carry = false; };
    QuadSector lba;
    quadFromLong(lba, 1000);
    ASSERT_TRUE(writeSectors(0x81, 7, 7, 7, 126, TransferBuffer{0x2000, 0}, true, lba));
    const std::vector<uint8_t> expected = {0x10, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00, 0x20,
                                           0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(m.calls.at(0).packet, expected);
    EXPECT_EQ(m.calls.at(0).in.ah(), 0x43);
    EXPECT_EQ(m.calls.at(0).in.al(), 0x00);  // no verification by the BIOS
    EXPECT_EQ(lba.low32(), 1000u);           // the caller's position is not advanced
    EXPECT_EQ(m.console, "");
}

TEST(SectorTransfer, ChsModeIgnoresLba) {
    FakeMachine m;
    m.bios = [](pc::Registers& r) { r.setAh(0); r.carry = false; };
    QuadSector lba;
    quadFromLong(lba, 123456);
    ASSERT_TRUE(readSectors(0x80, 2, 3, 4, 5, TransferBuffer{0x2000, 0}, false, lba));
    const pc::Registers& in = m.calls.at(0).in;
    EXPECT_EQ(in.ah(), 0x02);
    EXPECT_EQ(in.ch(), 2);
    EXPECT_EQ(in.cl(), 4);
    EXPECT_EQ(in.dh(), 3);
    EXPECT_EQ(in.al(), 5);
}

TEST(SectorTransfer, CountMismatchWarnsAndFewerSectorsIsAFailure) {
    struct Case {
        bool write;
        uint8_t moved;
        bool carry;
        bool result;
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
        m.bios = [&](pc::Registers& r) {
            r.dsSi[2] = c.moved;
            r.setAh(c.carry ? 0x10 : 0);
            r.carry = c.carry;
        };
        QuadSector lba;
        TransferBuffer buffer{0x2000, 0};
        bool result = c.write ? writeSectors(0x81, 0, 0, 1, 126, buffer, true, lba)
                              : readSectors(0x80, 0, 0, 1, 126, buffer, true, lba);
        EXPECT_EQ(result, c.result) << int(c.moved);
        EXPECT_EQ(m.console, c.console);
    }
}
