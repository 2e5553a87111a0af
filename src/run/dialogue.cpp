// Prompts and answers of the console dialogue.
#include "run/dialogue.h"

#include "pc/runtime.h"
#include "run/shutdown.h"
#include "support/console.h"

namespace {

[[noreturn]] void endOfInput(CopyState& state, EndOfInput atEnd) {
    // Nothing was typed, so the cursor still stands after the prompt.
    consoleWrite("\r\n");
    writeTerminatedByUser();
    // The refused first confirmation halts directly, without entering the shutdown steps.
    if (atEnd == EndOfInput::refuseRun) rt::halt(4);
    shutdownFrom(state, ShutdownStep::closeLog);
}

}  // namespace

Text askLine(CopyState& state, const char* prompt, const char* defaultText, EndOfInput atEnd) {
    consoleWrite(prompt);
    Text line;
    // endOfInput does not return, so the default below stands in only for an empty line that was
    // really read.
    if (!rt::readLine(line.chars, Text::capacity, line.length)) endOfInput(state, atEnd);
    if (line.empty() && defaultText != nullptr) line = Text(defaultText);
    return line;
}

char upperFirst(const Text& line) {
    char c = line.first();
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

bool askYesNo(CopyState& state, const char* prompt) {
    // Only the first character counts, so "yes" is Y, and a bare Enter takes the default N.
    char answer = upperFirst(askLine(state, prompt, "N"));
    if (answer != 'Y' && answer != 'N') {
        consoleWriteLine("ERROR: You specified wrong selecton, please be patient!");
        shutdownFrom(state, ShutdownStep::releaseCheckBuffer);
    }
    return answer == 'Y';
}

bool confirmStart(CopyState& state, EndOfInput atEnd) {
    // No default is passed, so an empty line stays empty and can be told from typed text.
    return askLine(state, "Press <CR> to start copy or type any string to exit.", nullptr, atEnd).empty();
}

void writeTerminatedByUser() { consoleWriteLine("WARN: Terminated by user!"); }
