# The emulated loop of BM_EmulatedLoop as a MIPS-I Linux program for
# qemu-mips, run the same way on the board emulator: sums the words of
# 0x40008000..0x40010000 OUTER times, then exits (on the board emulator the
# syscall's exception vector holds nothing, which ends the run). Assembled
# with BARE defined it is a bare board program instead, which ends in the
# board's halt loop.
    .set noreorder
    .set noat
    .text
    .globl __start
__start:
    lui   $12, 0x4001           # t4: end of the array
    ori   $14, $0, OUTER        # t6: passes left
outer:
    lui   $8, 0x4000            # t0: its start
    ori   $8, $8, 0x8000
inner:
    lw    $9, 0($8)
    addiu $8, $8, 4
    addu  $10, $10, $9
    sltu  $11, $8, $12
    bne   $11, $0, inner
    addiu $13, $13, 1           # delay slot
    addiu $14, $14, -1
    bne   $14, $0, outer
    nop
    ori   $4, $0, 0             # exit(0)
.ifdef BARE
1:  b     1b
    nop
.else
    ori   $2, $0, 4001
    syscall
.endif

    .bss
    .space 0x8000
