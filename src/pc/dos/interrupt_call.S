// The glove box around every software interrupt the program issues. A BIOS or
// DOS routine may return with any register changed that it should have kept:
// the upper halves of the 32-bit registers, BP, DS, ES, FS, GS, the direction
// flag. Each entry here saves all of them, loads the call's registers from a
// CallRegisters record, issues the interrupt, and stores what came back into the
// same record with DS reloaded from CS, then puts every register back as the
// compiled code left it.
//
// extern "C" void dosInterruptNN(CallRegisters* r);   (cdecl, 32-bit near call)
//
// Record layout (interrupts.h checks it): EAX 0, EBX 4, ECX 8, EDX 12, ESI 16,
// EDI 20, ES 24, FLAGS 26.
        .code16
        .text

.macro INTERRUPT_CALL name, vector
        .section .text.\name, "ax"
        .globl  \name
\name:
        pushfl
        pushal
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        // The record: 4 (return address) + 4 (flags) + 32 (registers) + 8
        // (segments) bytes up. It stays on the stack for after the call.
        movl    48(%esp), %ebx
        pushw   %bx
        movw    24(%bx), %es
        movl    0(%bx), %eax
        movl    8(%bx), %ecx
        movl    12(%bx), %edx
        movl    16(%bx), %esi
        movl    20(%bx), %edi
        movl    4(%bx), %ebx
        int     $\vector
        // Only SS:SP is trusted from here on. Push and pop use SP alone.
        pushfw
        pushw   %es
        pushl   %edi
        pushl   %esi
        pushl   %edx
        pushl   %ecx
        pushl   %ebx
        pushl   %eax
        cld
        movzwl  %sp, %esp
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        // The record's offset lies above what was just pushed: 6 * 4 + 2 + 2.
        movw    28(%esp), %bx
        popl    0(%bx)
        popl    4(%bx)
        popl    8(%bx)
        popl    12(%bx)
        popl    16(%bx)
        popl    20(%bx)
        popw    24(%bx)
        popw    26(%bx)
        popw    %bx
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popal
        popfl
        retl
.endm

        INTERRUPT_CALL dosInterrupt13h, 0x13
        INTERRUPT_CALL dosInterrupt1Ah, 0x1A
        INTERRUPT_CALL dosInterrupt21h, 0x21
