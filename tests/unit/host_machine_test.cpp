// The rest of the stand-in PC: tick clock, DOS memory, code addresses, and the
// disks' writes reaching the medium.
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/process_exit.h"
#include "pc/host/tick_clock.h"

extern char __executable_start;

namespace {

class HostMachineTest : public testing::Test {
protected:
    // Two whole cylinders of the standard geometry, so that 02h reaches it too.
    void SetUp() override { hosttest::makeImage(image, 2016); }

    // A machine over the image, with these options before it.
    std::unique_ptr<host::HostMachine> start(std::vector<std::string> options) {
        options.push_back(image);
        hosttest::SetUp s = hosttest::setUp(options);
        EXPECT_EQ(s.status, -1) << s.err;
        return std::move(s.machine);
    }

    hosttest::TempFolder folder;
    std::string image = folder.file("disk.img");
};

TEST_F(HostMachineTest, ScriptedClockStartsThenStepsAndWrapsAtMidnight) {
    auto m = start({"--clock=1573030:4"});
    const uint32_t expected[] = {1573030, 1573034, 1573038, 2, 6};
    for (uint32_t e : expected) EXPECT_EQ(m->tickCount(), e);
    auto still = start({"--clock=77:0"});
    EXPECT_EQ(still->tickCount(), 77u);
    EXPECT_EQ(still->tickCount(), 77u);
}

TEST(HostClock, TimeOfDayAt1193180Over65536PerSecond) {
    const struct {
        uint64_t microseconds;
        uint32_t ticks;
    } cases[] = {
        {0, 0},
        {54924, 0},                        // just before the first tick (54925.4 us)
        {54926, 1},
        {3600000000ull, 65543},            // 3600 × 18.2065
        {86399000000ull, 1573021},
        {86399999999ull, 0},               // a day is 1,573,040.04 ticks: the last instant wraps
    };
    for (const auto& c : cases) EXPECT_EQ(host::ticksAtTimeOfDay(c.microseconds), c.ticks) << c.microseconds;
    host::TickClock live;
    EXPECT_LT(live.read(), host::ticksPerDay);
}

TEST_F(HostMachineTest, MemoryGrantsUpToTheLimitInSegmentOrder) {
    auto m = start({"--memory=2"});
    uint16_t a = 0, b = 0, c = 0;
    EXPECT_FALSE(m->dosAllocate(0x1001, a));
    ASSERT_TRUE(m->dosAllocate(0x1000, a));
    ASSERT_TRUE(m->dosAllocate(0x1000, b));
    EXPECT_EQ(a, 0x2000);
    EXPECT_EQ(b, 0x3000);
    EXPECT_FALSE(m->dosAllocate(0x1000, c));
    EXPECT_FALSE(m->dosFree(0x4000));
    EXPECT_TRUE(m->dosFree(a));
    EXPECT_FALSE(m->dosFree(a));
    ASSERT_TRUE(m->dosAllocate(0x1000, c));
    EXPECT_EQ(c, 0x2000);

    auto none = start({"--memory=0"});
    EXPECT_FALSE(none->dosAllocate(0x1000, a));
    auto keeps = start({"--refuse-free"});
    ASSERT_TRUE(keeps->dosAllocate(0x1000, a));
    EXPECT_FALSE(keeps->dosFree(a));
    EXPECT_NE(keeps->blockMemory(a), nullptr);
}

TEST_F(HostMachineTest, ComparesBlocksWordByWord) {
    auto m = start({});
    uint16_t a = 0, b = 0;
    ASSERT_TRUE(m->dosAllocate(0x1000, a));
    ASSERT_TRUE(m->dosAllocate(0x1000, b));
    m->fillBlock(a, 0x10000, 0x5A);
    m->fillBlock(b, 0x10000, 0x5A);
    EXPECT_EQ(m->compareBlockWords(a, b, 0x8000), 0x8000u);
    const struct {
        uint32_t byte;   // the one byte of b that differs
        uint32_t words;  // words compared
        uint32_t result;
    } cases[] = {{0, 100, 0}, {1, 100, 0}, {1001, 32512, 500}, {255, 32512, 127}, {256, 32512, 128},
                 {65535, 32768, 32767}, {200, 100, 100}};
    for (const auto& c : cases) {
        m->fillBlock(b, 0x10000, 0x5A);
        m->blockMemory(b)[c.byte] = 0x00;
        EXPECT_EQ(m->compareBlockWords(a, b, c.words), c.result) << "byte " << c.byte;
    }
    m->fillBlock(b, 3, 0x00);
    EXPECT_EQ(m->blockMemory(b)[2], 0x00);
    EXPECT_EQ(m->blockMemory(b)[3], 0x5A);
}

TEST(HostExit, CodeAddressIsRelativeToTheLoadAddress) {
    uint16_t segment = 0, offset = 0;
    host::codeAddress(&__executable_start + 0x12345, segment, offset);
    EXPECT_EQ(segment, 0x0001);
    EXPECT_EQ(offset, 0x2345);
}

// Writes one sector through 43h; the block is filled with value first.
void writeSector(host::HostMachine& m, uint16_t segment, uint64_t lba, uint8_t value, pc::Registers& regs) {
    m.fillBlock(segment, 512, value);
    uint8_t packet[16] = {16, 0, 1, 0, 0, 0, uint8_t(segment), uint8_t(segment >> 8)};
    packet[8] = uint8_t(lba);
    regs = pc::Registers();
    regs.ax = 0x4300;
    regs.setDl(0x80);
    regs.dsSi = packet;
    m.int13(regs);
}

TEST_F(HostMachineTest, WritesReachTheImageAndAreReadBack) {
    auto m = start({});
    EXPECT_EQ(m->finish(3), 3);  // nothing written, nothing to flush
    uint16_t segment = 0;
    ASSERT_TRUE(m->dosAllocate(0x1000, segment));
    pc::Registers regs;
    writeSector(*m, segment, 5, 0x77, regs);
    ASSERT_FALSE(regs.carry);

    m->fillBlock(segment, 512, 0);
    regs.ax = 0x0201;  // read c/h/s 0/0/6 back
    regs.cx = 0x0006;
    regs.dx = 0x0080;
    regs.es = segment;
    regs.bx = 0;
    m->int13(regs);
    ASSERT_FALSE(regs.carry);
    EXPECT_EQ(hosttest::sectorValue(m->blockMemory(segment)), 0x77777777u);
    EXPECT_EQ(m->finish(0), 0);
    EXPECT_EQ(hosttest::imageSector(image, 5), 0x77777777u);
}

TEST_F(HostMachineTest, AWriteToADiskReplacedSinceStartIsDriveNotReady) {
    auto m = start({});
    uint16_t segment = 0;
    ASSERT_TRUE(m->dosAllocate(0x1000, segment));
    std::string other = folder.file("other.img");
    hosttest::makeImage(other, 2016);
    ASSERT_EQ(rename(other.c_str(), image.c_str()), 0);

    pc::Registers regs;
    testing::internal::CaptureStderr();
    writeSector(*m, segment, 5, 0x77, regs);
    writeSector(*m, segment, 6, 0x77, regs);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(regs.carry);
    EXPECT_EQ(regs.ah(), 0xAA);
    EXPECT_EQ(said, "vantrel: drive 0 (" + image + "): write of sector 5: not opened for writing: no longer the disk "
                    "opened at start\n");
    EXPECT_EQ(hosttest::imageSector(image, 5), hosttest::sectorTag(5));
    EXPECT_EQ(m->finish(0), 0);
}

TEST_F(HostMachineTest, ADiskThatShrankAnswersSectorNotFound) {
    auto m = start({});
    uint16_t segment = 0;
    ASSERT_TRUE(m->dosAllocate(0x1000, segment));
    ASSERT_EQ(truncate(image.c_str(), 8 * 512), 0);
    pc::Registers regs;
    regs.ax = 0x0201;
    regs.cx = 0x0010;  // sector 16: inside the disk as it was at start
    regs.dx = 0x0080;
    regs.es = segment;
    testing::internal::CaptureStderr();
    m->int13(regs);
    regs.ax = 0x0201;  // again: the reason is said once
    m->int13(regs);
    EXPECT_TRUE(regs.carry);
    EXPECT_EQ(regs.ah(), 0x04);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantrel: drive 0 (" + image + "): read of sector 15: the disk is shorter than at the start\n");
}

}  // namespace
