/* Memory layout of the board image: the program from the reset address
   0x40000000, the general exception vector's slot at 0x40000080, then code,
   constants, initialised and zero-initialised data ending at `end`, where the
   heap begins. The stack starts at 0x7fffeff0 and grows down. */
OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(_reset)

stack_ptr = 0x7fffeff0;

SECTIONS
{
  . = 0x40000000;
  .text : {
    KEEP(*(.reset))
    . = 0x80;
    _xcpt_vector = .;
    /* start-up copies the four-instruction stub here */
    . = 0x100;
    /* the exception entry, the debug monitor and the runtime routines it
       calls, in one range that the monitor keeps its breakpoints out of */
    *start.S.obj(.text .text.*)
    *libmicroreyes_board.a:debug.cpp.obj(.text .text.*)
    *libmicroreyes_board.a:xcpt.cpp.obj(.text .text.*)
    *libmicroreyes_board.a:console.cpp.obj(.text .text.*)
    *libmicroreyes_board.a:disasm.cpp.obj(.text .text.*)
    *libmicroreyes_board.a:devices.cpp.obj(.text .text.*)
    *libmicroreyes_board.a:syscalls.cpp.obj(.text .text.*)
    *platform.cpp.obj(.text .text.*)
    *syscalls_export.cpp.obj(.text .text.*)
    /* what the monitor runs of the C library: its formatted output and
       input on console 0 */
    *libc.a:lib_a-fflush.o(.text .text.*)
    *libc.a:lib_a-fwalk.o(.text .text.*)
    *libc.a:lib_a-getc.o(.text .text.*)
    *libc.a:lib_a-getchar.o(.text .text.*)
    *libc.a:lib_a-localeconv.o(.text .text.*)
    *libc.a:lib_a-memmove.o(.text .text.*)
    *libc.a:lib_a-readr.o(.text .text.*)
    *libc.a:lib_a-refill.o(.text .text.*)
    *libc.a:lib_a-scanf.o(.text .text.*)
    *libc.a:lib_a-snprintf.o(.text .text.*)
    *libc.a:lib_a-stdio.o(.text .text.*)
    *libc.a:lib_a-strlen.o(.text .text.*)
    *libc.a:lib_a-strtoul.o(.text .text.*)
    *libc.a:lib_a-svfiprintf.o(.text .text.*)
    *libc.a:lib_a-svfprintf.o(.text .text.*)
    *libc.a:lib_a-vfscanf.o(.text .text.*)
    *libc.a:lib_a-vsnprintf.o(.text .text.*)
    _monitor_end = .;
    *(.text.unlikely .text.unlikely.*)
    *(.text.startup .text.startup.*)
    *(.text .text.*)
    KEEP(*(.init))
    KEEP(*(.fini))
  }
  _etext = .;

  .rodata : { *(.rodata .rodata.*) }

  .preinit_array : {
    PROVIDE_HIDDEN(__preinit_array_start = .);
    KEEP(*(.preinit_array))
    PROVIDE_HIDDEN(__preinit_array_end = .);
  }
  .init_array : {
    PROVIDE_HIDDEN(__init_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    PROVIDE_HIDDEN(__init_array_end = .);
  }
  .fini_array : {
    PROVIDE_HIDDEN(__fini_array_start = .);
    KEEP(*(SORT_BY_INIT_PRIORITY(.fini_array.*) SORT_BY_INIT_PRIORITY(.dtors.*)))
    KEEP(*(.fini_array .dtors))
    PROVIDE_HIDDEN(__fini_array_end = .);
  }

  .data : { *(.data .data.*) }
  . = ALIGN(16);
  _gp = . + 0x7ff0;
  .sdata : { *(.sdata .sdata.*) }

  . = ALIGN(8);
  __bss_start = .;
  .sbss : { *(.sbss .sbss.* .scommon) }
  .bss : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(8);
  end = .;
  _end = .;

  /DISCARD/ : {
    *(.note .note.*)
    *(.MIPS.abiflags)
    *(.reginfo)
    *(.MIPS.options)
    *(.pdr)
    *(.eh_frame .eh_frame_hdr)
    *(.comment)
    *(.gnu.attributes)
  }
}
