// The console dialogue: prompts with defaults, yes/no answers, confirmations.
// Every prompt may end the run, so each takes the run's state for the shutdown.
#pragma once

#include "run/copy_state.h"
#include "support/text.h"

// What a prompt does when standard input has ended: end of input is never an answer.
enum class EndOfInput {
    refuseRun,    // the first confirmation: terminated, exit code 4
    shutdownRun,  // every later prompt: terminated, shutdown from its first step
};

// Writes the prompt, reads one line (at most 255 characters) and returns it, or
// the default when the line is empty and a default is given.
Text askLine(CopyState& state, const char* prompt, const char* defaultText,
             EndOfInput atEnd = EndOfInput::shutdownRun);
// The first character of the line, upper-cased (only a to z change).
char upperFirst(const Text& line);
// Asks a Y/N prompt: true for Y, false for N. Any other answer is a wrong
// selection, which writes its error line and enters the shutdown at its third step.
bool askYesNo(CopyState& state, const char* prompt);
// The confirmation prompt; true when the operator typed an empty line.
bool confirmStart(CopyState& state, EndOfInput atEnd);
// Writes the line that ends the run at the operator's wish.
void writeTerminatedByUser();
