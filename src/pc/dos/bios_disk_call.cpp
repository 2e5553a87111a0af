// The BIOS fixed-disk request of the seam, passed to the machine's INT 13h.
#include "pc/dos/dos_machine.h"
#include "pc/dos/interrupts.h"

namespace dos {

void DosMachine::int13(pc::Registers& regs) {
    CallRegisters r;
    r.eax = regs.ax;
    r.ebx = regs.bx;
    r.ecx = regs.cx;
    r.edx = regs.dx;
    r.es = regs.es;
    r.esi = nearOffset(regs.dsSi);
    // ES:DI = 0000:0000 guards against BIOSes that take DI for a table address.
    r.edi = 0;
    dos::int13(r);
    regs.ax = r.ax();
    regs.bx = r.bx();
    regs.cx = r.cx();
    regs.dx = r.dx();
    regs.carry = r.carry;
}

}  // namespace dos
