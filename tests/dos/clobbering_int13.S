// An INT 13h handler for the machine test that behaves like the worst BIOSes
// known: it passes the call on to the real handler, then returns with BP zero,
// bit 16 of EBP and of ESP set, DS and ES at the BIOS data area, SI and DI
// changed and the direction flag set. AX, BX, CX, DX and the carry flag are the
// real handler's.
        .code16
        .section .text.clobberingInt13, "ax"
        .globl  clobberingInt13
clobberingInt13:
        pushfw
        lcallw  *%cs:previousInt13
        // Nothing below may change the carry flag: moves and LEA only.
        std
        movl    $0x00010000, %ebp
        leal    0x10000(%esp), %esp
        movw    $0x0040, %si
        movw    %si, %ds
        movw    %si, %es
        movw    $0xFFFF, %si
        movw    $0xFFFF, %di
        // Returns with these flags, not the caller's.
        lretw   $2

        .section .data.previousInt13, "aw"
        .globl  previousInt13
previousInt13:
        .long   0
