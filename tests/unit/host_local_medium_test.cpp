// The local medium of a disk and its write cache: nothing written is lost or
// misplaced on the way, what is staged is read back, written out by the signal
// path and flushed; a chunk lost below the cache fails what comes after it.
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

    hosttest::TempFolder folder;
    std::string image = folder.file("disk.img");
    host::LocalMedium disk;
    std::vector<uint8_t> model;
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

// Reads in sequence of a written drive come from its read cache: each one
// finds what was written, across the cache's windows, and a write in between
// is what the reads after it find.
TEST_F(LocalMediumTest, ReadsInSequenceFindWhatWasWrittenBeforeThem) {
    for (uint64_t lba = 0; lba + 126 <= diskSectors; lba += 126) write(lba, 126);
    std::vector<uint8_t> back(126 * 512);
    for (uint64_t lba = 0; lba + 126 <= diskSectors; lba += 126) {
        if (lba == 2016) write(2100, 40);  // ahead of the reads, inside what the cache holds
        ASSERT_EQ(disk.read(lba, 126, back.data()), host::DiskIo::done) << "lba " << lba;
        ASSERT_TRUE(std::equal(back.begin(), back.end(), model.begin() + long(lba * 512))) << "lba " << lba;
    }
}

TEST_F(LocalMediumTest, WhatIsStagedReachesTheFileAtTheFlush) {
    write(0, 126);
    write(126, 126);
    EXPECT_EQ(hosttest::sectorValue(&contents()[0]), hosttest::sectorTag(0)) << "a part chunk went out at once";
    int error = 0;
    ASSERT_TRUE(disk.flush(error)) << strerror(error);
    EXPECT_TRUE(contents() == model);
}

TEST_F(LocalMediumTest, TheSignalPathWritesOutWhatIsStaged) {
    write(0, 126);
    write(126, 126);
    write(3000, 5);  // a second chunk: the first one is on its way
    disk.writeOutHeldFromSignal();
    EXPECT_TRUE(contents() == model);
}

TEST_F(LocalMediumTest, TheSignalPathNeverPutsOlderBytesOverNewer) {
    write(0, 100);
    write(50, 10);  // over the first write, from a chunk of its own
    disk.writeOutHeldFromSignal();
    EXPECT_TRUE(contents() == model);
}

}  // namespace
