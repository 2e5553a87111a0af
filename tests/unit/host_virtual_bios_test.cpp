// The stand-in BIOS's edge rules, as one table of register inputs and results run
// against small image files, and the geometry it gives disks of every size.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/geometry.h"

namespace {

using hosttest::sectorTag;

// Runs BIOS disk calls against a newly set up host machine, one table row per test, then checks
// registers, packet, buffer and disk images. The builders call, chs, ext and edd start a Row,
// chained setters add options and expectations, and rows() feeds the list to the parameterised
// test. The runner makes the images, fills a 64 KiB block with known words, issues one int13 call
// and hands the transfer to checkData. Distinct word values for disk sectors, write data and
// filler show where data came from and where it stopped. A separate test checks standardGeometry
// alone.
const int64_t unchecked = -1;
// Words of the transfer block's sectors before a request; never a sector tag.
const uint32_t untouched = 0xEEEEEEEE;
// Sector i of the block holds this before a write.
uint32_t writeTag(uint64_t i) { return 0xB0000000u + uint32_t(i); }

// One BIOS call and what must come of it.
struct Row {
    // Also becomes the test's name, with characters other than letters and digits turned into
    // underscores, so two rows must still differ after that.
    std::string what;
    std::vector<std::string> options;
    uint64_t sectors = 4096;  // size of each image; above 64 Ki sectors a sparse one
    int disks = 1;
    pc::Registers in;
    // Packet functions: the packet (or for 48h the offered size); segment 0
    // means the granted block.
    bool usesPacket = false;
    uint8_t packetSize = 16;
    uint8_t packetCount = 0;
    uint64_t packetLba = 0;
    uint16_t packetSegment = 0;
    // Goes into the first two bytes of the result buffer, low byte first, when AH is 48h; other
    // functions ignore it.
    uint16_t eddOffered = 0;
    uint16_t es = 0;  // 0: the granted block

    uint8_t ah = 0;
    bool carry = false;
    int64_t bx = unchecked, cx = unchecked, dx = unchecked;
    // Compared with packet[2] alone, the low byte of the count.
    int64_t countAfter = unchecked;  // the packet's count on return
    char data = '-';                 // 'r' read, 'w' write: check lba..lba+moved-1
    uint64_t lba = 0;
    // Zero is a real expectation once data is set: checkData then wants the first sector left as
    // it was.
    uint32_t moved = 0;
    int64_t invertedFirst = unchecked, invertedLast = unchecked;
    int64_t eddSize = unchecked;     // the size word 48h leaves
    std::vector<std::pair<int, uint64_t>> eddFields;  // offset, expected value (width by offset)

    Row& with(std::vector<std::string> o) { options = std::move(o); return *this; }
    Row& disk(uint64_t n) { sectors = n; return *this; }
    Row& drives(int n) { disks = n; return *this; }
    Row& onDrive(uint8_t dl) { in.setDl(dl); return *this; }
    // Reads usesPacket, which ext sets before a setter can run. On a packet row the offset is
    // dropped and the packet's own offset stays 0. On a register row segment 0 keeps the granted
    // block, so just BX moves the buffer.
    Row& buffer(uint16_t segment, uint16_t offset) {
        if (usesPacket) packetSegment = segment;
        else es = segment, in.bx = offset;
        return *this;
    }
    Row& packet(uint8_t size) { packetSize = size; return *this; }
    Row& gives(uint8_t status, bool carrySet) { ah = status; carry = carrySet; return *this; }
    // Carry marks the failure, not the status: the edd fault row with status 0 still expects carry
    // set.
    Row& fails(uint8_t status) { return gives(status, true); }
    Row& regs(int64_t b, int64_t c, int64_t d) { bx = b; cx = c; dx = d; return *this; }
    Row& count(int64_t c) { countAfter = c; return *this; }
    Row& reads(uint64_t first, uint32_t n) { data = 'r'; lba = first; moved = n; return *this; }
    Row& writes(uint64_t first, uint32_t n) { data = 'w'; lba = first; moved = n; return *this; }
    // Both ends are LBAs and inclusive, so inverted(10, 11) after reads(8, 6) flips buffer sectors
    // 2 and 3.
    Row& inverted(int64_t first, int64_t last) { invertedFirst = first; invertedLast = last; return *this; }
    Row& edd(int64_t size, std::vector<std::pair<int, uint64_t>> fields = {}) {
        eddSize = size;
        eddFields = std::move(fields);
        return *this;
    }
};

// Selects the first disk, 80h; onDrive replaces that afterwards. BX doubles as the 55AAh signature
// for 41h and as the buffer offset for 02h and 03h.
Row call(std::string what, uint16_t ax, uint16_t bx = 0) {
    Row r;
    r.what = std::move(what);
    r.in.ax = ax;
    r.in.bx = bx;
    r.in.setDl(0x80);
    return r;
}

// Packs the address as the BIOS takes it: the low eight cylinder bits in CH, bits 8-9 in the top
// of CL, the sector in the low six bits of CL. Cylinder 256 gives CH 0 and (256 >> 2) & C0h = 40h,
// so with sector 1 CL is 41h. The count travels in AL.
Row chs(std::string what, uint8_t function, uint16_t cylinder, uint8_t head, uint8_t sector, uint8_t count) {
    Row r = call(std::move(what), uint16_t((function << 8) | count));
    r.in.setCh(uint8_t(cylinder));
    r.in.setCl(uint8_t(((cylinder >> 2) & 0xC0) | (sector & 0x3F)));
    r.in.setDh(head);
    return r;
}

// The count and LBA go into the packet and AL stays 0, so checkData has to take the requested
// count from packetCount on these rows.
Row ext(std::string what, uint8_t function, uint8_t count, uint64_t lba) {
    Row r = call(std::move(what), uint16_t(function << 8));
    r.usesPacket = true;
    r.packetCount = count;
    r.packetLba = lba;
    return r;
}

// Leaves usesPacket false: the buffer is for output, so apart from the offered size it keeps its
// CCh filler and shows how far 48h wrote.
Row edd(std::string what, uint16_t offered) {
    Row r = call(std::move(what), 0x4800);
    r.eddOffered = offered;
    return r;
}

// Sectors count from 1, hence the final - 1. With 16 heads and 63 sectors, 2/5/60 is (2 * 16 + 5)
// * 63 + 59 = 2390; eight sectors from there take the last four of that track and four of the
// next.
uint64_t lbaOf(uint64_t c, uint64_t h, uint64_t s, uint64_t heads = 16, uint64_t perTrack = 63) {
    return (c * heads + h) * perTrack + s - 1;
}

// Its image is sparse and holds no tags, so rows on this disk check the count or the 48h fields
// and not the data.
const uint64_t bigDisk = (uint64_t(1) << 32) + 8;  // 2 TiB and a little: a 64-bit total

// The default 4096 sectors make 4 whole cylinders of 16 * 63 = 1008, with 64 sectors left over.
// Cylinder 4 therefore fails with 01h as outside the geometry, while a --geometry of 1024
// cylinders lets cylinder 5, LBA 5040, through to fail with 04h as past the disk. The 08h rows
// expect a highest cylinder two below the count: 4 cylinders give CX 023Fh, which is cylinder 2
// and 63 sectors. DH holds the highest head and DL the number of disks.
std::vector<Row> rows() {
    return {
        // 02h/03h: addressing and the requests refused at the door.
        chs("02h reads the first sectors", 0x02, 0, 0, 1, 3).reads(0, 3),
        chs("02h maps c/h/s and spans tracks", 0x02, 2, 5, 60, 8).reads(lbaOf(2, 5, 60), 8),
        chs("02h takes cylinder bits 8-9 from CL", 0x02, 256, 0, 1, 1).with({"--geometry=0:1024/1/4"}).reads(1024, 1),
        chs("02h uses the --geometry heads and sectors", 0x02, 1, 2, 3, 2)
            .with({"--geometry=0:10/4/8"}).reads(lbaOf(1, 2, 3, 4, 8), 2),
        chs("02h last sector of the last whole cylinder", 0x02, 3, 15, 63, 1).reads(lbaOf(3, 15, 63), 1),
        chs("02h count 0", 0x02, 0, 0, 1, 0).fails(0x01).reads(0, 0),
        chs("02h count 128", 0x02, 0, 0, 1, 128).fails(0x01).reads(0, 0),
        chs("02h count 127", 0x02, 0, 0, 1, 127).reads(0, 127),
        chs("02h sector 0", 0x02, 0, 0, 0, 1).fails(0x01).reads(0, 0),
        chs("02h sector above sectors per track", 0x02, 0, 0, 9, 1).with({"--geometry=0:4/16/8"}).fails(0x01),
        chs("02h head at the head count", 0x02, 0, 16, 1, 1).fails(0x01).reads(0, 0),
        chs("02h cylinder at the cylinder count", 0x02, 4, 0, 1, 1).fails(0x01),
        chs("02h past the end of the disk", 0x02, 5, 0, 1, 1).with({"--geometry=0:1024/16/63"}).fails(0x04),
        chs("02h running past the end", 0x02, 3, 15, 63, 127).with({"--geometry=0:1024/16/63"})
            .fails(0x04).reads(lbaOf(3, 15, 63), 0),
        chs("02h on 0 heads, 0 sectors", 0x02, 0, 0, 1, 1).with({"--geometry=0:4/0/0"}).fails(0x01),
        chs("02h buffer outside any block", 0x02, 0, 0, 1, 1).buffer(0x1000, 0).fails(0x01),
        chs("02h buffer running past its block", 0x02, 0, 0, 1, 2).buffer(0, 0xFE00).fails(0x01),
        chs("02h buffer at an offset inside its block", 0x02, 0, 0, 1, 2).buffer(0, 0xFC00).reads(0, 2),
        chs("02h drive not there", 0x02, 0, 0, 1, 1).onDrive(0x81).fails(0x01).reads(0, 0),
        chs("02h drive below 80h", 0x02, 0, 0, 1, 1).onDrive(0x00).fails(0x01),
        chs("03h writes c/h/s", 0x03, 1, 0, 1, 2).writes(lbaOf(1, 0, 1), 2),
        chs("03h sector 0", 0x03, 1, 0, 0, 2).fails(0x01).writes(lbaOf(1, 0, 1), 0),
        chs("03h on the second drive", 0x03, 0, 1, 1, 1).drives(2).onDrive(0x81).writes(63, 1),

        // 08h: the geometry in register form and the heads rule.
        call("08h 4096 sectors: 4 cylinders, 16 heads", 0x0800).regs(unchecked, 0x023F, 0x0F01),
        call("08h 1024 x 16 heads: highest cylinder 1022", 0x0800).disk(1024 * 16 * 63)
            .regs(unchecked, 0xFEFF, 0x0F01),
        call("08h one cylinder more: 32 heads", 0x0800).disk(1024 * 16 * 63 + 16 * 63)
            .regs(unchecked, 0xFE7F, 0x1F01),
        call("08h beyond 128 heads: 255 heads, 1024 cylinders", 0x0800).disk(2049 * 128 * 63)
            .regs(unchecked, 0xFEFF, 0xFE01),
        call("08h below one cylinder: cylinder 0", 0x0800).disk(1000).regs(unchecked, 0x003F, 0x0F01),
        call("08h counts the disks", 0x0800).drives(3).onDrive(0x82).regs(unchecked, 0x023F, 0x0F03),
        call("08h --geometry 1/256/63", 0x0800).with({"--geometry=0:1/256/63"}).regs(unchecked, 0x003F, 0xFF01),
        call("08h --geometry 10/0/0", 0x0800).with({"--geometry=0:10/0/0"}).regs(unchecked, 0x0800, 0xFF01),
        call("08h --geometry 1024/255/63", 0x0800).with({"--geometry=0:1024/255/63"}).regs(unchecked, 0xFEFF, 0xFE01),
        call("08h params fault", 0x0800).with({"--fault=0:params:0x20"}).fails(0x20),
        call("08h params fault on another drive", 0x0800).drives(2).with({"--fault=1:params:7"})
            .regs(unchecked, 0x023F, 0x0F02),
        call("08h drive not there", 0x0800).onDrive(0x81).fails(0x01),

        // 41h: the extensions as the options make them.
        call("41h default", 0x4100, 0x55AA).gives(0x21, false).regs(0xAA55, 0x0001, 0x0080),
        call("41h --ebios=30/0007", 0x4100, 0x55AA).with({"--ebios=30/0007"}).gives(0x30, false)
            .regs(0xAA55, 0x0007, 0x0080),
        call("41h without 55AAh", 0x4100, 0x1234).fails(0x01).regs(0x1234, unchecked, unchecked),
        call("41h --no-ebios", 0x4100, 0x55AA).with({"--no-ebios"}).fails(0x01).regs(0x55AA, unchecked, unchecked),
        ext("42h --no-ebios", 0x42, 1, 0).with({"--no-ebios"}).fails(0x01).reads(0, 0),
        edd("48h --no-ebios", 44).with({"--no-ebios"}).fails(0x01).edd(44),

        // 48h: sizes by version and offer, and the fields.
        edd("48h version 21h fills 26 bytes", 44).edd(26, {{2, 0}, {4, 4}, {8, 16}, {12, 63}, {16, 4096}, {24, 512}}),
        edd("48h version 30h fills 30 bytes", 44).with({"--ebios=30/0007"}).edd(30, {{26, 0xFFFFFFFF}}),
        edd("48h version 30h offered 29", 29).with({"--ebios=30/0007"}).edd(26),
        edd("48h version 01h asked for 1Eh", 44).with({"--ebios=01/0001/1E"}).edd(30, {{26, 0xFFFFFFFF}}),
        edd("48h asked for 1Eh, offered 29", 29).with({"--ebios=01/0001/1E"}).edd(26),
        edd("48h version 30h asked for 1Ah", 44).with({"--ebios=30/0007/1A"}).edd(26),
        edd("48h --edd-geometry", 44).with({"--edd-geometry=0:2/4"}).edd(26, {{4, 512}, {8, 2}, {12, 4}, {16, 4096}}),
        edd("48h offered exactly 26", 26).edd(26),
        edd("48h offered 25", 25).fails(0x01).edd(25),
        edd("48h cylinders stop at 16383", 44).disk(bigDisk).edd(26, {{4, 16383}, {16, bigDisk}}),
        edd("48h --sector-size", 44).with({"--sector-size=0:4096"}).edd(26, {{24, 4096}}),
        edd("48h edd fault", 44).with({"--fault=0:edd:0x31"}).fails(0x31).edd(44),
        edd("48h edd fault with status 0", 44).with({"--fault=0:edd:0"}).fails(0x00).edd(44),

        // 42h..47h: the packet.
        ext("42h reads", 0x42, 5, 100).reads(100, 5).count(5),
        ext("42h reads the last sector", 0x42, 1, 4095).reads(4095, 1).count(1),
        ext("42h packet size 15", 0x42, 5, 100).packet(15).fails(0x01).count(5).reads(100, 0),
        ext("42h count 0", 0x42, 0, 100).fails(0x01).count(0),
        ext("42h count 128", 0x42, 128, 100).fails(0x01).count(0).reads(100, 0),
        ext("42h past the end", 0x42, 3, 4094).fails(0x04).count(0).reads(4094, 0),
        ext("42h LBA far past the end", 0x42, 1, uint64_t(1) << 63).fails(0x04).count(0),
        ext("42h buffer outside any block", 0x42, 1, 0).buffer(0x1000, 0).fails(0x01).count(0),
        ext("42h reads past 2 TiB", 0x42, 2, bigDisk - 2).disk(bigDisk).count(2),
        ext("43h writes", 0x43, 3, 200).writes(200, 3).count(3),
        ext("43h past the end", 0x43, 2, 4095).fails(0x04).count(0).writes(4095, 0),
        ext("44h verifies", 0x44, 9, 4087).count(9),
        ext("44h past the end", 0x44, 9, 4088).fails(0x04).count(0),
        ext("44h count 0", 0x44, 0, 1).fails(0x01).count(0),
        ext("47h seeks to the last sector", 0x47, 0, 4095),
        ext("47h past the end", 0x47, 0, 4096).fails(0x04),
        call("00h reset is not served", 0x0000).fails(0x01),
        call("45h is not served", 0x4500).fails(0x01),

        // Injected faults.
        ext("read fault fails 42h", 0x42, 10, 5).with({"--fault=0:read:10-20:0x10"}).fails(0x10).count(0).reads(5, 0),
        chs("read fault fails 02h", 0x02, 0, 0, 20, 4).with({"--fault=0:read:10-20:16"}).fails(0x10).reads(19, 0),
        ext("read fault outside the range", 0x42, 5, 21).with({"--fault=0:read:10-20:16"}).reads(21, 5).count(5),
        ext("read fault leaves writes", 0x43, 5, 10).with({"--fault=0:read:10:16"}).writes(10, 5).count(5),
        chs("stdread fault fails 02h", 0x02, 0, 0, 11, 1).with({"--fault=0:stdread:10:0x40"}).fails(0x40).reads(10, 0),
        ext("stdread fault leaves 42h", 0x42, 1, 10).with({"--fault=0:stdread:10:0x40"}).reads(10, 1).count(1),
        ext("write fault fails 43h", 0x43, 4, 5).with({"--fault=0:write:7:204"}).fails(0xCC).count(0).writes(5, 0),
        chs("write fault fails 03h", 0x03, 0, 0, 8, 1).with({"--fault=0:write:7:204"}).fails(0xCC).writes(7, 0),
        ext("write fault on another drive", 0x43, 4, 5).with({"--fault=1:write:7:204"}).drives(2).writes(5, 4),
        ext("short read stops before FIRST", 0x42, 10, 5).with({"--fault=0:read:10-20:short"}).reads(5, 5).count(5),
        ext("short read from FIRST moves nothing", 0x42, 3, 12).with({"--fault=0:read:10-20:short"})
            .reads(12, 0).count(0),
        chs("short read leaves 02h", 0x02, 0, 0, 6, 10).with({"--fault=0:read:10-20:short"}).reads(5, 10),
        ext("short write stops before FIRST", 0x43, 10, 5).with({"--fault=0:write:10:short"}).writes(5, 5).count(5),
        ext("corrupt read inverts FIRST..LAST", 0x42, 6, 8).with({"--fault=0:read:10-11:corrupt"})
            .reads(8, 6).inverted(10, 11).count(6),
        chs("corrupt stdread inverts 02h", 0x02, 0, 0, 9, 6).with({"--fault=0:stdread:10-11:corrupt"})
            .reads(8, 6).inverted(10, 11),
        ext("corrupt stdread leaves 42h", 0x42, 6, 8).with({"--fault=0:stdread:10-11:corrupt"}).reads(8, 6),
        ext("corrupt write stores inverted", 0x43, 6, 8).with({"--fault=0:write:10-11:corrupt"})
            .writes(8, 6).inverted(10, 11).count(6),
        ext("overlapping corrupt faults invert once", 0x42, 6, 8)
            .with({"--fault=0:read:9-11:corrupt", "--fault=0:read:10-12:corrupt"}).reads(8, 6).inverted(9, 12),
        ext("a failing fault wins over short", 0x42, 10, 5)
            .with({"--fault=0:read:8:short", "--fault=0:read:12:0x80"}).fails(0x80).count(0),
    };
}

// Reads a little-endian field whose width follows from its offset: two bytes at 0, 2 and 24, eight
// at 16, four elsewhere. The eight bytes at 16 are needed for bigDisk, whose total does not fit in
// 32 bits. A new field of another width must be added here first.
uint64_t fieldValue(const uint8_t* p, int offset) {
    int width = offset == 0 || offset == 2 || offset == 24 ? 2 : offset == 16 ? 8 : 4;
    uint64_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | p[offset + i];
    return v;
}

// Rows without inverted() keep both bounds at -1 and match no sector.
bool invertedAt(const Row& r, uint64_t lba) {
    return r.invertedFirst != unchecked && int64_t(lba) >= r.invertedFirst && int64_t(lba) <= r.invertedLast;
}

// at: where the transfer's buffer begins; room: the sectors from there to the block's end.
void checkData(const Row& r, const std::vector<std::string>& images, const uint8_t* at, uint32_t room) {
    // Taken from the row's own input and not from the registers after the call, which hold results
    // by then.
    uint32_t asked = r.usesPacket ? r.packetCount : r.in.al();
    // A DL below 80h or beyond the attached disks falls back to the first image, which keeps the
    // index in range on rows that name a missing drive.
    const std::string& image = images[r.in.dl() >= 0x80 && r.in.dl() - 0x80 < int(images.size()) ? r.in.dl() - 0x80 : 0];
    for (uint32_t i = 0; i < r.moved; ++i) {
        uint64_t lba = r.lba + i;
        // Read data is recognised by its place on the disk, write data by its place in the buffer.
        // A write of 3 sectors to LBA 200 must leave writeTag(0) to writeTag(2) in sectors 200 to
        // 202.
        uint32_t sent = r.data == 'r' ? sectorTag(lba) : writeTag(i);
        // A corrupt fault flips all bits of a word, so sector 10 with tag 1000000Ah is expected as
        // EFFFFFF5h.
        uint32_t expected = invertedAt(r, lba) ? ~sent : sent;
        if (r.data == 'r') EXPECT_EQ(hosttest::sectorValue(at + i * 512), expected) << "buffer sector " << i;
        else EXPECT_EQ(hosttest::imageSector(image, lba), expected) << "image sector " << lba;
    }
    // True when the request stopped early and the next sector still lies on the disk. The short
    // write of 10 sectors at LBA 5 moves 5, so sector 10 must still carry its tag. At the disk's
    // end there is no such sector to look at.
    bool restLeft = r.moved < asked && r.lba + r.moved < r.sectors;
    // The sector right behind the moved data must still hold filler, after full transfers as well
    // as cut ones. The room test matters at offset FC00h, where two sectors fill the block and a
    // third would lie outside it.
    if (r.data == 'r' && r.moved < room)
        EXPECT_EQ(hosttest::sectorValue(at + r.moved * 512), untouched) << "moved more than " << r.moved;
    if (r.data == 'w' && restLeft)
        EXPECT_EQ(hosttest::imageSector(image, r.lba + r.moved), sectorTag(r.lba + r.moved)) << "wrote past " << r.moved;
    // A corrupt write stores inverted words on the disk, and this catches an inversion made in the
    // caller's memory instead of a copy. The loop stops at room because a request may be longer
    // than the block.
    if (r.data == 'w')
        for (uint32_t i = 0; i < asked && i < room; ++i)
            EXPECT_EQ(hosttest::sectorValue(at + i * 512), writeTag(i)) << "the program's buffer changed";
}

// GoogleTest finds this by argument lookup, so it must stay in Row's namespace; without it a
// failure would print the row's raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.what; }

class HostBiosTable : public testing::TestWithParam<Row> {};

TEST_P(HostBiosTable, AnswersAsTheRowSays) {
    const Row& r = GetParam();
    hosttest::TempFolder folder;
    // Options come first and image paths follow in drive order, so images[0] is drive 80h and
    // images[1] is 81h.
    std::vector<std::string> args = r.options, images;
    for (int d = 0; d < r.disks; ++d) {
        images.push_back(folder.file("disk" + std::to_string(d) + ".img"));
        // Tagging builds the whole image in memory, at most 65536 * 512 bytes = 32 MiB here.
        // Larger disks become sparse files of zeros, on which reads() and writes() expectations
        // would not match.
        hosttest::makeImage(images.back(), r.sectors, r.sectors <= (1u << 16));
        args.push_back(images.back());
    }
    hosttest::SetUp s = hosttest::setUp(args);
    // Has to stop the test on failure, since the machine is dereferenced next.
    ASSERT_EQ(s.status, -1) << s.err;
    host::HostMachine& m = *s.machine;

    uint16_t segment = 0;
    // The size is in paragraphs of 16 bytes: 1000h of them make the 64 KiB that the room
    // calculation below counts on.
    ASSERT_TRUE(m.dosAllocate(0x1000, segment));
    uint8_t* block = m.blockMemory(segment);
    // BX counts as an offset just for register calls into the granted block. On the 41h rows it is
    // the signature, and merely shifts where the filler starts.
    uint16_t offset = r.usesPacket || r.es ? 0 : r.in.bx;
    uint8_t* at = block + offset;
    // Whole sectors only: offset 0 gives 128, FE00h gives 1. This is why a two-sector read at
    // FE00h must be refused.
    uint32_t room = (0x10000u - offset) / 512;
    for (uint32_t i = 0; i < room; ++i) hosttest::fillSector(at + i * 512, r.data == 'w' ? writeTag(i) : untouched);

    // A copy, because checkData still needs the original DL and AL after the call.
    pc::Registers regs = r.in;
    regs.es = r.es ? r.es : segment;
    uint8_t packet[64];
    // CCh serves as a guard value behind whatever the call may fill in; the 48h check below looks
    // for it.
    memset(packet, 0xCC, sizeof packet);
    if (r.usesPacket) {
        // Clears the reserved bytes and the buffer offset at 4-5, so a packet transfer starts at
        // the beginning of its segment.
        memset(packet, 0, 16);
        packet[0] = r.packetSize;
        packet[2] = r.packetCount;
        uint16_t bufferSegment = r.packetSegment ? r.packetSegment : segment;
        packet[6] = uint8_t(bufferSegment);
        packet[7] = uint8_t(bufferSegment >> 8);
        for (int i = 0; i < 8; ++i) packet[8 + i] = uint8_t(r.packetLba >> (8 * i));
    }
    if (r.in.ah() == 0x48) {
        packet[0] = uint8_t(r.eddOffered);
        packet[1] = uint8_t(r.eddOffered >> 8);
    }
    regs.dsSi = packet;
    m.int13(regs);

    // Status and carry are checked on all rows; a row that sets neither expects AH 0 and carry
    // clear.
    EXPECT_EQ(regs.ah(), r.ah);
    EXPECT_EQ(regs.carry, r.carry);
    if (r.bx != unchecked) EXPECT_EQ(regs.bx, r.bx);
    if (r.cx != unchecked) EXPECT_EQ(regs.cx, r.cx);
    if (r.dx != unchecked) EXPECT_EQ(regs.dx, r.dx);
    if (r.countAfter != unchecked) EXPECT_EQ(packet[2], r.countAfter);
    // What a write leaves in the images, once the drives are flushed as at the end.
    if (r.data == 'w') EXPECT_EQ(m.finish(0), 0);
    // Must follow finish(), or the image files could still lack sectors the machine has not
    // flushed.
    if (r.data != '-') checkData(r, images, at, room);
    if (r.eddSize != unchecked) {
        EXPECT_EQ(fieldValue(packet, 0), uint64_t(r.eddSize));
        for (const auto& f : r.eddFields) EXPECT_EQ(fieldValue(packet, f.first), f.second) << "offset " << f.first;
        // After success the byte just behind the reported size must be untouched, packet[26] for a
        // 26-byte answer. After a failure the offered size stays in bytes 0-1 and byte 2 must be
        // untouched.
        EXPECT_EQ(packet[r.carry ? 2 : r.eddSize], 0xCC) << "wrote past the size";
    }
}

// GoogleTest accepts only letters, digits and underscores in these names. The cast to uint8_t
// keeps isalnum defined for characters with the high bit set.
INSTANTIATE_TEST_SUITE_P(Rows, HostBiosTable, testing::ValuesIn(rows()), [](const testing::TestParamInfo<Row>& info) {
    std::string name;
    for (char c : info.param.what) name += isalnum(uint8_t(c)) ? c : '_';
    return name;
});

TEST(HostGeometry, FewestHeadsThatKeepWithin1024Cylinders) {
    // The cases sit at the steps between head counts. 1008 * 1024 sectors just fit 16 heads; one
    // cylinder more would need 1025, so heads double to 32 and 1033200 / 2016 leaves 512 whole
    // cylinders. Past 128 heads the count goes to 255, not 256, and cylinders stop at 1024 however
    // large the disk.
    const struct {
        uint64_t sectors;
        uint16_t heads;
        uint16_t cylinders;
    } cases[] = {
        {0, 16, 0},
        {1008 * 1024, 16, 1024},
        {1008 * 1024 + 1008, 32, 512},
        {2016 * 1024 + 2016, 64, 512},
        {4032 * 1024 + 4032, 128, 512},
        {8064 * 1024, 128, 1024},
        {8064 * 1024 + 8064, 255, 514},
        {uint64_t(1) << 40, 255, 1024},
    };
    for (const auto& c : cases) {
        host::ChsGeometry g = host::standardGeometry(c.sectors);
        EXPECT_EQ(g.heads, c.heads) << c.sectors;
        EXPECT_EQ(g.cylinders, c.cylinders) << c.sectors;
        EXPECT_EQ(g.sectors, 63) << c.sectors;
    }
}

}  // namespace
