// The read cache of a local disk: what a pass takes from it is what the disk
// holds, across its windows, from any start, up to the disk's end.
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/read_ahead.h"

namespace {

// 3 MiB and 7 sectors: the last window is short and ends inside a 4 KB block.
const uint32_t diskSectors = 6151;

class ReadAheadTest : public testing::Test {
protected:
    void SetUp() override {
        hosttest::makeImage(image, diskSectors);
        std::ifstream in(image, std::ios::binary);
        disk.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { close(fd); }

    // Takes count sectors from lba as a pass would and checks them.
    void expectTaken(host::ReadAhead& cache, uint64_t lba, uint32_t count) {
        std::vector<uint8_t> back(size_t(count) * 512);
        ASSERT_TRUE(cache.holds(lba * 512, back.size())) << "lba " << lba;
        ASSERT_EQ(cache.take(lba * 512, back.size(), back.data()), 0) << "lba " << lba;
        EXPECT_TRUE(std::equal(back.begin(), back.end(), disk.begin() + long(lba * 512))) << "lba " << lba;
    }

    hosttest::TempFolder folder;
    std::string image = folder.file("disk.img");
    std::vector<uint8_t> disk;
    int fd = -1;
};

TEST_F(ReadAheadTest, APassInSequenceFindsTheDiskToItsEnd) {
    host::ReadAhead cache(fd, 0, disk.size());
    cache.startAt(126 * 512);
    uint64_t lba = 126;
    for (; lba + 126 <= diskSectors; lba += 126) expectTaken(cache, lba, 126);
    expectTaken(cache, lba, uint32_t(diskSectors - lba));
}

TEST_F(ReadAheadTest, AStartAnywhereAndARestartFindTheirSectors) {
    host::ReadAhead cache(fd, 0, disk.size());
    cache.startAt(1001 * 512);  // inside a 4 KB block
    expectTaken(cache, 1001, 127);
    expectTaken(cache, 1128, 1);
    expectTaken(cache, 1001, 3);  // again, from what is still held
    cache.startAt(5 * 512);       // back to the start
    expectTaken(cache, 5, 126);
    cache.stop();
    EXPECT_FALSE(cache.holds(5 * 512, 512));
}

TEST_F(ReadAheadTest, SectorsPastTheDiskAreNotThere) {
    host::ReadAhead cache(fd, 0, disk.size());
    cache.startAt(uint64_t(diskSectors - 2) * 512);
    std::vector<uint8_t> back(4 * 512);
    EXPECT_EQ(cache.take(uint64_t(diskSectors - 2) * 512, back.size(), back.data()), ENXIO);
}

}  // namespace
