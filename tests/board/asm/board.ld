/* The board emulator's test programs: everything from 0x40000000 on. */
ENTRY(_start)
SECTIONS
{
  . = 0x40000000;
  .text : { *(.text*) }
  .rodata : { *(.rodata*) }
  .data : { *(.data*) }
  .bss : { *(.bss*) *(COMMON) }
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.gnu.attributes) }
}
