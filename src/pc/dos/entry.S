// Start-up of the .COM program at offset 100h, and the entry DOS calls on
// Ctrl-C and Ctrl-Break (INT 23h). Both hand on to C++ with what the compiled
// code expects: CS = DS = ES = SS, the direction flag clear and the upper half
// of ESP zero.
        .code16
        .section .text.entry, "ax"
        .globl _start
_start:
        // The code is 32-bit code in a 16-bit segment: an 8086 keeps flag bits
        // 12-15 set, an 80286 in real mode keeps bits 12-14 clear. The test sets
        // IOPL and NT on a 386: the flags DOS started the program with are put
        // back after it, and NT cleared (some DOS emulators start programs with
        // it set), so that no BIOS routine that passes through protected mode
        // meets an IRET with NT set.
        pushfw
        popw    startFlags
        pushfw
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      .Lno386
        pushfw
        popw    %ax
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        testw   $0x7000, %ax
        jz      .Lno386
        movw    startFlags, %ax
        andw    $~0x4000, %ax
        pushw   %ax
        popfw

        // A .COM program owns all free memory: keep 64 KB (ES = the PSP) so
        // that DOS can grant the transfer buffers.
        movw    $0x4A00, %ax
        movw    $0x1000, %bx
        int     $0x21
        jc      .Lnomemory

        cld
        movl    $__stack_top, %esp

        // Zero the uninitialised data.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorw    %ax, %ax
        rep stosb

        // Run the static constructors, if there are any.
        movw    $__init_array_start, %si
.Lconstructors:
        cmpw    $__init_array_end, %si
        jae     .Lmain
        calll   *(%si)
        addw    $4, %si
        jmp     .Lconstructors

.Lmain:
        xorl    %eax, %eax
        movw    %cs, %ax
        pushl   %eax
        calll   dosMain

.Lno386:
        movw    $.Lno386Text, %dx
        movb    $0x01, %bl
        jmp     .Lrefuse
.Lnomemory:
        movw    $.LnomemoryText, %dx
        movb    $0x08, %bl
.Lrefuse:
        movb    $0x09, %ah
        int     $0x21
        movb    %bl, %al
        movb    $0x4C, %ah
        int     $0x21

        .globl  ctrlBreakEntry
ctrlBreakEntry:
        // DOS calls it on the program's own stack, with the registers of the
        // interrupted DOS call.
        cld
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movzwl  %sp, %esp
        calll   ctrlBreak

        .section .data.entry, "aw"
        .globl  startFlags
startFlags:
        .word   0

        .section .rodata.entry, "a"
.Lno386Text:
        .ascii  "Vantrel needs an 80386 or later processor.\r\n$"
.LnomemoryText:
        .ascii  "Not enough memory: Vantrel needs 64 KB.\r\n$"
