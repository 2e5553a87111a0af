/* VANTREL.COM: code, data and stack in one 64 KB segment, the entry at offset
   100h right after the PSP. Linked as ELF for the symbols; the .COM file is the
   ELF's loadable bytes copied out flat. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

/* The stack grows down from the segment's top towards the uninitialised data. */
__stack_top = 0xFFF0;
/* The least stack the build accepts. */
__stack_minimum = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.entry))
        *(.text .text.*)
    }
    .rodata : {
        *(.rodata .rodata.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    __image_end = .;
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.*)
        *(.ctors .dtors)
    }
}

ASSERT(__stack_top - __bss_end >= __stack_minimum, "VANTREL.COM leaves too little stack below 64 KB")
