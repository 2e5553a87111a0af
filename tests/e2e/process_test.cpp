// How the process itself ends: a console that cannot be written, Ctrl-C, a wrong
// command line, a busy block device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "answers.h"
#include "run_vantrel.h"
#include "spawned_vantrel.h"

TEST(Process, ConsoleThatCannotBeWrittenReportsOnStandardError) {
    std::string folder = makeRunFolder();
    writeImage(folder + "/d0.img", {2016, Fill::numbered});
    std::string command = std::string("cd ") + folder + " && " + VANTREL_BINARY +
                          " d0.img </dev/null >/dev/full 2>err.txt; echo $? >status.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(folder + "/status.txt"), "101\n");
    std::string errors = readFile(folder + "/err.txt");
    std::regex reportLine("Korvan runtime error 101 \\(Disk write error\\) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$");
    EXPECT_TRUE(std::regex_search(errors, reportLine)) << errors;
    EXPECT_EQ(errors.find("Korvan"), errors.rfind("Korvan")) << "one report line only";
    removeFolderUnlessFailed(folder);
}

TEST(Process, CtrlCEndsAtOnceWithCode255AndNoReport) {
    std::string folder = makeRunFolder();
    writeImage(folder + "/d0.img", {2016, Fill::numbered});
    writeImage(folder + "/d1.img", {2016, Fill::marked});
    Spawned p = spawnVantrel(folder, {"d0.img", "d1.img"});
    readUntil(p.stdoutRead, "to exit.");
    ASSERT_EQ(write(p.stdinWrite, "\n", 1), 1);
    readUntil(p.stdoutRead, "[0]: ");
    kill(p.pid, SIGINT);
    EXPECT_EQ(waitExit(p.pid), 255);
    char c;
    EXPECT_EQ(read(p.stdoutRead, &c, 1), 0) << "nothing after the prompt";
    close(p.stdinWrite);
    close(p.stdoutRead);
    EXPECT_EQ(readFile(folder + "/d1.img"), diskImage({2016, Fill::marked}));
    removeFolderUnlessFailed(folder);
}

TEST(Process, CommandLineErrors) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* firstLine;  // a regular expression for the first line on standard error
    } cases[] = {
        {{}, 64, "vantrel: .*"},
        {{"d0.img", "d1.img", "d0.img"}, 64, "vantrel: .*"},
        {{"d0.img", "d1.img", "d1.img", "d1.img", "d1.img"}, 64, "vantrel: .*"},
        {{"--bogus", "d0.img", "d1.img"}, 64, "vantrel: .*bogus.*"},
        {{"--geometry=0:1025/16/63", "d0.img", "d1.img"}, 64, "vantrel: .*"},
        {{"--geometry=5:10/16/63", "d0.img", "d1.img"}, 64, "vantrel: .*"},
        {{"--fault=1:sideways:5:16", "d0.img", "d1.img"}, 64, "vantrel: .*"},
        {{"--memory=x", "d0.img", "d1.img"}, 64, "vantrel: .*"},
        {{"d0.img", "missing.img"}, 66, "vantrel: missing.img: No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string folder = makeRunFolder();
        writeImage(folder + "/d0.img", {2016, Fill::numbered});
        writeImage(folder + "/d1.img", {2016, Fill::marked});
        Spawned p = spawnVantrel(folder, c.args);
        close(p.stdinWrite);
        std::string console = readUntil(p.stdoutRead, "\x01never");
        close(p.stdoutRead);
        EXPECT_EQ(waitExit(p.pid), c.exitCode) << c.firstLine;
        EXPECT_EQ(console, "") << c.firstLine;
        std::string errors = readFile(folder + "/err.txt");
        std::string first = errors.substr(0, errors.find('\n'));
        EXPECT_TRUE(std::regex_match(first, std::regex(c.firstLine))) << first;
        if (c.exitCode == 64) EXPECT_NE(errors.find("usage: vantrel [OPTION]... DISK"), std::string::npos) << errors;
        EXPECT_EQ(readFile(folder + "/d1.img"), diskImage({2016, Fill::marked}));
        removeFolderUnlessFailed(folder);
    }
}

// A block device that another program holds exclusively is never written.
TEST(Process, BusyBlockDeviceIsRefused) {
    std::string folder = makeRunFolder();
    writeImage(folder + "/d0.img", {2016, Fill::numbered});
    writeImage(folder + "/t.img", {2016, Fill::marked});
    std::string attach = "losetup --find --show " + folder + "/t.img > " + folder + "/loop.txt 2>/dev/null";
    if (geteuid() != 0 || std::system(attach.c_str()) != 0) GTEST_SKIP() << "no loop device can be made here";
    std::string loop = readFile(folder + "/loop.txt");
    loop.erase(loop.find_last_not_of("\n") + 1);
    int holder = open(loop.c_str(), O_RDONLY | O_EXCL);
    if (holder < 0) {
        std::system(("losetup -d " + loop).c_str());
        GTEST_SKIP() << "the loop device cannot be held";
    }
    VantrelRun run = runVantrel({}, {folder + "/d0.img", loop},
                                scriptOf({{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"},
                                          {askBlockSize, "\n"}, {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "\n"}}));
    close(holder);
    std::system(("losetup -d " + loop).c_str());
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_NE(run.console.find("ERROR: write disk status = 170 (drive not ready)"), std::string::npos) << run.console;
    EXPECT_NE(run.errors.find(loop), std::string::npos) << run.errors;
    EXPECT_EQ(readFile(folder + "/t.img"), diskImage({2016, Fill::marked}));
    removeFolderUnlessFailed(folder);
    removeFolderUnlessFailed(run.folder);
}
