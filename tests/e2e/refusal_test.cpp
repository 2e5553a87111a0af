// What the host edition refuses so that nothing but a confirmed target is ever
// written: a log that is a disk or lies on one, two disks on one storage, a
// disk in place of standard input; each run checks the exit code, the lines on
// standard error and every disk afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "answers.h"
#include "run_vantrel.h"

namespace {

const uint32_t small = 2016;
const Disk source{small, Fill::numbered};
const Disk blank{small, Fill::marked};

// Answers up to the log prompt, the log name, then the second confirmation.
std::vector<Answer> answersWithLog(const std::string& log) {
    return {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
            {askVerify, "N\n"}, {askLog, log + "\n"}, {askStart, "\n"}};
}

// A source image whose first bytes would answer every prompt, were it read as the input.
std::string sourceThatAnswersPrompts() {
    std::string image = diskImage(source);
    std::string script = scriptOf(answersWithLog(""));
    image.replace(0, script.size(), script);
    return image;
}

// Loop devices a test attaches, detached by name when it ends.
class LoopDevices {
public:
    ~LoopDevices() {
        for (const std::string& loop : made) std::system(("losetup -d " + loop + " 2>/dev/null").c_str());
    }
    // Why loop devices cannot be had here, or empty.
    static std::string unavailable() {
        if (geteuid() != 0) return "loop devices need root";
        if (std::system("losetup --version >/dev/null 2>&1") != 0) return "losetup is not installed";
        return std::string();
    }
    // A new loop device over file from byte offset; empty when none can be made.
    std::string attach(const std::string& file, uint64_t offset = 0) {
        std::string listing = file + ".loop";
        std::string command = "losetup --find --show -o " + std::to_string(offset) + " " + file + " > " + listing +
                              " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return std::string();
        std::string loop = readFile(listing);
        loop.erase(loop.find_last_not_of('\n') + 1);
        std::remove(listing.c_str());
        if (loop.empty()) return std::string();
        made.push_back(loop);
        return loop;
    }

private:
    std::vector<std::string> made;
};

// One run as a case prepares it in its folder.
struct RunSetup {
    std::string folder;
    LoopDevices* loops;
    std::vector<std::string> args;
    std::vector<Answer> answers;
    bool stdinClosed = false;
    std::vector<std::string> errorLines;  // every line on standard error but the drive lines
    std::string skip;                     // why the case cannot run here, when it cannot
    std::function<void()> afterwards;     // more checks once the run is over

    std::string path(const std::string& name) const { return folder + "/" + name; }
    // A loop device over an image of the folder, or empty with skip set.
    std::string loop(const std::string& image, uint64_t offset = 0) {
        if (!skip.empty()) return std::string();
        skip = LoopDevices::unavailable();
        std::string device = skip.empty() ? loops->attach(path(image), offset) : std::string();
        if (device.empty() && skip.empty()) skip = "no loop device can be attached here";
        return device;
    }
};

struct RefusalCase {
    const char* name;
    std::function<void(RunSetup&)> prepare;
    int exitCode;
    const char* consoleEnd;  // what the console ends with before its last line end, or null when it does not matter
    std::vector<const char*> copied = {};  // images holding the source's copy afterwards; every other is unchanged
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// The images every case starts with: s.img the source, t.img a target, o.img not in the run.
const char* const images[] = {"s.img", "t.img", "o.img"};

std::string imageBefore(const std::string& name) { return diskImage(name == "s.img" ? source : blank); }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, ExitCodeErrorLinesAndDisks) {
    const RefusalCase& c = GetParam();
    LoopDevices loops;
    RunSetup setup;
    setup.folder = makeRunFolder();
    setup.loops = &loops;
    for (const char* image : images) writeFile(setup.path(image), imageBefore(image));
    c.prepare(setup);
    if (!setup.skip.empty()) {
        removeFolderUnlessFailed(setup.folder);
        GTEST_SKIP() << setup.skip;
    }
    std::map<std::string, std::string> before;
    for (const char* image : images) before[image] = readFile(setup.path(image));
    VantrelRun run = runVantrelIn(setup.folder, setup.args, scriptOf(setup.answers), 60, setup.stdinClosed);
    EXPECT_FALSE(run.hung);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
    std::vector<std::string> others;
    for (const std::string& line : linesOf(run.errors))
        if (!std::regex_match(line, std::regex("drive [0-3]: .*")))
            others.push_back(std::regex_replace(line, std::regex("file on [0-9]+:[0-9]+ inode [0-9]+"), "file on {FILE}"));
    EXPECT_EQ(others, setup.errorLines) << run.errors;
    if (c.consoleEnd != nullptr)
        EXPECT_TRUE(std::regex_search(run.console, std::regex(std::string(c.consoleEnd) + "\r\n$"))) << run.console;
    for (const char* image : images) {
        bool copy = false;
        for (const char* name : c.copied) copy |= std::string(name) == image;
        const std::string& expected = before[copy ? "s.img" : image];
        EXPECT_TRUE(readFile(setup.path(image)) == expected) << image << (copy ? " is no copy" : " was changed");
    }
    if (setup.afterwards) setup.afterwards();
    removeFolderUnlessFailed(setup.folder);
}

const char* const accessDenied = "Korvan runtime error 5 \\(File access denied\\) at [0-9A-F]{4}:[0-9A-F]{4}\\.";

// The log named as one of the disks, as the storage under one, or as a device.
const RefusalCase logCases[] = {
    {"log_a_new_file",
     [](RunSetup& s) {
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("copy.log");
     },
     0, "Done\\.", {"t.img"}},
    {"log_the_source",
     [](RunSetup& s) {
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("s.img");
         s.errorLines = {"vantrel: s.img: refused as the log file: it is the storage of drive 0 (s.img)"};
     },
     5, accessDenied},
    {"log_the_target",
     [](RunSetup& s) {
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("t.img");
         s.errorLines = {"vantrel: t.img: refused as the log file: it is the storage of drive 1 (t.img)"};
     },
     5, accessDenied},
    {"log_the_target_by_another_link",
     [](RunSetup& s) {
         ASSERT_EQ(link(s.path("t.img").c_str(), s.path("t-link.img").c_str()), 0);
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("t-link.img");
         s.errorLines = {"vantrel: t-link.img: refused as the log file: it is the storage of drive 1 (t.img)"};
     },
     5, accessDenied},
    {"log_the_source_descriptor",
     [](RunSetup& s) {
         // The program's descriptors 0 to 2 are the console; the disks follow in order.
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("/proc/self/fd/3");
         s.errorLines = {"vantrel: /proc/self/fd/3: refused as the log file: it is the storage of drive 0 (s.img)"};
     },
     5, accessDenied},
    {"log_a_fifo_nothing_reads",
     [](RunSetup& s) {
         ASSERT_EQ(mkfifo(s.path("pipe").c_str(), 0644), 0);
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("pipe");
         s.errorLines = {"vantrel: pipe: refused as the log file: nothing is reading from it"};
     },
     5, accessDenied},
    {"log_a_fifo_being_read",
     [](RunSetup& s) {
         ASSERT_EQ(mkfifo(s.path("pipe").c_str(), 0644), 0);
         int reader = open(s.path("pipe").c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(reader, 0);
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("pipe");
         s.afterwards = [reader]() {
             char buffer[4096];
             ssize_t n = read(reader, buffer, sizeof buffer);
             close(reader);
             std::string log(buffer, n > 0 ? size_t(n) : 0);
             EXPECT_NE(log.find("No errors encountered during writing process."), std::string::npos) << log;
         };
     },
     0, "Done\\.", {"t.img"}},
    {"log_dev_null",
     [](RunSetup& s) {
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog("/dev/null");
     },
     0, "Done\\.", {"t.img"}},
    {"log_a_block_device",
     [](RunSetup& s) {
         std::string loop = s.loop("o.img");
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog(loop);
         s.errorLines = {"vantrel: " + loop + ": refused as the log file: it is a block device"};
     },
     5, accessDenied},
    {"log_a_loop_over_the_source",
     [](RunSetup& s) {
         std::string loop = s.loop("s.img", 512);
         s.args = {"s.img", "t.img"};
         s.answers = answersWithLog(loop);
         s.errorLines = {"vantrel: " + loop + ": refused as the log file: it is the storage of drive 0 (s.img)"};
     },
     5, accessDenied},
    {"log_the_file_under_a_loop_target",
     [](RunSetup& s) {
         std::string loop = s.loop("t.img");
         s.args = {"s.img", loop};
         s.answers = answersWithLog("t.img");
         s.errorLines = {"vantrel: t.img: refused as the log file: it is the storage of drive 1 (" + loop + ")"};
     },
     5, accessDenied},
};
INSTANTIATE_TEST_SUITE_P(Log, Refusal, testing::ValuesIn(logCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusal of two disks on one file, whose device and inode read {FILE}.
std::string sameStorage(const std::string& a, const std::string& b, uint64_t first, uint64_t last) {
    return "vantrel: " + a + " and " + b + " lie on the same storage (file on {FILE}, bytes " + std::to_string(first) +
           " to " + std::to_string(last) + "); nothing was written";
}

// Two disks of the run on one storage under different names.
const RefusalCase overlapCases[] = {
    {"image_and_loop_over_it",
     [](RunSetup& s) {
         std::string loop = s.loop("s.img");
         s.args = {"s.img", loop};
         s.answers = answersWithLog("");
         s.errorLines = {sameStorage("s.img", loop, 0, 1032191)};
     },
     64, nullptr},
    {"image_and_loop_over_it_from_512",
     [](RunSetup& s) {
         std::string loop = s.loop("s.img", 512);
         s.args = {"s.img", loop};
         s.answers = answersWithLog("");
         s.errorLines = {sameStorage("s.img", loop, 512, 1032191)};
     },
     64, nullptr},
    {"two_loops_over_one_file",
     [](RunSetup& s) {
         std::string first = s.loop("t.img");
         std::string second = s.loop("t.img", 1024);
         s.args = {"s.img", first, second};
         s.answers = answersWithLog("");
         s.errorLines = {sameStorage(first, second, 1024, 1032191)};
     },
     64, nullptr},
    {"loops_over_two_files_copy",
     [](RunSetup& s) {
         std::string from = s.loop("s.img");
         std::string to = s.loop("t.img");
         s.args = {from, to};
         s.answers = answersWithLog("");
     },
     0, "Done\\.", {"t.img"}},
};
INSTANTIATE_TEST_SUITE_P(Overlap, Refusal, testing::ValuesIn(overlapCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input closed: the first disk opened must not take its place.
const RefusalCase inputCases[] = {
    {"closed_standard_input",
     [](RunSetup& s) {
         writeFile(s.path("s.img"), sourceThatAnswersPrompts());
         s.args = {"s.img", "t.img"};
         s.stdinClosed = true;
     },
     4, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Input, Refusal, testing::ValuesIn(inputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A target image larger than the room left on its filesystem: its first write
// fails before any sector is written, rather than the flush after the console
// has said the copy is complete.
TEST(FullFilesystem, ATargetWithoutRoomFailsBeforeAnySectorIsWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    std::string folder = makeRunFolder();
    std::string small = folder + "/small";
    mkdir(small.c_str(), 0755);
    if (std::system(("mount -t tmpfs -o size=1m vantrel-full " + small + " 2>/dev/null").c_str()) != 0) {
        removeFolderUnlessFailed(folder);
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    const uint32_t sectors = 8192;  // 4 MiB, on a filesystem of 1 MiB
    writeFile(folder + "/s.img", diskImage({sectors, Fill::numbered}));
    int target = open((small + "/t.img").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(target, 0);
    ASSERT_EQ(ftruncate(target, off_t(sectors) * 512), 0);
    close(target);

    VantrelRun run = runVantrelIn(folder, {"s.img", "small/t.img"}, scriptOf(answersWithLog("")), 60);
    struct stat st;
    bool stated = stat((small + "/t.img").c_str(), &st) == 0;
    std::string after = readFile(small + "/t.img");
    std::system(("umount " + small).c_str());

    EXPECT_EQ(run.exitCode, 10);
    EXPECT_NE(run.console.find("ERROR: write disk status = 204 (status error)\r\n"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find("Copy successfully complete."), std::string::npos) << run.console;
    std::vector<std::string> others;
    for (const std::string& line : linesOf(run.errors))
        if (line.rfind("drive ", 0) != 0) others.push_back(line);
    EXPECT_EQ(others, std::vector<std::string>{"vantrel: drive 1 (small/t.img): write of sectors 0-125: no room for the "
                                               "image's data: No space left on device"})
        << run.errors;
    ASSERT_TRUE(stated);
    EXPECT_EQ(st.st_size, off_t(sectors) * 512) << "the image never grows or shrinks";
    EXPECT_EQ(st.st_blocks, 0) << "no block of the target was taken";
    EXPECT_TRUE(after == std::string(size_t(sectors) * 512, '\0')) << "a sector was written";
    EXPECT_TRUE(readFile(folder + "/s.img") == diskImage({sectors, Fill::numbered}));
    removeFolderUnlessFailed(folder);
}

// Standard input or output that is a disk: the answers would come from the
// source, or the console would go onto the target.
TEST(ConsoleOnADisk, IsRefusedBeforeAnyPrompt) {
    const struct {
        const char* redirection;
        const char* line;
    } cases[] = {
        {"< s.img > out.txt", "vantrel: standard input is the storage of drive 0 (s.img); nothing was written"},
        {"< answers.txt >> t.img", "vantrel: standard output is the storage of drive 1 (t.img); nothing was written"},
    };
    for (const auto& c : cases) {
        std::string folder = makeRunFolder();
        std::string image = sourceThatAnswersPrompts();
        writeFile(folder + "/s.img", image);
        writeFile(folder + "/t.img", diskImage(blank));
        writeFile(folder + "/answers.txt", scriptOf(answersWithLog("")));
        std::string command = "cd " + folder + " && " + VANTREL_BINARY + " s.img t.img " + c.redirection +
                              " 2> err.txt; echo $? > status.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(readFile(folder + "/status.txt"), "64\n") << c.redirection;
        EXPECT_EQ(readFile(folder + "/err.txt"), std::string(c.line) + "\n") << c.redirection;
        EXPECT_TRUE(readFile(folder + "/s.img") == image) << c.redirection;
        EXPECT_TRUE(readFile(folder + "/t.img") == diskImage(blank)) << c.redirection;
        removeFolderUnlessFailed(folder);
    }
}

}  // namespace
