// Ctrl-C and Ctrl-Break: the INT 23h vector and the handler that ends the
// process through the exit machinery with code 255.
#include "pc/dos/ctrl_break.h"

#include "pc/dos/interrupts.h"
#include "pc/runtime.h"

// The assembly entry in entry.S that puts the registers in order and calls ctrlBreak.
extern "C" void ctrlBreakEntry();

extern "C" [[noreturn]] void ctrlBreak() { rt::halt(255); }

namespace dos {

void installCtrlBreakHandler() {
    CallRegisters r;
    r.eax = 0x2523;
    r.edx = nearOffset(reinterpret_cast<const void*>(&ctrlBreakEntry));
    int21(r);
}

}  // namespace dos
