// The BIOS disk wrappers, status texts and the sector transfer.
#include <gtest/gtest.h>

#include "disk/bios_disk.h"
#include "disk/sector_transfer.h"
#include "disk/status_text.h"
#include "fake_machine.h"

// The pairs cover every status with its own text that is checked here, and the neighbours 0x06,
// 0x0C, 0x12 and 0xFE, which must fall through to the generic text. 0xBB answers "Undefined
// error", a text of its own and not the generic "unknown error".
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
    // Streaming the status as int prints a number on failure; a uint8_t would come out as a
    // character.
    for (const Case& c : cases) EXPECT_STREQ(diskStatusText(c.status), c.text) << int(c.status);
    Text line("status ");
    // The number is decimal and is appended to what the line already holds: 0x80 gives 128 after
    // "status ". The second line starts empty, so only "6 (unknown error)" comes back.
    EXPECT_EQ(appendDiskStatus(line, 0x80), "status 128 (time out)");
    Text unknown;
    EXPECT_EQ(appendDiskStatus(unknown, 0x06), "6 (unknown error)");
}

// CH carries the low eight cylinder bits, while CL holds the sector in bits 0-5 and cylinder bits
// 8-9 in bits 6-7. Cylinder 1000 is 3E8h, so CH is E8h and CL is (3 << 6) | 63 = FFh. For 1023 and
// sector 17, CL is C0h | 11h = D1h.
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
        // Constructing a FakeMachine resets the runtime and installs it as the machine, so it has
        // to come before the wrapper call. A fresh one for each case also makes calls.at(0) the
        // request of that case.
        FakeMachine m;
        m.bios = [](pc::Registers& r) { r.setAh(0); r.carry = false; };
        ASSERT_TRUE(biosWriteChs(0x81, c.cylinder, c.head, c.sector, 126, TransferBuffer{0x3000, 0}).ok);
        // The fake records the registers before its handler runs, so AH is still the function
        // number here, not the 0 the handler answers with.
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

TEST(BiosDisk, TransfersReturnAhAndTheCarryDecides) {
    FakeMachine m;
    int call = 0;
    // The answers are consumed in call order, one per BIOS request, and the arrays hold three. The
    // test must therefore make exactly three requests; another one needs another entry in both
    // arrays.
    m.bios = [&](pc::Registers& r) {
        // a failure, a success with a nonzero AH, a plain success
        const uint8_t ah[] = {0x10, 0x11, 0x00};
        const bool carry[] = {true, false, false};
        r.setAh(ah[call]);
        r.carry = carry[call];
        ++call;
    };
    DiskResult failed = biosReadChs(0x80, 0, 0, 1, 1, TransferBuffer{0x2000, 0});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.status, 0x10);
    // AH 11h with the carry clear is a corrected read: the data arrived, so ok is true, yet the
    // status is kept for the caller instead of being flattened to 0.
    DiskResult odd = biosReadChs(0x80, 0, 0, 1, 1, TransferBuffer{0x2000, 0});
    EXPECT_TRUE(odd.ok);
    EXPECT_EQ(odd.status, 0x11);
    DiskAddressPacket packet;
    buildPacket(packet, 1, TransferBuffer{0x2000, 0}, QuadSector());
    DiskResult plain = biosReadExt(0x80, packet);
    EXPECT_TRUE(plain.ok);
    EXPECT_EQ(plain.status, 0x00);
    EXPECT_EQ(m.calls.at(2).in.ah(), 0x42);
    // Comparing pointers shows that DS:SI is the caller's own packet and not a copy, so whatever
    // the BIOS writes back into it can be read by the caller afterwards.
    EXPECT_EQ(m.calls.at(2).in.dsSi, packet.bytes);
}

// Function 41h: present only with carry clear and AA55h in BX.
TEST(BiosDisk, ExtensionsCheck) {
    // One case is good and the others each break it: the right signature with the carry set, 55AAh
    // coming back unswapped just as it was sent, and 0 in BX.
    struct Case {
        bool carry;
        uint16_t bx;
        bool present;
    } cases[] = {{false, 0xAA55, true}, {true, 0xAA55, false}, {false, 0x55AA, false}, {false, 0x0000, false}};
    for (const Case& c : cases) {
        FakeMachine m;
        // The version and bitmap registers are filled in every case, even the refused ones. The
        // zeros expected below for an absent extension thus prove that the wrapper drops them. DX
        // is 2181h, so DH supplies extension version 21h; AH supplies the major version and CX the
        // bitmap 5.
        m.bios = [&](pc::Registers& r) {
            r.bx = c.bx;
            r.cx = 0x0005;
            r.dx = 0x2181;
            r.setAh(0x21);
            r.carry = c.carry;
        };
        EbiosPresence found = biosCheckExtensions(0x82);
        const pc::Registers& in = m.calls.at(0).in;
        EXPECT_EQ(in.ah(), 0x41);
        EXPECT_EQ(in.bx, 0x55AA);
        EXPECT_EQ(in.dl(), 0x82);
        EXPECT_EQ(found.present, c.present) << c.bx << c.carry;
        EXPECT_EQ(found.majorVersion, c.present ? 0x21 : 0);
        EXPECT_EQ(found.extVersion, c.present ? 0x21 : 0);
        EXPECT_EQ(found.apiBitmap, c.present ? 5 : 0);
    }
}

// Function 48h: the status is AH only with the carry set.
TEST(BiosDisk, EddParametersStatusOnlyWithCarry) {
    // AH 01h counts only when the carry is set: the second case reports 0 and the third 1. A set
    // carry with AH 0 also gives status 0, because AH is passed on as it is.
    struct Case {
        bool carry;
        uint8_t ah;
        DiskStatus status;
    } cases[] = {{false, 0x00, 0}, {false, 0x01, 0}, {true, 0x01, 0x01}, {true, 0x00, 0}};
    for (const Case& c : cases) {
        FakeMachine m;
        uint16_t offered = 0;
        bool zeroed = true;
        m.bios = [&](pc::Registers& r) {
            // The size word is little-endian and must be read before the handler stores its own
            // size over it. The wrapper offers 44, that is 2Ch in the first byte and 0 in the
            // second.
            offered = uint16_t(r.dsSi[0] | (r.dsSi[1] << 8));
            for (int i = 2; i < EddParameters::room; ++i) zeroed &= r.dsSi[i] == 0;
            // Only the low byte is replaced. The high byte is still 0 from the offered 44, so
            // bufferSize() reads 30.
            r.dsSi[0] = 30;
            r.setAh(c.ah);
            r.carry = c.carry;
        };
        EddParameters edd;
        // Filling the block with EEh first means that any zeros the handler sees were put there by
        // the wrapper, not left over from construction.
        for (uint8_t& b : edd.bytes) b = 0xEE;
        EXPECT_EQ(biosGetEddParameters(0x80, edd), c.status);
        EXPECT_EQ(m.calls.at(0).in.ah(), 0x48);
        EXPECT_EQ(m.calls.at(0).in.dl(), 0x80);
        EXPECT_EQ(m.calls.at(0).in.dsSi, edd.bytes);
        EXPECT_EQ(offered, 44);
        EXPECT_TRUE(zeroed);
        EXPECT_EQ(edd.bufferSize(), 30);
    }
}

// A BIOS that writes a whole 74-byte EDD 3.0 table although asked for 44 stays
// inside the block.
TEST(BiosDisk, EddParametersHaveRoomForAWholeTable) {
    FakeMachine m;
    m.bios = [](pc::Registers& r) {
        for (int i = 0; i < 74; ++i) r.dsSi[i] = 0xEE;
        // The size word is rewritten after the fill, as the loop has also put EEh in both of its
        // bytes.
        r.dsSi[0] = 74;
        r.dsSi[1] = 0;
        r.setAh(0);
        r.carry = false;
    };
    // The guard bytes follow the block in the same struct, so a table running past the end of the
    // block would change their 5Ah pattern.
    struct {
        EddParameters edd;
        uint8_t after[16];
    } guarded;
    for (uint8_t& b : guarded.after) b = 0x5A;
    EXPECT_EQ(biosGetEddParameters(0x80, guarded.edd), 0);
    EXPECT_EQ(guarded.edd.bufferSize(), 74);
    for (uint8_t b : guarded.after) EXPECT_EQ(b, 0x5A);
}

// Function 08h: AH is the status on every return; the carry says whether the
// registers hold parameters.
TEST(BiosDisk, DriveParametersStatusAlwaysAndValuesWithoutCarry) {
    struct Case {
        bool carry;
        uint8_t ah;
        bool answered;
    } cases[] = {{false, 0x00, true}, {false, 0x07, true}, {true, 0x07, false}, {true, 0x00, false}};
    for (const Case& c : cases) {
        FakeMachine m;
        // CL BFh splits into 10b and 111111b: 63 sectors and cylinder bits 8-9 equal to 2, which
        // with CH FDh makes 2FDh, or 765. The registers are loaded with the carry set too, so the
        // zeros expected then show that the wrapper ignores them.
        m.bios = [&](pc::Registers& r) {
            r.setCh(0xFD);
            r.setCl(0xBF);  // highest cylinder 2FDh, 63 sectors
            r.setDh(15);
            r.setDl(3);
            r.setAh(c.ah);
            r.carry = c.carry;
        };
        DriveParameters answer = biosGetDriveParameters(0x81);
        const pc::Registers& in = m.calls.at(0).in;
        EXPECT_EQ(in.ah(), 0x08);
        EXPECT_EQ(in.dl(), 0x81);
        EXPECT_EQ(in.cx, 0);
        EXPECT_EQ(answer.status, c.ah);
        EXPECT_EQ(answer.answered, c.answered);
        EXPECT_EQ(answer.driveCount, c.answered ? 3 : 0);
        EXPECT_EQ(answer.highestHead, c.answered ? 15 : 0);
        EXPECT_EQ(answer.sectorsPerTrack, c.answered ? 63 : 0);
        EXPECT_EQ(answer.highestCylinder, c.answered ? 0x2FD : 0);
    }
}

// The packet is little-endian: size 10h, count 7Eh (126), offset 0, segment 2000h as 00 20, then
// 1000 as E8 03 in an eight-byte sector number. The cylinder, head and sector 7 appear nowhere,
// because EBIOS mode uses only the sector number.
TEST(SectorTransfer, PacketBytes) {
    FakeMachine m;
    m.bios = [](pc::Registers& r) { r.setAh(0); r.carry = false; };
    QuadSector lba;
    quadFromLong(lba, 1000);
    ASSERT_TRUE(writeSectors(0x81, 7, 7, 7, 126, TransferBuffer{0x2000, 0}, true, lba).ok);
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
    // No packet carries a count back in CHS mode, so a success reports the five sectors asked for
    // as moved.
    TransferResult result = readSectors(0x80, 2, 3, 4, 5, TransferBuffer{0x2000, 0}, false, lba);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.sectorsMoved, 5);
    const pc::Registers& in = m.calls.at(0).in;
    EXPECT_EQ(in.ah(), 0x02);
    EXPECT_EQ(in.ch(), 2);
    EXPECT_EQ(in.cl(), 4);
    EXPECT_EQ(in.dh(), 3);
    EXPECT_EQ(in.al(), 5);
}

// The count the BIOS wrote back comes with the result; fewer is a failure.
TEST(SectorTransfer, CountMovedAndFewerSectorsIsAFailure) {
    // With 126 sectors requested, 100 moved fails even though the carry is clear and the status is
    // 0, so callers have to test ok and not the status. A count of 127 passes, since only fewer is
    // a failure, and a set carry fails even with the full count.
    struct Case {
        bool write;
        uint8_t moved;
        bool carry;
        bool ok;
    } cases[] = {
        {false, 126, false, true}, {false, 100, false, false}, {true, 100, false, false},
        {false, 127, false, true}, {false, 0, true, false},    {true, 126, true, false},
    };
    for (const Case& c : cases) {
        FakeMachine m;
        m.bios = [&](pc::Registers& r) {
            // Byte 2 is the low byte of the packet's count word; the high byte stays 0 from the
            // request for 126.
            r.dsSi[2] = c.moved;
            r.setAh(c.carry ? 0x10 : 0);
            r.carry = c.carry;
        };
        QuadSector lba;
        TransferBuffer buffer{0x2000, 0};
        TransferResult result = c.write ? writeSectors(0x81, 0, 0, 1, 126, buffer, true, lba)
                                        : readSectors(0x80, 0, 0, 1, 126, buffer, true, lba);
        EXPECT_EQ(result.ok, c.ok) << int(c.moved);
        EXPECT_EQ(result.status, c.carry ? 0x10 : 0);
        EXPECT_EQ(result.sectorsMoved, c.moved);
        EXPECT_EQ(m.console, "");  // the disk layer never speaks
    }
}
