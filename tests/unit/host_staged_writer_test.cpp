// The write cache of a local disk when a chunk cannot reach the kernel: the
// loss fails every later write and flush, with the host's reason.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/staged_writer.h"

namespace {

class StagedWriterLoss : public testing::Test {
protected:
    void SetUp() override {
        hosttest::makeImage(image, 8192);
        // Opened for reading only: every write of a chunk fails below the cache.
        fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    void TearDown() override { close(fd); }

    hosttest::TempFolder folder;
    std::string image = folder.file("disk.img");
    int fd = -1;
    std::vector<uint8_t> block = std::vector<uint8_t>(126 * 512, 0x5A);
};

TEST_F(StagedWriterLoss, ALostChunkFailsTheFlushAndEveryWriteAfterIt) {
    host::StagedWriter writer(fd, -1, 512);
    int error = 0;
    ASSERT_TRUE(writer.write(0, block.data(), block.size(), error)) << "taken into the cache";
    EXPECT_FALSE(writer.flush(error));
    EXPECT_EQ(error, EBADF);
    EXPECT_EQ(writer.lostOffset(), 0u);
    error = 0;
    EXPECT_FALSE(writer.write(block.size(), block.data(), block.size(), error));
    EXPECT_EQ(error, EBADF);
    EXPECT_FALSE(writer.flush(error)) << "the loss stays";
}

TEST_F(StagedWriterLoss, AChunkLostDuringTheCopyFailsALaterWrite) {
    host::StagedWriter writer(fd, -1, 512);
    int error = 0;
    bool failed = false;
    // 64 transfers cross several chunks; each full chunk goes to the thread,
    // which loses it, and a later write must say so.
    for (uint64_t i = 0; i < 64 && !failed; ++i) failed = !writer.write(i * block.size(), block.data(), block.size(), error);
    if (!failed) failed = !writer.flush(error);
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, EBADF);
}

}  // namespace
