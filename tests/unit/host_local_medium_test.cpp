// The local medium of a disk: the bytes a write holds back until the next one
// continues it, and that nothing written is lost or misplaced on the way.
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/local_medium.h"

namespace {

const uint32_t diskSectors = 4096;

class LocalMediumTest : public testing::Test {
protected:
    void SetUp() override {
        hosttest::makeImage(image, diskSectors);
        std::string reason;
        ASSERT_TRUE(disk.open(image, reason)) << reason;
        model = contents();
        struct stat st;
        ASSERT_EQ(stat(image.c_str(), &st), 0);
        cacheBlock = st.st_blksize >= 512 && st.st_blksize <= 65536 ? uint32_t(st.st_blksize) : 4096;
    }

    std::vector<uint8_t> contents() const {
        std::ifstream in(image, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Writes count sectors of fresh random bytes at lba, to the disk and to the model.
    void write(uint64_t lba, uint32_t count) {
        std::vector<uint8_t> data(size_t(count) * 512);
        for (uint8_t& b : data) b = uint8_t(random());
        ASSERT_EQ(disk.write(lba, count, data.data()), host::DiskIo::done) << "lba " << lba;
        std::copy(data.begin(), data.end(), model.begin() + long(lba * 512));
    }

    bool sectorAsModelled(const std::vector<uint8_t>& image, uint64_t lba) const {
        return std::equal(image.begin() + long(lba * 512), image.begin() + long(lba * 512 + 512),
                          model.begin() + long(lba * 512));
    }

    hosttest::TempFolder folder;
    std::string image = folder.file("disk.img");
    host::LocalMedium disk;
    std::vector<uint8_t> model;
    uint32_t cacheBlock = 4096;
    std::minstd_rand random{7};
};

TEST_F(LocalMediumTest, EveryWriteLandsWhereItWasAddressed) {
    write(0, 126);
    write(126, 126);
    write(252, 1);
    write(253, 7);
    write(260, 126);
    write(1000, 3);     // elsewhere
    write(1001, 1);     // again over what is held
    write(999, 2);      // and just before it
    write(8, 8);        // one whole 4 KB block, over older writes
    write(2000, 127);
    write(diskSectors - 126, 126);  // the end of the disk
    int error = 0;
    EXPECT_TRUE(disk.flush(error)) << strerror(error);
    EXPECT_TRUE(contents() == model);
}

TEST_F(LocalMediumTest, AReadFindsWhatIsHeld) {
    write(0, 126);
    std::vector<uint8_t> back(6 * 512);
    ASSERT_EQ(disk.read(120, 6, back.data()), host::DiskIo::done);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), model.begin() + 120 * 512));
}

TEST_F(LocalMediumTest, AWriteEndingInsideACacheBlockWaitsForItsContinuation) {
    if (cacheBlock > 32768) GTEST_SKIP() << "a cache block larger than the transfer";
    write(0, 126);  // 64,512 bytes: the last cache block is not whole
    std::vector<uint8_t> now = contents();
    EXPECT_TRUE(sectorAsModelled(now, 0));
    EXPECT_EQ(hosttest::sectorValue(&now[125 * 512]), hosttest::sectorTag(125)) << "the held sector went out";
    write(126, 126);
    EXPECT_TRUE(sectorAsModelled(contents(), 125));
}

TEST_F(LocalMediumTest, TheSignalPathWritesOutWhatIsHeld) {
    write(0, 126);
    disk.writeOutHeldFromSignal();
    EXPECT_TRUE(sectorAsModelled(contents(), 125));
}

TEST_F(LocalMediumTest, AWriteThatEndsTheDiskGoesOutWhole) {
    write(diskSectors - 7, 7);
    EXPECT_TRUE(sectorAsModelled(contents(), diskSectors - 1));
}

}  // namespace
