// The fatal runtime error reporter: the first exit procedure, which names the
// error by number, text and code address in one console line.
#pragma once

// Makes the reporter the current exit procedure, keeping the one it replaces.
void installErrorReporter();
// The exit procedure; writes nothing unless the process ends on a runtime error.
void reportFatalError();
