// I13COUNT.COM: runs a program and counts the BIOS disk requests it makes.
//   I13COUNT PROGRAM.COM [ARGUMENTS]
// hooks INT 13h and INT 21h, runs the program (which inherits standard input
// and output), puts the vectors back, writes I13COUNT.TXT and ends with the
// program's exit code. Each line of the file is "13 FF NNNNNNNN" for INT 13h
// function FF called N times, "21 0D NNNNNNNN" for the DOS buffer flush, and
// "DA 64 NNNNNNNN" for the transfers (02h, 03h, 42h, 43h) whose buffer crosses
// a physical 64 KB page, which a BIOS that uses the ISA DMA controller refuses;
// all in hex, and no line for what never happened. A program that cannot be
// started ends it with code 254.
        .code16
        .section .text.entry, "ax"
        .globl  _start
_start:
        cld
        movw    $stackTop, %sp
        // The counters start at zero: DOS loads no uninitialised data.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        // Keep only this program's own memory, so that the child gets the rest.
        movw    $stackTop + 15, %bx
        shrw    $4, %bx
        movb    $0x4A, %ah
        int     $0x21
        jc      .LcannotRun

        // The program's name: the first word of the command tail, as ASCIIZ;
        // the rest of the tail becomes the child's tail.
        movw    $0x81, %si
        movzbw  0x80, %cx
.LskipBlanks:
        testw   %cx, %cx
        jz      .LcannotRun
        cmpb    $' ', (%si)
        jne     .LcopyName
        incw    %si
        decw    %cx
        jmp     .LskipBlanks
.LcopyName:
        movw    $programName, %di
.LnameChar:
        jcxz    .LnameDone
        lodsb
        decw    %cx
        cmpb    $' ', %al
        je      .LnameDone
        stosb
        jmp     .LnameChar
.LnameDone:
        movb    $0, (%di)
        movw    $childTail + 1, %di
        movb    %cl, childTail
        rep movsb
        movb    $0x0D, (%di)

        // Hook INT 13h and INT 21h.
        movw    $0x3513, %ax
        int     $0x21
        movw    %bx, previous13
        movw    %es, previous13 + 2
        movw    $0x3521, %ax
        int     $0x21
        movw    %bx, previous21
        movw    %es, previous21 + 2
        pushw   %cs
        popw    %es
        movw    $0x2513, %ax
        movw    $int13Counter, %dx
        int     $0x21
        movw    $0x2521, %ax
        movw    $int21Counter, %dx
        int     $0x21

        // Run the program; DOS 2 keeps no register across EXEC but CS:IP.
        movw    %cs, parameters + 4
        movw    %cs, parameters + 8
        movw    %cs, parameters + 12
        movw    %sp, savedSp
        movw    $0x4B00, %ax
        movw    $programName, %dx
        movw    $parameters, %bx
        int     $0x21
        cli
        movw    %cs, %cx
        movw    %cx, %ss
        movw    %cs:savedSp, %sp
        sti
        movw    %cx, %ds
        movw    %cx, %es
        cld
        movb    $254, %bl
        jc      .Lunhook
        movb    $0x4D, %ah
        int     $0x21
        movb    %al, %bl

.Lunhook:
        pushw   %bx
        pushw   %ds
        movw    $0x2513, %ax
        ldsw    %cs:previous13, %dx
        int     $0x21
        movw    $0x2521, %ax
        ldsw    %cs:previous21, %dx
        int     $0x21
        popw    %ds
        call    writeCounts
        popw    %ax
        movb    $0x4C, %ah
        int     $0x21

.LcannotRun:
        movw    $0x4CFE, %ax
        int     $0x21

// Writes I13COUNT.TXT: one line per function called.
writeCounts:
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $countFile, %dx
        int     $0x21
        jc      .LwriteDone
        movw    %ax, %bx
        xorl    %esi, %esi
.LnextFunction:
        movl    counts13(,%esi,4), %eax
        movb    $0x13, %dl
        call    writeLine
        incw    %si
        cmpw    $256, %si
        jb      .LnextFunction
        movl    flushes21, %eax
        movw    $0x0D, %si
        movb    $0x21, %dl
        call    writeLine
        movl    crossings, %eax
        movw    $0x64, %si
        movb    $0xDA, %dl
        call    writeLine
        movb    $0x3E, %ah
        int     $0x21
.LwriteDone:
        ret

// One line for vector DL, function SI, count EAX, to handle BX; none for 0.
writeLine:
        testl   %eax, %eax
        jz      .LlineDone
        movw    $line, %di
        pushl   %eax
        movb    %dl, %al
        movw    $2, %cx
        call    hexDigits
        incw    %di
        movw    %si, %ax
        movw    $2, %cx
        call    hexDigits
        incw    %di
        popl    %eax
        movw    $8, %cx
        call    hexDigits
        movb    $0x40, %ah
        movw    $lineEnd - line, %cx
        movw    $line, %dx
        int     $0x21
.LlineDone:
        ret

// The CX low hex digits of EAX at DI, most significant first; DI moves past them.
hexDigits:
        pushw   %cx
        addw    %cx, %di
        pushw   %di
.LdigitLoop:
        decw    %di
        movb    %al, %dh
        andb    $0x0F, %dh
        addb    $'0', %dh
        cmpb    $'9', %dh
        jbe     .Lstore
        addb    $'A' - '9' - 1, %dh
.Lstore:
        movb    %dh, (%di)
        shrl    $4, %eax
        loop    .LdigitLoop
        popw    %di
        popw    %cx
        ret

// INT 13h: count the function in AH and the transfers across a 64 KB page,
// then the BIOS's own handler.
int13Counter:
        pushfw
        pushal
        // The buffer's segment in EDX, its offset in EBX, the sectors in ECX.
        cmpb    $0x02, %ah
        je      .Lregisters
        cmpb    $0x03, %ah
        je      .Lregisters
        cmpb    $0x42, %ah
        je      .Lpacket
        cmpb    $0x43, %ah
        jne     .Lcount
.Lpacket:
        movzbl  2(%si), %ecx
        movzwl  4(%si), %ebx
        movzwl  6(%si), %edx
        jmp     .Lpages
.Lregisters:
        movzbl  %al, %ecx
        movzwl  %bx, %ebx
        movw    %es, %dx
        movzwl  %dx, %edx
.Lpages:
        jecxz   .Lcount
        shll    $4, %edx
        addl    %ebx, %edx
        shll    $9, %ecx
        leal    -1(%edx,%ecx), %ecx
        xorl    %edx, %ecx
        shrl    $16, %ecx
        jz      .Lcount
        addl    $1, %cs:crossings
.Lcount:
        popal
        pushw   %bx
        movzbw  %ah, %bx
        shlw    $2, %bx
        addl    $1, %cs:counts13(%bx)
        popw    %bx
        popfw
        ljmpw   *%cs:previous13

// INT 21h: count function 0Dh, then DOS.
int21Counter:
        pushfw
        cmpb    $0x0D, %ah
        jne     .Lto21
        addl    $1, %cs:flushes21
.Lto21:
        popfw
        ljmpw   *%cs:previous21

        .section .data.counter, "aw"
countFile:
        .asciz  "I13COUNT.TXT"
line:
        .ascii  "13 00 00000000\r\n"
lineEnd:
// EXEC parameter block: environment (the parent's), command tail, two FCBs.
parameters:
        .word   0
        .word   childTail, 0
        .word   0x5C, 0
        .word   0x6C, 0

        .section .bss.counter, "aw", @nobits
previous13:
        .long   0
previous21:
        .long   0
flushes21:
        .long   0
crossings:
        .long   0
savedSp:
        .word   0
programName:
        .space  128
childTail:
        .space  130
        .balign 4
counts13:
        .space  256 * 4
        .space  512
stackTop:
