// The runtime's line input, console output check and log file.
#include <gtest/gtest.h>

#include "fake_machine.h"
#include "pc/runtime.h"
#include "support/console.h"

namespace {
// Feeds the input to a fresh fake machine and collects lines until readLine returns false. Each
// text is built from the returned length, so a line may fill all 255 characters without a
// terminator.
std::vector<std::string> readAll(const std::string& input) {
    FakeMachine m;
    m.input = input;
    std::vector<std::string> lines;
    char line[255];
    uint8_t length;
    while (rt::readLine(line, 255, length)) lines.emplace_back(line, length);
    return lines;
}
}  // namespace

TEST(Runtime, LineInput) {
    using V = std::vector<std::string>;
    // No input at all yields no line, while a lone line feed yields one empty line.
    EXPECT_EQ(readAll(""), V{});
    EXPECT_EQ(readAll("\n"), V{""});
    EXPECT_EQ(readAll("a\nb\n"), (V{"a", "b"}));
    EXPECT_EQ(readAll("a\r\n\r\nb\r\n"), (V{"a", "", "b"}));
    EXPECT_EQ(readAll("last"), V{"last"});
    // The character 1Ah ends the input, so the text behind it never becomes a line.
    EXPECT_EQ(readAll("y\n\x1A" "ignored\n"), V{"y"});
    EXPECT_EQ(readAll(" \n"), V{" "});
    std::string longLine(300, 'x');
    // The 45 characters beyond the buffer are dropped up to the line end; they do not come back as
    // a second line.
    EXPECT_EQ(readAll(longLine + "\r\nnext\n"), (V{std::string(255, 'x'), "next"}));
    std::string exact(255, 'y');
    // A line that exactly fills the buffer still has its CR LF consumed, so no empty line follows.
    EXPECT_EQ(readAll(exact + "\r\n"), V{exact});
}

TEST(Runtime, FailedConsoleWriteIsARuntimeError) {
    FakeMachine m;
    m.consoleError = 101;
    EXPECT_EQ(runToEnd([] { consoleWriteLine("Done."); }), 101);
    EXPECT_EQ(m.console, "");
}

TEST(Runtime, FailedLogWriteSurfacesAtTheNextConsoleWrite) {
    FakeMachine m;
    static char buffer[rt::TextFile::bufferSize];
    rt::TextFile log;
    rt::createText(log, "run.log", buffer);
    // Creation has to succeed first, so that the later 101 can only come from the writes.
    ASSERT_EQ(rt::ioResult(), 0);
    m.fileWriteError = 101;
    std::string record(100, 'r');
    for (int i = 0; i < 82; ++i) rt::writeText(log, record.data(), uint16_t(record.size()));  // past one buffer
    // Asking for the result here does not lift the failure: the console write below still ends the
    // run with 101.
    EXPECT_EQ(rt::ioResult(), 101);
    EXPECT_EQ(runToEnd([] { consoleWrite("progress\r"); }), 101);
    EXPECT_EQ(m.console, "");  // the pending failure stops the write itself
}

TEST(Runtime, LogIsBufferedUntilClosed) {
    FakeMachine m;
    static char buffer[rt::TextFile::bufferSize];
    rt::TextFile log;
    rt::createText(log, "run.log", buffer);
    rt::writeText(log, "Read error: x\r\n", 15);
    EXPECT_EQ(m.files["run.log"], "");
    rt::closeText(log);
    EXPECT_EQ(rt::ioResult(), 0);
    EXPECT_EQ(m.files["run.log"], "Read error: x\r\n");
}
