// Console output: each call is one write operation on standard output followed
// by the output check, which turns a failed write (or a failure still pending
// from a log write) into a fatal runtime error.
#pragma once

#include "support/text.h"

void consoleWrite(const Text& text);
void consoleWrite(const char* text);
// The text and a line end (CR LF), as one write operation.
void consoleWriteLine(const Text& text);
void consoleWriteLine(const char* text);
