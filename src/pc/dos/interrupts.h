// Real-mode software interrupts through inline assembly: the register record of
// one call, with the carry flag as the call left it.
#pragma once

#include <stdint.h>

namespace dos {

// The segment the code runs in.
inline uint16_t codeSegment() {
    uint16_t cs;
    asm volatile("mov %%cs, %0" : "=r"(cs));
    return cs;
}

// The registers of one INT 13h or INT 21h call. DS is always the program's own
// segment; ES (the program's own unless set) is loaded for the call and set back
// to DS after it, as the compiled code expects. The 32-bit registers are carried
// whole so that nothing a BIOS leaves in their upper halves reaches that code.
struct CallRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
    uint32_t esi = 0;
    uint32_t edi = 0;
    uint16_t es;
    bool carry = false;

    CallRegisters() : es(codeSegment()) {}

    uint16_t ax() const { return uint16_t(eax); }
    uint16_t bx() const { return uint16_t(ebx); }
    uint16_t cx() const { return uint16_t(ecx); }
    uint16_t dx() const { return uint16_t(edx); }
};

// INT vector with the registers as loaded: ES:BX, DS:SI, ES:DI, DS:DX.
template <uint8_t vector>
inline void interrupt(CallRegisters& r) {
    bool carry;
    // A copy on the stack: every register but EBP carries a value into the call.
    uint16_t es = r.es;
    asm volatile(
        "mov %[es], %%es\n\t"
        "int %[vector]\n\t"
        "pushw %%ds\n\t"
        "popw %%es"
        : "+a"(r.eax), "+b"(r.ebx), "+c"(r.ecx), "+d"(r.edx), "+S"(r.esi), "+D"(r.edi), "=@ccc"(carry)
        : [es] "m"(es), [vector] "i"(vector)
        : "memory");
    r.carry = carry;
}

inline void int13(CallRegisters& r) { interrupt<0x13>(r); }
inline void int21(CallRegisters& r) { interrupt<0x21>(r); }

// The offset of a near pointer in the program's segment.
inline uint16_t nearOffset(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

}  // namespace dos
