// The host edition's command line: what it sets up, and every way it is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_test_files.h"
#include "pc/host/command_line.h"

namespace {

// Compared literally: the whole text must follow a refusal with status 64, and it must also be how
// the --help output starts.
const std::string usage = "usage: vantrel [OPTION]... DISK [DISK [DISK [DISK]]]\n";

class HostCommandLine : public testing::Test {
protected:
    // Each image has 8 sectors, 4096 bytes. Five exist so that the case with too many disks is
    // refused for their number and not for a missing file.
    void SetUp() override {
        for (const char* name : {"a.img", "b.img", "c.img", "d.img", "e.img"})
            hosttest::makeImage(folder.file(name), 8);
    }
    std::string disk(const char* name) const { return folder.file(name); }

    hosttest::TempFolder folder;
};

TEST_F(HostCommandLine, RefusesWithOneLineAndTheUsage) {
    // The expected line is matched in full, so a change of wording in the parser has to be made
    // here too. Most numeric cases sit just outside a limit, such as 1025 cylinders where 1024 is
    // the highest, or 3601 seconds where 3600 is. Status 64 marks a bad command line and 66 a disk
    // that cannot be opened.
    const struct {
        std::vector<std::string> args;  // "@x" stands for the image x.img of the folder
        int status;
        std::string line;               // without the "vantrel: " lead and the line feed
    } cases[] = {
        {{"--bogus", "@a"}, 64, "unknown option '--bogus'"},
        {{"-x", "@a"}, 64, "unknown option '-x'"},
        {{}, 64, "no DISK given"},
        {{"--memory=2"}, 64, "no DISK given"},
        {{"@a", "@b", "@c", "@d", "@e"}, 64, "more than four DISKs given"},
        {{"--geometry", "@a"}, 64, "--geometry: needs a value"},
        {{"--geometry=", "@a"}, 64, "--geometry=: needs a value"},
        {{"--no-ebios=1", "@a"}, 64, "--no-ebios=1: takes no value"},
        {{"--geometry=0:0/16/63", "@a"}, 64, "--geometry=0:0/16/63: cylinders must be 1..1024"},
        {{"--geometry=0:1025/16/63", "@a"}, 64, "--geometry=0:1025/16/63: cylinders must be 1..1024"},
        {{"--geometry=0:1024/257/63", "@a"}, 64, "--geometry=0:1024/257/63: heads must be 0..256"},
        {{"--geometry=0:1024/16/64", "@a"}, 64, "--geometry=0:1024/16/64: sectors per track must be 0..63"},
        {{"--geometry=0:1024/16", "@a"}, 64, "--geometry=0:1024/16: expected N:C/H/S"},
        {{"--geometry=4:1/1/1", "@a"}, 64, "--geometry=4:1/1/1: the drive must be 0..3"},
        {{"--geometry=1:1/1/1", "@a"}, 64, "--geometry=1:1/1/1: there is no drive 1"},
        {{"--sector-size=2:512", "@a", "@b"}, 64, "--sector-size=2:512: there is no drive 2"},
        {{"--sector-size=0:65536", "@a"}, 64, "--sector-size=0:65536: the bytes per sector must be 0..65535"},
        {{"--ebios=123/0001", "@a"}, 64, "--ebios=123/0001: expected VV/BBBB[/SS] in hex"},
        {{"--ebios=21/1G", "@a"}, 64, "--ebios=21/1G: expected VV/BBBB[/SS] in hex"},
        {{"--ebios=21", "@a"}, 64, "--ebios=21: expected VV/BBBB[/SS] in hex"},
        {{"--ebios=01/0001/", "@a"}, 64, "--ebios=01/0001/: function 48h fills 1A or 1E bytes"},
        {{"--ebios=01/0001/42", "@a"}, 64, "--ebios=01/0001/42: function 48h fills 1A or 1E bytes"},
        {{"--ebios=01/0001/1E/1", "@a"}, 64, "--ebios=01/0001/1E/1: expected VV/BBBB[/SS] in hex"},
        {{"--edd-geometry=0:0/63", "@a"}, 64, "--edd-geometry=0:0/63: heads must be 1..255"},
        {{"--edd-geometry=0:16/64", "@a"}, 64, "--edd-geometry=0:16/64: sectors per track must be 1..63"},
        {{"--edd-geometry=0:16", "@a"}, 64, "--edd-geometry=0:16: expected N:H/S"},
        {{"--edd-geometry=4:16/63", "@a"}, 64, "--edd-geometry=4:16/63: the drive must be 0..3"},
        {{"--memory=15", "@a"}, 64, "--memory=15: the number of blocks must be 0..14"},
        {{"--memory=-1", "@a"}, 64, "--memory=-1: the number of blocks must be 0..14"},
        {{"--clock=1573040:1", "@a"}, 64, "--clock=1573040:1: expected START:STEP, each 0..1573039"},
        {{"--clock=5", "@a"}, 64, "--clock=5: expected START:STEP, each 0..1573039"},
        {{"--fault=1:read:5:16", "@a"}, 64, "--fault=1:read:5:16: there is no drive 1"},
        {{"--fault=0:erase:5:16", "@a"}, 64,
         "--fault=0:erase:5:16: the operation must be read, write, stdread, params or edd"},
        {{"--fault=0:read:9-5:16", "@a"}, 64,
         "--fault=0:read:9-5:16: the sectors must be FIRST or FIRST-LAST in decimal, FIRST <= LAST"},
        {{"--fault=0:read:5:256", "@a"}, 64,
         "--fault=0:read:5:256: the status must be 0..255 (decimal or 0x hex), short or corrupt"},
        {{"--fault=0:read:5:0x1ff", "@a"}, 64,
         "--fault=0:read:5:0x1ff: the status must be 0..255 (decimal or 0x hex), short or corrupt"},
        {{"--fault=0:read:5", "@a"}, 64, "--fault=0:read:5: expected N:OP:FIRST[-LAST]:STATUS"},
        {{"--fault=0:params:short", "@a"}, 64, "--fault=0:params:short: a query fault needs a status number"},
        {{"--fault=0:stdread:5:short", "@a"}, 64,
         "--fault=0:stdread:5:short: short applies to extended transfers, which stdread does not cover"},
        {{"--nbd-timeout=0", "@a"}, 64, "--nbd-timeout=0: the seconds must be 1..3600"},
        {{"--nbd-timeout=3601", "@a"}, 64, "--nbd-timeout=3601: the seconds must be 1..3600"},
        {{"--nbd-timeout=", "@a"}, 64, "--nbd-timeout=: needs a value"},
        {{"@a", "nbd+unix:///?socket=/nonexistent/d.sock"}, 66,
         VANTREL_HAVE_NBD ? "nbd+unix:///?socket=/nonexistent/d.sock: connect: No such file or directory"
                          : "nbd+unix:///?socket=/nonexistent/d.sock: this vantrel was built without libnbd and cannot "
                            "reach NBD exports"},
        {{"@a", "@b", "@a"}, 64, "@a and @a are the same disk"},
        {{"@a", "@link"}, 64, "@a and @link are the same disk"},
        {{"@missing"}, 66, "@missing: No such file or directory"},
        {{"@a", "@folder"}, 66, "@folder: Is a directory"},
    };
    // A hard link is the same file under a second name, so the refusal of @a with @link cannot
    // come from comparing paths. The directory below takes an image's name to reach the "Is a
    // directory" answer.
    ASSERT_EQ(link(disk("a.img").c_str(), disk("link.img").c_str()), 0);
    ASSERT_EQ(mkdir(disk("folder.img").c_str(), 0755), 0);
    // Replaces each @ and the letters after it with a path in the test's folder and copies
    // everything else. "@missing: No such file or directory" ends the name at the colon and
    // becomes the path of missing.img followed by the rest. It runs over both the arguments and
    // the expected line, since messages quote the paths as given.
    auto expand = [&](const std::string& s) {
        std::string out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '@') {
                out += s[i];
                continue;
            }
            size_t end = i + 1;
            while (end < s.size() && isalpha(uint8_t(s[end]))) ++end;
            out += disk((s.substr(i + 1, end - i - 1) + ".img").c_str());
            // The loop's own increment then lands on end, the first character after the name.
            i = end - 1;
        }
        return out;
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(expand(a));
        hosttest::SetUp s = hosttest::setUp(args);
        // Only status 64 is followed by the usage; a disk that fails to open gets its single line,
        // as the command line itself was well formed.
        std::string expected = "vantrel: " + expand(c.line) + "\n" + (c.status == 64 ? usage : "");
        EXPECT_EQ(s.status, c.status) << c.line;
        EXPECT_EQ(s.err, expected);
        EXPECT_EQ(s.out, "");
        // A refusal must leave no machine behind, besides printing nothing on standard output.
        EXPECT_FALSE(s.machine);
    }
}

TEST_F(HostCommandLine, HelpAndVersionAnswerOnStandardOutput) {
    // The unknown option after --help is not complained about: help is answered with status 0 and
    // an empty error output.
    hosttest::SetUp help = hosttest::setUp({"--help", "--bogus"});
    EXPECT_EQ(help.status, 0);
    // Only the start is compared, because the help text goes on after the usage line.
    EXPECT_EQ(help.out.compare(0, usage.size(), usage), 0) << help.out;
    EXPECT_EQ(help.err, "");
    hosttest::SetUp version = hosttest::setUp({"--version"});
    EXPECT_EQ(version.status, 0);
    // The name and version, then one line of features, each + (compiled in) or - and its name.
#if defined(VANTREL_HAVE_NBD) && VANTREL_HAVE_NBD
    EXPECT_EQ(version.out, "vantrel 0.7b\nFeatures: +nbd\n");
#else
    // This branch also serves a build that defines the macro as 0, which is why the condition
    // tests both its presence and its value.
    EXPECT_EQ(version.out, "vantrel 0.7b\nFeatures: -nbd\n");
#endif
}

TEST_F(HostCommandLine, WritesOneLinePerDrive) {
    // The -- between the disks ends the options and is not itself taken as a disk, so b.img is
    // still drive 1.
    hosttest::SetUp s = hosttest::setUp({disk("a.img"), "--", disk("b.img")});
    // Status -1 means that set-up succeeded and there is no exit status yet.
    ASSERT_EQ(s.status, -1) << s.err;
    // A cylinder of 16 heads and 63 sectors has 1008 sectors. Eight sectors do not fill one, so
    // the geometry has 0 cylinders and CHS reaches nothing.
    EXPECT_EQ(s.err, "drive 0: " + disk("a.img") + ", 4096 bytes (8 sectors); standard geometry 0/16/63, CHS reaches 0 sectors\n"
                     "drive 1: " + disk("b.img") + ", 4096 bytes (8 sectors); standard geometry 0/16/63, CHS reaches 0 sectors\n");
    EXPECT_EQ(s.out, "");
}

// What CHS mode reaches of each drive, and the warning for a drive whose
// heads or sectors per track are not drive 0's.
TEST_F(HostCommandLine, DriveLinesGiveGeometryAndChsReach) {
    const std::string differs =
        ": its heads or sectors per track differ from drive 0's: in CHS mode its sectors are placed by the "
        "source's cylinder/head/sector addresses, not by sector number, so it will not hold a sector-for-sector "
        "copy; EBIOS mode or --geometry avoid it\n";
    // Cylinders are whole ones: 2100 / 1008 gives 2, so CHS reaches 2016 sectors. An image of 1100
    // cylinders with 16 heads is over the limit of 1024 and is shown as 550 with 32, still 1108800
    // sectors. A geometry forced to 10/4/25 reaches 10 * 4 * 25 = 1000. One forced to 3/16/63
    // would cover 3024, but the image ends at 2016. That last case gives no warning, since only
    // the cylinders differ.
    const struct {
        std::vector<std::string> options;
        uint64_t sectors[2];
        std::string lines[2];  // what follows "drive N: PATH, ... sectors)" for each drive
        bool warned[2];
    } cases[] = {
        {{}, {2016, 2100}, {"standard geometry 2/16/63, CHS reaches 2016 sectors",
                            "standard geometry 2/16/63, CHS reaches 2016 sectors"}, {false, false}},
        {{}, {16450560, 1100 * 16 * 63}, {"standard geometry 1024/255/63, CHS reaches 16434495 sectors",
                                          "standard geometry 550/32/63, CHS reaches 1108800 sectors"},
         {false, true}},
        {{"--geometry=1:10/4/25"}, {2016, 2016}, {"standard geometry 2/16/63, CHS reaches 2016 sectors",
                                                 "standard geometry 10/4/25, CHS reaches 1000 sectors"},
         {false, true}},
        {{"--geometry=0:3/16/63"}, {2016, 2016}, {"standard geometry 3/16/63, CHS reaches 2016 sectors",
                                                 "standard geometry 2/16/63, CHS reaches 2016 sectors"},
         {false, false}},
    };
    // Both images are written anew for each case under the same two names, so the sizes of one
    // case do not carry over to the next.
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        std::string expected;
        for (int i = 0; i < 2; ++i) {
            std::string image = folder.file("g" + std::to_string(i) + ".img");
            hosttest::makeImage(image, c.sectors[i], false);
            args.push_back(image);
            // The byte count is built from 512-byte sectors, so 2016 sectors must be reported as
            // 1032192 bytes.
            expected += "drive " + std::to_string(i) + ": " + image + ", " + std::to_string(c.sectors[i] * 512) +
                        " bytes (" + std::to_string(c.sectors[i]) + " sectors); " + c.lines[i] + "\n";
            // The warning comes directly after the line of its own drive. Drive 0 is the one
            // compared against, so no case expects it there.
            if (c.warned[i]) expected += "drive " + std::to_string(i) + differs;
        }
        hosttest::SetUp s = hosttest::setUp(args);
        EXPECT_EQ(s.status, -1) << s.err;
        EXPECT_EQ(s.err, expected);
    }
}

// Calls the parser alone, so the disks named here need not exist. Several values sit on the edge
// of what is accepted: 1024 cylinders, 256 heads, 0 sectors per track and 0 memory blocks.
TEST_F(HostCommandLine, SetsUpThePcTheOptionsDescribe) {
    host::HostOptions o;
    host::CommandAction action;
    std::string error;
    ASSERT_TRUE(host::parseCommandLine({"--geometry=1:1024/256/0", "--ebios=30/0007", "--sector-size=0:4096",
                                        "--fault=0:read:7-9:corrupt", "--fault=1:edd:0x31", "--memory=0",
                                        "--refuse-free", "--clock=5:18", "--", "-a", "b"},
                                       o, action, error))
        << error;
    EXPECT_EQ(action, host::CommandAction::run);
    // After -- even "-a" is a disk name, and the disks keep the order in which they were given,
    // which is their drive number.
    EXPECT_EQ(o.disks, (std::vector<std::string>{"-a", "b"}));
    ASSERT_TRUE(o.geometry[1]);
    // A drive without a --geometry of its own keeps an empty entry, which is how an unset geometry
    // differs from one with zeros in it.
    EXPECT_FALSE(o.geometry[0]);
    EXPECT_EQ(o.geometry[1]->cylinders, 1024);
    EXPECT_EQ(o.geometry[1]->heads, 256);
    EXPECT_EQ(o.geometry[1]->sectors, 0);
    EXPECT_TRUE(o.extensions);
    // Both --ebios fields are read as hex without a prefix, so 30 means 30h and not thirty.
    EXPECT_EQ(o.ebiosVersion, 0x30);
    EXPECT_EQ(o.ebiosApiBitmap, 0x0007);
    EXPECT_EQ(o.sectorSize[0], 4096);
    // An ASSERT, because the lines below index both faults and must not run when there are fewer.
    ASSERT_EQ(o.faults.size(), 2u);
    EXPECT_EQ(o.faults[0].op, host::FaultOp::read);
    // FIRST-LAST is inclusive at both ends: 7-9 is stored as 7 and 9.
    EXPECT_EQ(o.faults[0].first, 7u);
    EXPECT_EQ(o.faults[0].last, 9u);
    EXPECT_EQ(o.faults[0].effect, host::FaultEffect::corrupt);
    EXPECT_EQ(o.faults[1].drive, 1);
    EXPECT_EQ(o.faults[1].op, host::FaultOp::edd);
    EXPECT_EQ(o.faults[1].status, 0x31);
    EXPECT_EQ(o.memoryBlocks, 0u);
    EXPECT_TRUE(o.refuseFree);
    EXPECT_TRUE(o.clockScripted);
    EXPECT_EQ(o.clockStart, 5u);
    EXPECT_EQ(o.clockStep, 18u);

    // The same options object is used again, and the parse above left extensions true in it. The
    // false expected here therefore has to come from this parse, where --no-ebios follows --ebios.
    ASSERT_TRUE(host::parseCommandLine({"--ebios=30/0007", "--no-ebios", "x"}, o, action, error));
    EXPECT_FALSE(o.extensions);

    // A fresh object, so nothing from the earlier parses can satisfy the checks. Three disks are
    // needed because --edd-geometry names drive 2. Its 255 heads and 1 sector per track are the
    // highest and lowest values allowed, and the third --ebios field, 1E, is the hex size 30.
    host::HostOptions edd;
    ASSERT_TRUE(host::parseCommandLine({"--ebios=01/0001/1E", "--edd-geometry=2:255/1", "a", "b", "c"}, edd, action,
                                       error))
        << error;
    EXPECT_EQ(edd.ebiosVersion, 0x01);
    EXPECT_EQ(edd.eddResultSize, 0x1E);
    ASSERT_TRUE(edd.eddGeometry[2]);
    EXPECT_EQ(edd.eddGeometry[2]->heads, 255u);
    EXPECT_EQ(edd.eddGeometry[2]->sectors, 1u);
    EXPECT_FALSE(edd.eddGeometry[0]);
}

}  // namespace
