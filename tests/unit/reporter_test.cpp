// The fatal error reporter and the runtime's exit machinery.
#include <gtest/gtest.h>

#include "fake_machine.h"
#include "fatal/error_reporter.h"
#include "fatal/error_texts.h"
#include "pc/runtime.h"

namespace {

// Ends a simulated process in different ways and compares the exit status and the one line the
// error reporter writes. endWith either halts normally or sets up the runtime's exit state and
// walks the exit procedures by hand, returning both results in an Ended. The reporter is installed
// anew for each run, before the process ends. Other tests go through rt::runError and check the
// text table directly.
struct Ended {
    int status;
    std::string report;
};

// Relies on rt::halt not returning, as the error setup below it has no else. Whether an error
// address is set separates the two cases, not the code.
Ended endWith(uint16_t code, bool runtimeError, uint16_t segment = 0x0012, uint16_t offset = 0x0ABC) {
    FakeMachine m;
    installErrorReporter();
    int status = runToEnd([&] {
        if (!runtimeError) rt::halt(code);
        rt::ExitState& e = rt::exitState();
        e.exitCode = code;
        e.errorAddressSet = true;
        e.errorSegment = segment;
        e.errorOffset = offset;
        // What the runtime does at the end of a process that failed.
        while (e.exitProc != nullptr) {
            // The pointer is cleared before the call so that a procedure can put the next one in
            // its place; clearing it afterwards would lose that one, and not clearing it could
            // loop forever.
            void (*p)() = e.exitProc;
            e.exitProc = nullptr;
            p();
        }
        EXPECT_FALSE(e.errorAddressSet);  // so the runtime adds no line of its own
        // The status is one byte, so code 258 (0102h) ends as 2.
        m.endProcess(uint8_t(code));
    });
    return {status, m.report};
}

}  // namespace

TEST(ErrorReporter, ReportLine) {
    // Code 258 must be reduced to 2 in the line as well as in the status. Code 0 still gets a line
    // because its address is set.
    struct Case {
        uint16_t code;
        uint16_t segment, offset;
        const char* line;
        int status;
    } cases[] = {
        {2, 0x0012, 0x0ABC, "Korvan runtime error 2 (File not found) at 0012:0ABC.\r\n", 2},
        {7, 0x0012, 0x0ABC, "Korvan runtime error 7 (Memory control blocks destroyed) at 0012:0ABC.\r\n", 7},
        {105, 0x0012, 0x0ABC, "Korvan runtime error 105 (File not open for output) at 0012:0ABC.\r\n", 105},
        {258, 0x0012, 0x0ABC, "Korvan runtime error 2 (File not found) at 0012:0ABC.\r\n", 2},
        {0, 0, 5, "Korvan runtime error 0 (Unknown) at 0000:0005.\r\n", 0},
        {44, 0xFFFF, 0xBEEF, "Korvan runtime error 44 (Unknown) at FFFF:BEEF.\r\n", 44},
        {200, 0, 0x10, "Korvan runtime error 200 (Division by zero) at 0000:0010.\r\n", 200},
    };
    for (const Case& c : cases) {
        Ended e = endWith(c.code, true, c.segment, c.offset);
        EXPECT_EQ(e.report, c.line);
        EXPECT_EQ(e.status, c.status);
    }
}

// Nonzero codes such as 4 and 255 stay silent too, since a plain halt sets no error address.
TEST(ErrorReporter, SilentWithoutRuntimeError) {
    for (uint16_t code : {0, 1, 4, 9, 255}) {
        Ended e = endWith(code, false);
        EXPECT_EQ(e.report, "");
        EXPECT_EQ(e.status, code);
    }
}

TEST(ErrorReporter, RuntimeErrorThroughTheExitMachineryWritesOneLine) {
    FakeMachine m;
    installErrorReporter();
    // No address is passed, yet the line must name 0012:0ABC.
    int status = runToEnd([] { rt::runError(101, nullptr); });
    EXPECT_EQ(status, 101);
    EXPECT_EQ(m.report, "Korvan runtime error 101 (Disk write error) at 0012:0ABC.\r\n");
}

TEST(ErrorReporter, TextTable) {
    int own = 0;
    for (int i = 0; i < 256; ++i) {
        std::string t = errorTexts[i];
        // Seven is the length of "Unknown", the filler for codes without a text of their own.
        EXPECT_GE(t.size(), 7u);
        EXPECT_LE(t.size(), 47u);
        // Printable ASCII only, so no text can break the report into two lines.
        for (char c : t) EXPECT_TRUE(c >= 0x20 && c <= 0x7E);
        if (t != "Unknown") ++own;
    }
    // 186 texts of their own leave 70 entries as "Unknown".
    EXPECT_EQ(own, 186);
    EXPECT_STREQ(errorTexts[110], "Open or create failed due expicit fail command");
    EXPECT_STREQ(errorTexts[240], "Session was canceled");
    EXPECT_STREQ(errorTexts[241], "Unknown");
}
