// The DOS edition's entry, called by the start-up code: the machine, the
// Ctrl-Break handler, then the program.
#include <stdint.h>

#include "pc/dos/ctrl_break.h"
#include "pc/dos/dos_machine.h"
#include "pc/machine.h"
#include "run/program.h"

extern "C" [[noreturn]] void dosMain(uint32_t loadSegment) {
    // This frame lives as long as the process, and so does the machine.
    // A run holds at most five 64 KB blocks: the read cache, the translation
    // check's and one for each of three verified targets.
    dos::DosMachine machine{uint16_t(loadSegment), 5};
    pc::useMachine(machine);
    dos::installCtrlBreakHandler();
    runVantrel();
}
