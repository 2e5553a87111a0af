// The end of the process and the runtime's error address.
#include "pc/dos/dos_machine.h"
#include "pc/dos/interrupts.h"

namespace dos {

void DosMachine::codeAddress(const void* address, uint16_t& segment, uint16_t& offset) {
    segment = uint16_t(codeSegment() - loadSegment);
    offset = nearOffset(address);
}

void DosMachine::endProcess(uint8_t status) {
    CallRegisters r;
    r.eax = 0x4C00u | status;
    int21(r);
    __builtin_unreachable();
}

}  // namespace dos
