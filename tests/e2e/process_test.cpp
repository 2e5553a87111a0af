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

#include "run_vantrel.h"

namespace {

struct Spawned {
    pid_t pid;
    int stdinWrite;
    int stdoutRead;
};

// Starts vantrel in folder with pipes for its console; stderr goes to err.txt.
Spawned spawnVantrel(const std::string& folder, const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(120);
        dup2(in[0], 0);
        dup2(out[1], 1);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        close(in[1]);
        close(out[0]);
        std::vector<std::string> all = {VANTREL_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(121);
    }
    close(in[0]);
    close(out[1]);
    return {pid, in[1], out[0]};
}

// Reads the console until it ends with text.
std::string readUntil(int fd, const std::string& text) {
    std::string seen;
    char c;
    while (seen.size() < text.size() || seen.compare(seen.size() - text.size(), text.size(), text) != 0) {
        if (read(fd, &c, 1) != 1) break;
        seen += c;
    }
    return seen;
}

int waitExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string makeFolder() {
    char pattern[] = "/tmp/vantrel-proc-XXXXXX";
    return mkdtemp(pattern);
}

void writeImage(const std::string& path, const Disk& disk) {
    std::ofstream(path, std::ios::binary) << diskImage(disk);
}

}  // namespace

TEST(Process, ConsoleThatCannotBeWrittenReportsOnStandardError) {
    std::string folder = makeFolder();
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
    std::string folder = makeFolder();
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
        std::string folder = makeFolder();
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
    std::string folder = makeFolder();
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
    VantrelRun run = runVantrel({}, {folder + "/d0.img", loop}, "\n\nN\n\n\nN\n\n\n");
    close(holder);
    std::system(("losetup -d " + loop).c_str());
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_NE(run.console.find("ERROR: write disk status = 170 (drive not ready)"), std::string::npos) << run.console;
    EXPECT_NE(run.errors.find(loop), std::string::npos) << run.errors;
    EXPECT_EQ(readFile(folder + "/t.img"), diskImage({2016, Fill::marked}));
    removeFolderUnlessFailed(folder);
    removeFolderUnlessFailed(run.folder);
}
