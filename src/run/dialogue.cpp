// Prompts and answers of the console dialogue.
#include "run/dialogue.h"

#include "pc/runtime.h"
#include "run/copy_state.h"
#include "run/shutdown.h"
#include "support/console.h"

namespace {

[[noreturn]] void endOfInput(EndOfInput atEnd) {
    // Nothing was typed, so the cursor still stands after the prompt.
    consoleWrite("\r\n");
    writeTerminatedByUser();
    if (atEnd == EndOfInput::refuseRun) rt::halt(4);
    shutdownFrom(ShutdownStep::closeLog);
}

}  // namespace

void askLine(const char* prompt, const char* defaultText, EndOfInput atEnd) {
    consoleWrite(prompt);
    Text& line = state.inputLine;
    if (!rt::readLine(line.chars, Text::capacity, line.length)) endOfInput(atEnd);
    if (line.empty() && defaultText != nullptr) line = Text(defaultText);
}

char upperFirst() {
    char c = state.inputLine.first();
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

void askYesNo(const char* prompt) {
    askLine(prompt, "N");
    state.answer = upperFirst();
    if (state.answer != 'Y' && state.answer != 'N') {
        consoleWriteLine("ERROR: You specified wrong selecton, please be patient!");
        shutdownFrom(ShutdownStep::releaseCheckBuffer);
    }
}

bool confirmStart(EndOfInput atEnd) {
    askLine("Press <CR> to start copy or type any string to exit.", nullptr, atEnd);
    return state.inputLine.empty();
}

void writeTerminatedByUser() { consoleWriteLine("WARN: Terminated by user!"); }
