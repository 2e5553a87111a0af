// Console and file handles of the stand-in PC: the runtime's error codes for host
// errors, and the text files the log is written to.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/handles.h"
#include "pc/host/log_file.h"

namespace {

using host::HandleOp;

TEST(HostHandles, HostErrorsBecomeTheRuntimesCodes) {
    const struct {
        int error;
        HandleOp op;
        uint16_t code;
    } cases[] = {
        {ENOENT, HandleOp::read, 2},    {ENOENT, HandleOp::create, 3},  {ENOTDIR, HandleOp::create, 3},
        {EMFILE, HandleOp::create, 4},  {ENFILE, HandleOp::create, 4},  {EACCES, HandleOp::create, 5},
        {EPERM, HandleOp::write, 5},    {EROFS, HandleOp::create, 5},   {EISDIR, HandleOp::create, 5},
        {EBADF, HandleOp::write, 6},    {EBADF, HandleOp::close, 6},    {ENOSPC, HandleOp::write, 101},
        {ENOSPC, HandleOp::close, 101}, {EPIPE, HandleOp::write, 109},  {EIO, HandleOp::write, 29},
        {EIO, HandleOp::close, 29},     {EIO, HandleOp::read, 100},     {EINVAL, HandleOp::read, 100},
        {EFBIG, HandleOp::write, 101},  {ELOOP, HandleOp::create, 101},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::dosErrorCode(c.error, c.op), c.code) << strerror(c.error) << " op " << int(c.op);
}

TEST(HostHandles, CreatesWritesAndClosesAFile) {
    hosttest::TempFolder folder;
    uint16_t handle = 0;
    std::string name = folder.file("log.txt");
    ASSERT_EQ(host::createLogHandle(name.c_str(), {}, handle), 0);
    EXPECT_EQ(host::writeHandle(handle, "two\r\nlines\r\n", 12), 0);
    EXPECT_EQ(host::closeHandle(handle), 0);
    std::ifstream in(name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "two\r\nlines\r\n");

    ASSERT_EQ(host::createLogHandle(name.c_str(), {}, handle), 0);  // empties it again
    EXPECT_EQ(host::closeHandle(handle), 0);
    std::ifstream again(name, std::ios::binary);
    EXPECT_EQ(again.peek(), EOF);
}

TEST(HostHandles, FailuresComeBackAsCodes) {
    hosttest::TempFolder folder;
    uint16_t handle = 0;
    EXPECT_EQ(host::createLogHandle(folder.file("no/such/folder.txt").c_str(), {}, handle), 3);
    EXPECT_EQ(host::createLogHandle(folder.path.c_str(), {}, handle), 5);
    ASSERT_EQ(host::createLogHandle(folder.file("x").c_str(), {}, handle), 0);
    ASSERT_EQ(host::closeHandle(handle), 0);
    EXPECT_EQ(host::writeHandle(handle, "x", 1), 6);
    EXPECT_EQ(host::closeHandle(handle), 6);
}

TEST(HostHandles, WriteToAClosedPipeIsCode109) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(host::writeHandle(fds[1], "x", 1), 109);
    close(fds[1]);
}

TEST(HostHandles, ReadsInputUntilItsEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    close(fds[1]);
    char buffer[8];
    EXPECT_EQ(host::readHandle(fds[0], buffer, sizeof buffer), 3);
    EXPECT_EQ(host::readHandle(fds[0], buffer, sizeof buffer), 0);
    close(fds[0]);
    EXPECT_EQ(host::readHandle(fds[0], buffer, sizeof buffer), 0);  // an error counts as the end
}

TEST(HostHandles, DirectConsoleTurnsToStandardErrorWhenOutputFails) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    fflush(stdout);
    int savedOut = dup(1);
    dup2(fds[1], 1);
    close(fds[1]);
    host::DirectConsole console;
    testing::internal::CaptureStderr();
    console.put('a');
    dup2(savedOut, 1);  // output works again, but the console stays on standard error
    close(savedOut);
    console.put('b');
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ab");
}

}  // namespace
