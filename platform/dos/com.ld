/* A flat .COM: one segment, loaded at offset 100h after the program segment
   prefix, holding code, data, .bss and the stack. */
ENTRY(_start)

STACK_SIZE = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : { *(.startup) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* Nothing may run before main: a static object needing a constructor is a fault. */
ASSERT(SIZEOF(.init_array) == 0, "static constructors are not run in the DOS build")
/* The code addresses only its own segment; the stack grows down from its top. */
ASSERT(__bss_end + STACK_SIZE <= 0x10000, "the program does not fit its 64 KB segment")
/* DOS starts a .COM at its first byte. */
ASSERT(DEFINED(_start) && _start == 0x100, "the start-up must come first, at 100h")
