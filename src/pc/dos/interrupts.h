// Real-mode software interrupts through the glove box of interrupt_call.S: the
// register record of one call, with the flags as the call left them.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dos {

// The segment the code runs in.
inline uint16_t codeSegment() {
    uint16_t cs;
    asm volatile("mov %%cs, %0" : "=r"(cs));
    return cs;
}

// The registers of one INT 13h, 1Ah or 21h call. DS is always the program's own
// segment; ES is the program's own unless set. The 32-bit registers are carried
// whole; after the call they hold what the interrupt left, and every other
// register (EBP, DS, ES, FS, GS, the upper half of ESP, the direction flag) is
// as it was before the call, whatever the interrupt did to it.
struct CallRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;
    uint32_t esi = 0;
    uint32_t edi = 0;
    uint16_t es;
    uint16_t flags = 0;
    bool carry = false;

    CallRegisters() : es(codeSegment()) {}

    uint16_t ax() const { return uint16_t(eax); }
    uint16_t bx() const { return uint16_t(ebx); }
    uint16_t cx() const { return uint16_t(ecx); }
    uint16_t dx() const { return uint16_t(edx); }
};

// The offsets interrupt_call.S works with.
static_assert(offsetof(CallRegisters, eax) == 0 && offsetof(CallRegisters, ebx) == 4 &&
                  offsetof(CallRegisters, ecx) == 8 && offsetof(CallRegisters, edx) == 12 &&
                  offsetof(CallRegisters, esi) == 16 && offsetof(CallRegisters, edi) == 20 &&
                  offsetof(CallRegisters, es) == 24 && offsetof(CallRegisters, flags) == 26,
              "CallRegisters no longer matches interrupt_call.S");

}  // namespace dos

extern "C" {
void dosInterrupt13h(dos::CallRegisters* r);
void dosInterrupt1Ah(dos::CallRegisters* r);
void dosInterrupt21h(dos::CallRegisters* r);
}

namespace dos {

const uint16_t carryFlag = 0x0001;

// INT vector through the glove box, with the registers as loaded: ES:BX, DS:SI,
// ES:DI, DS:DX.
inline void callInterrupt(void (*entry)(CallRegisters*), CallRegisters& r) {
    entry(&r);
    r.carry = (r.flags & carryFlag) != 0;
}

inline void int13(CallRegisters& r) { callInterrupt(dosInterrupt13h, r); }
inline void int1A(CallRegisters& r) { callInterrupt(dosInterrupt1Ah, r); }
inline void int21(CallRegisters& r) { callInterrupt(dosInterrupt21h, r); }

// The offset of a near pointer in the program's segment.
inline uint16_t nearOffset(const void* p) { return uint16_t(reinterpret_cast<uintptr_t>(p)); }

}  // namespace dos
