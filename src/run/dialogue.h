// The console dialogue: prompts with defaults, yes/no answers, confirmations.
#pragma once

// What a prompt does when standard input has ended: end of input is never an answer.
enum class EndOfInput {
    refuseRun,    // the first confirmation: terminated, exit code 4
    shutdownRun,  // every later prompt: terminated, shutdown from its first step
};

// Writes the prompt, reads one line into inputLine (at most 255 characters) and
// puts the default there when the line is empty and a default is given.
void askLine(const char* prompt, const char* defaultText, EndOfInput atEnd = EndOfInput::shutdownRun);
// The first character of inputLine, upper-cased (only a to z change).
char upperFirst();
// Asks a Y/N prompt into answer; any other answer is a wrong selection, which
// writes its error line and enters the shutdown at its third step.
void askYesNo(const char* prompt);
// The confirmation prompt; true when the operator typed an empty line.
bool confirmStart(EndOfInput atEnd);
// Writes the line that ends the run at the operator's wish.
void writeTerminatedByUser();
