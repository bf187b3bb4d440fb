/* The loop program's layout: code at 0x40001000 (the board's exception
   vector at 0x40000080 stays outside the image), the array at 0x40008000,
   one loaded segment without the ELF headers. */
PHDRS { text PT_LOAD; }
SECTIONS {
    . = 0x40001000;
    .text : { *(.text) } :text
    . = 0x40008000;
    .bss (NOLOAD) : { *(.bss) } :text
    /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.gnu.attributes) *(.data) }
}
