// Standard output of the stand-in PC: progress lines gathered for a regular
// file, everything else at once, and a failed gathered write reported late.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/standard_output.h"

namespace {

class StandardOutputTest : public testing::Test {
protected:
    void SetUp() override { fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644); }
    void TearDown() override { close(fd); }

    std::string contents() const {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    uint16_t put(host::StandardOutput& out, const std::string& text) { return out.write(text.data(), text.size()); }

    hosttest::TempFolder folder;
    std::string name = folder.file("console.txt");
    int fd = -1;
};

TEST_F(StandardOutputTest, ProgressLinesWaitForTheNextLineEnd) {
    host::StandardOutput out(fd);
    EXPECT_EQ(put(out, "Drv: 0  Op: R\r"), 0);
    EXPECT_EQ(put(out, "Drv: 1  Op: W\r"), 0);
    EXPECT_EQ(contents(), "");
    EXPECT_EQ(put(out, "\r\n\aCopy successfully complete.\r\n"), 0);
    EXPECT_EQ(contents(), "Drv: 0  Op: R\rDrv: 1  Op: W\r\r\n\aCopy successfully complete.\r\n");
}

TEST_F(StandardOutputTest, APromptGoesOutAtOnce) {
    host::StandardOutput out(fd);
    EXPECT_EQ(put(out, "Drv: 0\r"), 0);
    EXPECT_EQ(put(out, "Press <CR> to start copy or type any string to exit."), 0);
    EXPECT_EQ(contents(), "Drv: 0\rPress <CR> to start copy or type any string to exit.");
}

TEST_F(StandardOutputTest, FlushWritesWhatWasGathered) {
    host::StandardOutput out(fd);
    put(out, "a\r");
    out.flush();
    EXPECT_EQ(contents(), "a\r");
    put(out, "b\r");
    out.flushFromSignal();
    EXPECT_EQ(contents(), "a\rb\r");
}

TEST_F(StandardOutputTest, AFullGatheringIsWrittenOutInOrder) {
    host::StandardOutput out(fd);
    std::string expected;
    for (int i = 0; expected.size() <= host::StandardOutput::capacity; ++i) {
        std::string line = "line " + std::to_string(i) + "\r";
        EXPECT_EQ(put(out, line), 0);
        expected += line;
    }
    EXPECT_EQ(contents(), expected);
}

TEST_F(StandardOutputTest, OldGatheredLinesGoOutWithTheNextOne) {
    host::StandardOutput out(fd);
    put(out, "a\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    put(out, "b\r");
    EXPECT_EQ(contents(), "a\rb\r");
}

TEST_F(StandardOutputTest, AFailedGatheredWriteIsTheNextWritesError) {
    host::StandardOutput out(fd);
    put(out, "a\r");
    // The same regular file, now open for reading only: writes fail with EBADF.
    int readOnly = open(name.c_str(), O_RDONLY);
    ASSERT_EQ(dup2(readOnly, fd), fd);
    close(readOnly);
    out.flush();
    EXPECT_EQ(put(out, "b\r"), 6);
    EXPECT_EQ(put(out, "line\r\n"), 6);  // and this one fails for itself
    EXPECT_EQ(contents(), "");
}

TEST(StandardOutput, APipeGetsEveryWriteAtOnce) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    host::StandardOutput out(fds[1]);
    EXPECT_EQ(out.write("a\r", 2), 0);
    char buffer[4];
    EXPECT_EQ(read(fds[0], buffer, sizeof buffer), 2);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
