// Whole runs of vantrel on small image files with scripts of answers: the
// console byte for byte, the exit code, the log and every disk afterwards.
#include <gtest/gtest.h>

#include "answers.h"
#include "run_vantrel.h"

namespace {

// Tables of cases drive one parameterized test. For each case it builds the disks, runs the
// program with the case's options and scripted answers, and compares the console and any named log
// with stored transcripts. It then works out what each disk should hold, starting from the image
// it was given and laying the copied sectors over it, and compares that with the file left in the
// run folder. The tables follow the dialogue: the start, the choice of source and access, the
// plan, and the passes that copy and verify.
const uint32_t small = 2016;  // two cylinders of 16 heads and 63 sectors
// Only descriptions: every run makes its own images from them, so cases share no disk data. The
// two fills differ in every sector, which shows exactly how far a copy came.
const Disk source{small, Fill::numbered};
const Disk blank{small, Fill::marked};

// What a disk must hold after the run: the source's first `copied` sectors,
// the rest as it was.
struct DiskCheck {
    size_t disk;
    // Counted from sector 0. With 504, sectors 0 to 503 must equal the source and the rest must
    // keep the target's own fill.
    uint32_t copied;
    int64_t inverted = -1;  // a sector stored with every byte inverted, -1 for none
};

// The tables fill these fields by position, so a new field belongs at the end with a default. The
// name serves as test name and as transcript file name: it may hold only letters, digits and
// underscores, and must be unique across all the tables, or two cases would share one transcript.
struct TranscriptCase {
    const char* name;
    std::vector<Disk> disks;
    std::vector<std::string> options;
    std::vector<Answer> answers;
    int exitCode;
    std::vector<DiskCheck> disksAfter;  // every disk not listed must be unchanged
    const char* log = nullptr;          // the log file the answers name, compared with NAME.log
};

// GoogleTest finds this by argument lookup and prints the case's name in messages; otherwise it
// would dump the bytes of the struct.
void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.name; }

class Transcript : public testing::TestWithParam<TranscriptCase> {};

TEST_P(Transcript, ConsoleExitCodeLogAndDisks) {
    const TranscriptCase& c = GetParam();
    std::vector<std::string> options = c.options;
    bool clockGiven = false;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    for (const std::string& o : options) clockGiven |= o.rfind("--clock=", 0) == 0;
    // Transcripts are compared byte for byte, so a case that sets no clock gets the same fixed one
    // on every run.
    if (!clockGiven) options.push_back("--clock=1000:0");
    VantrelRun run = runVantrel(c.disks, options, scriptOf(c.answers));
    // A missing transcript ends only the helper, so the exit code and the disks are still checked.
    expectTranscript(c.name, run.console);
    expectPromptsInOrder(c.answers, run.console);
    EXPECT_EQ(run.exitCode, c.exitCode);
    // The log is read from the run folder, so c.log must repeat the name given at the log prompt.
    // A case that logs elsewhere, such as to /dev/full, leaves it null.
    if (c.log != nullptr) expectTranscript(c.name, run.file(c.log), ".log");
    // Copied data is always taken from disk 0. A case whose source is another disk can therefore
    // list no copied sectors; those in the tables stop before the copy.
    std::string sourceImage = diskImage(c.disks.at(0));
    // The source is checked along with the targets, so a run that writes to it fails too.
    for (size_t i = 0; i < c.disks.size(); ++i) {
        std::string before = diskImage(c.disks[i]);
        // Without a matching entry this stays the starting image, which is how an unlisted disk is
        // required to be unchanged.
        std::string expected = before;
        for (const DiskCheck& check : c.disksAfter)
            if (check.disk == i) {
                expected.replace(0, size_t(check.copied) * 512, sourceImage, 0, size_t(check.copied) * 512);
                // The inversion comes after the copy, so it flips source data and not the old
                // fill. For sector 1000 it changes bytes 512000 to 512511.
                if (check.inverted >= 0)
                    for (size_t b = 0; b < 512; ++b) expected[size_t(check.inverted) * 512 + b] ^= '\xFF';
            }
        std::string after = run.disk(i);
        // A failure here leaves the test at once and skips the removal below, so the folder stays
        // as it would after any other failure.
        ASSERT_EQ(after.size(), expected.size()) << "disk " << i;
        // Comparing inside EXPECT_TRUE keeps the images, about a megabyte each, out of the failure
        // message.
        EXPECT_TRUE(after == expected) << "disk " << i << " holds other data than expected";
    }
    removeFolderUnlessFailed(run.folder);
}


// sameGeometry(2, "10/4/25") gives --geometry=0:10/4/25 and --geometry=1:10/4/25.
std::vector<std::string> sameGeometry(int drives, const std::string& chs) {
    std::vector<std::string> options;
    for (int i = 0; i < drives; ++i) options.push_back("--geometry=" + std::to_string(i) + ":" + chs);
    return options;
}

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An empty line accepts the first confirmation. Anything else there, even a single blank or the
// end of input, must give exit code 4, while input that ends at a later prompt must give 0. The
// last case sends CR LF line ends and declines at the second confirmation. No case lists a changed
// disk, so none may write.
const TranscriptCase startCases[] = {
    {"first_confirmation_blank", {source, blank}, {}, {{askStart, " \n"}}, 4, {}},
    {"first_confirmation_text", {source, blank}, {}, {{askStart, "no thanks\n"}}, 4, {}},
    {"first_confirmation_end_of_input", {source, blank}, {}, {}, 4, {}},
    {"source_prompt_end_of_input", {source, blank}, {}, {{askStart, "\n"}}, 0, {}},
    {"target_prompt_end_of_input", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "0\n"}, {askEbios, "N\n"}},
     0, {}},
    {"second_confirmation_end_of_input", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "0\n"}, {askEbios, "N\n"}, {askTarget1, "Y\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "run.log\n"}},
     0, {}, "run.log"},
    {"crlf_answers", {source, blank}, {},
     {{askStart, "\r\n"}, {askSource, "0\r\n"}, {askEbios, "n\r\n"}, {askTarget1, "y\r\n"}, {askBlockSize, "\r\n"},
      {askVerify, "n\r\n"}, {askLog, "\r\n"}, {askStart, "stop\r\n"}},
     0, {}},
};
// The lambda puts the case name in place of an index, as in
// Start/Transcript.ConsoleExitCodeLogAndDisks/crlf_answers.
INSTANTIATE_TEST_SUITE_P(Start, Transcript, testing::ValuesIn(startCases),
                         [](const auto& info) { return std::string(info.param.name); });

// This describes 1023 * 16 * 63 = 1031184 sectors, far more than the images hold. The case that
// uses it declines the last confirmation, so nothing is copied. It must be defined before the
// table, which copies it during initialization.
const std::vector<std::string> bigChs = sameGeometry(2, "1023/16/63");

// A source answer is judged by its first character: "2 is the one" goes on, while " 1" and "4"
// must end with 1. Choosing EBIOS without support, or with 4096-byte sectors, must end with 8. A
// failing edd call gives 7, but with status 0 the dialogue goes on; a failing params call gives 5.
// The check prompt is scripted only after a yes to EBIOS. No case reaches a copy.
const TranscriptCase surveyCases[] = {
    {"chs_typical_dialogue", {source, blank}, bigChs,
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "\n"}, {askLog, "\n"}, {askStart, "no\n"}},
     0, {}},
    {"source_digit_with_text", {source, blank, blank}, {},
     {{askStart, "\n"}, {askSource, "2 is the one\n"}, {askEbios, "N\n"}, {askTarget0, "\n"}, {askTarget1, "n\n"},
      {askBlockSize, "\n"}, {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"source_blank_first", {source, blank}, {}, {{askStart, "\n"}, {askSource, " 1\n"}}, 1, {}},
    {"source_four", {source, blank}, {}, {{askStart, "\n"}, {askSource, "4\n"}}, 1, {}},
    {"ebios_found_default", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "n\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"ebios_30_full_bitmap", {source, blank}, {"--ebios=30/0007"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askCheck, "\n"}, {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"ebios_other_version", {source, blank}, {"--ebios=10/0005"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"ebios_without_bit0", {source, blank}, {"--ebios=21/0004"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"no_ebios_chosen_anyway", {source, blank}, {"--no-ebios"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}},
     8, {}},
    {"sector_size_4096", {source, blank}, {"--sector-size=0:4096"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}},
     8, {}},
    {"edd_failure", {source, blank}, {"--fault=0:edd:1"}, {{askStart, "\n"}, {askSource, "\n"}}, 7, {}},
    {"edd_carry_without_status", {source, blank}, {"--fault=0:edd:0"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"params_failure", {source, blank}, {"--fault=0:params:0xAA"}, {{askStart, "\n"}, {askSource, "\n"}}, 5, {}},
    {"ebios_wrong_selection", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "maybe\n"}},
     0, {}},
    {"zero_heads_geometry", {source, blank}, {"--geometry=0:2/0/63", "--no-ebios"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}},
     200, {}},
};
INSTANTIATE_TEST_SUITE_P(Survey, Transcript, testing::ValuesIn(surveyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Target prompts skip the source, so source 1 of four disks is asked about 0, 2 and 3. Having no
// target must end with 6. Block sizes 0, 128 and "12 " end the dialogue with 0, while $7f, which
// is 127, goes on. The memory cases raise the limit step by step to fail at a later request: 0
// ends with 2, 1 fails at the check with 9, and 2 fails with 3 when two targets are to be
// verified. All disks must stay unchanged.
const TranscriptCase planCases[] = {
    {"no_targets_declined", {source, blank, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "n\n"}, {askTarget2, "x\n"}},
     6, {}},
    {"no_targets_single_disk", {source}, {}, {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}}, 6, {}},
    {"source_1_of_four", {blank, source, blank, blank}, {},
     {{askStart, "\n"}, {askSource, "1\n"}, {askEbios, "N\n"}, {askTarget0, "n\n"}, {askTarget2, "y\n"},
      {askTarget3, " \n"}, {askBlockSize, "\n"}, {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"target_list_trailing_separator", {blank, blank, source}, {},
     {{askStart, "\n"}, {askSource, "2\n"}, {askEbios, "N\n"}, {askTarget0, "\n"}, {askTarget1, "\n"},
      {askBlockSize, "\n"}, {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"targets_1_and_3", {source, blank, blank, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askTarget2, "n\n"},
      {askTarget3, "Y\n"}, {askBlockSize, "\n"}, {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"block_size_zero", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "0\n"}},
     0, {}},
    {"block_size_128", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "128\n"}},
     0, {}},
    {"block_size_trailing_blank", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "12 \n"}},
     0, {}},
    {"block_size_hex", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "$7f\n"},
      {askVerify, "\n"}, {askLog, "\n"}, {askStart, "x\n"}},
     0, {}},
    {"verify_wrong_selection_after_check", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askCheck, "Y\n"}, {askVerify, "ok\n"}},
     0, {}},
    {"memory_none", {source, blank}, {"--memory=0"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"}},
     2, {}},
    {"memory_for_check", {source, blank}, {"--memory=1"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askCheck, "Y\n"}},
     9, {}},
    {"memory_for_second_verify", {source, blank, blank}, {"--memory=2"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askTarget2, "\n"},
      {askBlockSize, "\n"}, {askVerify, "Y\n"}},
     3, {}},
    {"refused_releases", {source, blank, blank}, {"--refuse-free"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askTarget2, "\n"},
      {askBlockSize, "\n"}, {askCheck, "Y\n"}, {askVerify, "Y\n"}, {askLog, "run.log\n"}, {askStart, "x\n"}},
     0, {},
     "run.log"},
    {"log_in_missing_folder", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "no/such/folder/run.log\n"}},
     3, {}},
    {"answers_run_short", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}},
     0, {}},
};
INSTANTIATE_TEST_SUITE_P(Plan, Transcript, testing::ValuesIn(planCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 10 * 4 * 25 = 1000 sectors, exactly the size of the two disks below. That is 7 blocks of 126
// with 118 sectors left over, or 22 blocks of 44 with 32 left over.
const std::vector<std::string> thousand = sameGeometry(2, "10/4/25");
const Disk source1000{1000, Fill::numbered};
const Disk blank1000{1000, Fill::marked};
const Disk largerSource{2516, Fill::numbered};  // 500 sectors past the standard area

// Copied counts follow from whole blocks of 126. A write fault at sector 600 lies in the block
// from 504 to 629, so 504 sectors remain copied; one at 130 leaves 126, and a read fault at 5
// leaves none. Faults in the verify pass come after a full copy. A corrupted check read at sector
// 0 must stop the run before any write, but one at 2100 lies past the 2016 checked sectors and
// must not matter. A full log device gives 101 although the copy is complete.
const TranscriptCase passCases[] = {
    {"copy_chs_one_target", {source, blank}, {"--clock=100:20"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "copy.log\n"}, {askStart, "\n"}},
     0, {{1, small}},
     "copy.log"},
    {"copy_ebios_two_targets_verify", {source, blank, blank}, {"--clock=0:91"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askTarget2, "\n"},
      {askBlockSize, "\n"}, {askCheck, "N\n"}, {askVerify, "Y\n"}, {askLog, "run.log\n"}, {askStart, "\n"}},
     0,
     {{1, small}, {2, small}}, "run.log"},
    {"copy_range_1000", {source1000, blank1000}, thousand,
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "\n"}},
     0, {{1, 1000}}},
    {"copy_block_size_300_is_44", {source1000, blank1000}, thousand,
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "300\n"},
      {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "\n"}},
     0, {{1, 1000}}},
    {"write_failure_one_of_two", {source, blank, blank}, {"--fault=1:write:600:0xCC"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askTarget2, "\n"},
      {askBlockSize, "\n"}, {askVerify, "Y\n"}, {askLog, "run.log\n"}, {askStart, "\n"}},
     
     10, {{1, 504}, {2, small}}, "run.log"},
    {"write_failure_only_target", {source, blank}, {"--fault=1:write:130:128"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "run.log\n"}, {askStart, "\n"}},
     10,
     {{1, 126}}, "run.log"},
    {"source_read_failure_first_block", {source, blank}, {"--fault=0:read:5:16"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "run.log\n"}, {askStart, "\n"}},
     10, {},
     "run.log"},
    {"verify_read_failure", {source, blank, blank}, {"--fault=2:read:300:0x10"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askTarget2, "\n"},
      {askBlockSize, "\n"}, {askVerify, "Y\n"}, {askLog, "run.log\n"}, {askStart, "\n"}},
     10,
     {{1, small}, {2, small}}, "run.log"},
    {"verify_mismatch_last_target", {source, blank}, {"--fault=1:write:1000:corrupt"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "Y\n"}, {askLog, "run.log\n"}, {askStart, "\n"}},
     
     10, {{1, small, 1000}}, "run.log"},
    {"translation_check_equal", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askCheck, "Y\n"}, {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "\n"}},
     0, {{1, small}}},
    {"translation_check_mismatch", {source, blank}, {"--fault=0:stdread:0:corrupt"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askCheck, "Y\n"}, {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "\n"}},
     10, {}},
    {"translation_check_skipped_past_standard_area", {largerSource, {2516, Fill::marked}},
     {"--fault=0:stdread:2100:corrupt"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askCheck, "Y\n"}, {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "\n"}},
     0, {{1, 2516}}},
    {"short_read", {source, blank}, {"--fault=0:read:130:short"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "Y\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askCheck, "N\n"}, {askVerify, "N\n"}, {askLog, "\n"}, {askStart, "\n"}},
     10, {{1, 126}}},
    {"midnight_crossing", {source, blank}, {"--clock=1573000:7"},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "run.log\n"}, {askStart, "\n"}},
     0, {{1, small}},
     "run.log"},
    {"log_on_full_disk", {source, blank}, {},
     {{askStart, "\n"}, {askSource, "\n"}, {askEbios, "N\n"}, {askTarget1, "\n"}, {askBlockSize, "\n"},
      {askVerify, "N\n"}, {askLog, "/dev/full\n"}, {askStart, "\n"}},
     101, {{1, small}}},
};
INSTANTIATE_TEST_SUITE_P(Pass, Transcript, testing::ValuesIn(passCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
