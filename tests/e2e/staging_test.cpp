// The host's write cache seen from outside, on real runs: Ctrl-C keeps every
// block the console reported written, a verify pass reads what the disk holds,
// and a write that fails below the cache never ends in success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "answers.h"
#include "run_vantrel.h"
#include "spawned_vantrel.h"

namespace {

// 8 MiB: several chunks of the cache, 16 heads and 63 sectors per track.
const uint32_t diskSectors = 16384;
const uint32_t blockSectors = 126;
// An EBIOS copy onto every other drive, block size 126, no translation check.
std::vector<Answer> copyAnswersVerifying(const char* verify) {
    return {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
            {askCheck, "N\n"}, {askVerify, std::string(verify) + "\n"}, {askLog, "\n"}, {askStart, "\n"}};
}
const std::vector<Answer> copyAnswers = copyAnswersVerifying("N");
const std::vector<Answer> copyAndVerifyAnswers = copyAnswersVerifying("Y");
// Small enough that vantrel waits on its console a few dozen blocks after the
// test stops reading it.
const int consolePipeBytes = 4096;

struct ProgressLine {
    int drive;
    uint64_t lba;
    char op;
};

// The progress lines of a console, in order.
std::vector<ProgressLine> progressLines(const std::string& console) {
    static const std::regex line("Drv: (\\d)  Cyl: +(\\d+)  Hd: +(\\d+)  Sec: +(\\d+)  Blks: +\\d+  Op: (.)");
    std::vector<ProgressLine> lines;
    for (std::sregex_iterator m(console.begin(), console.end(), line), end; m != end; ++m) {
        uint64_t chs = (std::stoull((*m)[2]) * 16 + std::stoull((*m)[3])) * 63 + std::stoull((*m)[4]) - 1;
        lines.push_back({std::stoi((*m)[1]), chs, (*m)[5].str()[0]});
    }
    return lines;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Starts a run in folder of the disks with the answers, reads its console
// until `enough` progress lines of drive 1 with op have come, then stops
// reading, so that vantrel soon waits on its console mid-pass.
Spawned startAndStall(const std::string& folder, const std::vector<std::string>& disks,
                      const std::vector<Answer>& answers, char op, size_t enough, std::string& console) {
    Spawned p = spawnVantrel(folder, disks, consolePipeBytes);
    std::string all = scriptOf(answers);
    EXPECT_EQ(write(p.stdinWrite, all.data(), all.size()), ssize_t(all.size()));
    std::string tag = std::string("Op: ") + op;
    while (true) {
        console += readUntil(p.stdoutRead, tag);
        size_t seen = 0;
        for (const ProgressLine& l : progressLines(console)) seen += l.drive == 1 && l.op == op;
        if (seen >= enough || console.empty() || console.back() != op) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return p;
}

std::string finishRun(Spawned& p, std::string& console, int& exitCode) {
    console += readUntil(p.stdoutRead, "\x01never");
    exitCode = waitExit(p.pid);
    close(p.stdinWrite);
    close(p.stdoutRead);
    return console;
}

}  // namespace

// Each progress line of a write is printed before that write; a later line
// means it returned. Every such block must be on the target after Ctrl-C, the
// last part of a chunk included.
TEST(Staging, CtrlCKeepsEveryBlockReportedWritten) {
    std::string folder = makeRunFolder();
    writeImage(folder + "/d0.img", {diskSectors, Fill::numbered});
    writeImage(folder + "/d1.img", {diskSectors, Fill::marked});
    std::string console;
    // 22 write lines seen: at least 21 of those writes returned, whatever the load.
    Spawned p = startAndStall(folder, {"d0.img", "d1.img"}, copyAnswers, 'W', 22, console);
    kill(p.pid, SIGINT);
    int exitCode = 0;
    finishRun(p, console, exitCode);
    EXPECT_EQ(exitCode, 255);
    std::vector<ProgressLine> lines = progressLines(console);
    ASSERT_FALSE(lines.empty());
    uint64_t written = 0;  // sectors whose write returned
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].drive == 1 && lines[i].op == 'W') written = lines[i].lba + blockSectors;
    ASSERT_GT(written, uint64_t(20 * blockSectors));
    ASSERT_LT(written, uint64_t(diskSectors)) << "the copy ended before Ctrl-C";
    std::string source = diskImage({diskSectors, Fill::numbered});
    std::string target = readFile(folder + "/d1.img");
    ASSERT_EQ(target.size(), source.size());
    for (uint64_t lba = 0; lba < written; ++lba)
        ASSERT_EQ(target.compare(lba * 512, 512, source, lba * 512, 512), 0) << "sector " << lba << " is lost";
    removeFolderUnlessFailed(folder);
}

namespace {

// Runs a copy and verify of folder/d0.img onto target (d1.img, or a loop
// device over it) and, while the verify pass is under way, changes a sector
// of d1.img ahead of it: the pass must find the change.
void expectVerifyFindsAChangeBehindItsBack(const std::string& folder, const std::string& target) {
    std::string console;
    Spawned p = startAndStall(folder, {"d0.img", target}, copyAndVerifyAnswers, 'R', 2, console);
    const uint64_t changed = diskSectors - 100;  // in a block the pass has not reached
    int fd = open((folder + "/d1.img").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string other(512, 'X');
    EXPECT_EQ(pwrite(fd, other.data(), 512, off_t(changed * 512)), 512);
    close(fd);
    int exitCode = 0;
    finishRun(p, console, exitCode);
    EXPECT_EQ(exitCode, 10);
    EXPECT_EQ(count(console, "Copy successfully complete."), 1u) << console;
    EXPECT_EQ(count(console, "ERROR: mismatch found at comparing."), 1u) << console;
    std::vector<ProgressLine> lines = progressLines(console);
    ASSERT_FALSE(lines.empty());
    uint64_t blockStart = changed - changed % blockSectors;
    EXPECT_EQ(lines.back().lba, blockStart) << "the mismatch is found in the changed block";
}

}  // namespace

// The verify pass compares with what the disk holds when it reads it, an
// image file or a block device (read past the kernel's cache).
TEST(Staging, TheVerifyPassReadsWhatTheDiskHolds) {
    std::string folder = makeRunFolder();
    writeImage(folder + "/d0.img", {diskSectors, Fill::numbered});
    writeImage(folder + "/d1.img", {diskSectors, Fill::marked});
    {
        SCOPED_TRACE("image file");
        expectVerifyFindsAChangeBehindItsBack(folder, "d1.img");
    }
    writeImage(folder + "/d1.img", {diskSectors, Fill::marked});
    std::string attach = "losetup --find --show " + folder + "/d1.img > " + folder + "/loop.txt 2>/dev/null";
    if (geteuid() != 0 || std::system(attach.c_str()) != 0) {
        removeFolderUnlessFailed(folder);
        GTEST_SKIP() << "the block device case needs a loop device, which needs root";
    }
    std::string loop = readFile(folder + "/loop.txt");
    loop.erase(loop.find_last_not_of("\n") + 1);
    {
        SCOPED_TRACE("loop device");
        expectVerifyFindsAChangeBehindItsBack(folder, loop);
    }
    std::system(("losetup -d " + loop).c_str());
    removeFolderUnlessFailed(folder);
}

// A target whose writes fail once they have left the cache: a loop device over
// a sparse file on a 1 MiB tmpfs. The run drops the target at a later transfer
// or fails the last flush; it never ends with 0 and says why on stderr.
TEST(Staging, AWriteLostBelowTheCacheNeverEndsInSuccess) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a tmpfs and set up a loop device";
    std::string folder = makeRunFolder();
    std::string small = folder + "/small";
    std::string mount = "mkdir " + small + " && mount -t tmpfs -o size=1m vantrel-staging-test " + small;
    if (std::system((mount + " 2>/dev/null").c_str()) != 0) {
        removeFolderUnlessFailed(folder);
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    std::string attach = "truncate -s " + std::to_string(uint64_t(diskSectors) * 512) + " " + small +
                         "/backing.img && losetup --find --show " + small + "/backing.img > " + folder +
                         "/loop.txt 2>/dev/null";
    if (std::system(attach.c_str()) != 0) {
        std::system(("umount " + small).c_str());
        removeFolderUnlessFailed(folder);
        GTEST_SKIP() << "no loop device can be made here";
    }
    std::string loop = readFile(folder + "/loop.txt");
    loop.erase(loop.find_last_not_of("\n") + 1);
    for (const std::vector<Answer>* answers : {&copyAnswers, &copyAndVerifyAnswers}) {
        SCOPED_TRACE(answers == &copyAnswers ? "copy" : "copy and verify");
        writeImage(folder + "/d0.img", {diskSectors, Fill::numbered});
        VantrelRun run = runVantrel({}, {folder + "/d0.img", loop}, scriptOf(*answers));
        EXPECT_EQ(run.exitCode, 10);
        EXPECT_EQ(count(run.console, "Verifying successfully complete."), 0u);
        EXPECT_NE(run.errors.find("vantrel: drive 1 (" + loop + "): "), std::string::npos) << run.errors;
        removeFolderUnlessFailed(run.folder);
    }
    std::system(("losetup -d " + loop).c_str());
    std::system(("umount " + small).c_str());
    removeFolderUnlessFailed(folder);
}
