// Part of the board test program: board_test_preserve() fills the general
// registers and HI and LO with known values, raises software interrupt line
// 0 (taken at once when the line is enabled), and returns the mask of the
// registers whose values the interrupt did not give back: bit n for register
// n, bit 26 for HI, bit 27 for LO, bit 28 for gp (k0 and k1 are the kernel's
// and are not checked).
        .set    noreorder
        .set    noat
        .text
        .globl  board_test_preserve
        .ent    board_test_preserve
board_test_preserve:
        addiu   $sp, $sp, -48
        sw      $16, 0($sp)
        sw      $17, 4($sp)
        sw      $18, 8($sp)
        sw      $19, 12($sp)
        sw      $20, 16($sp)
        sw      $21, 20($sp)
        sw      $22, 24($sp)
        sw      $23, 28($sp)
        sw      $28, 32($sp)
        sw      $30, 36($sp)
        sw      $31, 40($sp)
        li      $2, 0x12345678
        mthi    $2
        li      $2, 0x9abcdef0
        mtlo    $2
        .irp    r, 1,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,30
        li      $\r, (\r * 0x01010101) ^ 0xa5a5a5a5
        .endr
        mfc0    $2, $13
        nop
        ori     $2, $2, 0x100
        mtc0    $2, $13
        nop
        nop
        move    $2, $0
        .irp    r, 1,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,30
        li      $26, (\r * 0x01010101) ^ 0xa5a5a5a5
        beq     $26, $\r, 1f
        nop
        li      $27, 1 << \r
        or      $2, $2, $27
1:
        .endr
        mfhi    $27
        li      $26, 0x12345678
        beq     $26, $27, 1f
        nop
        li      $27, 1 << 26
        or      $2, $2, $27
1:      mflo    $27
        li      $26, 0x9abcdef0
        beq     $26, $27, 1f
        nop
        li      $27, 1 << 27
        or      $2, $2, $27
1:      lw      $26, 32($sp)
        nop
        beq     $26, $28, 1f
        nop
        li      $27, 1 << 28
        or      $2, $2, $27
1:      lw      $16, 0($sp)
        lw      $17, 4($sp)
        lw      $18, 8($sp)
        lw      $19, 12($sp)
        lw      $20, 16($sp)
        lw      $21, 20($sp)
        lw      $22, 24($sp)
        lw      $23, 28($sp)
        lw      $28, 32($sp)
        lw      $31, 40($sp)
        lw      $30, 36($sp)            # the load delay slot of $31
        jr      $31
        addiu   $sp, $sp, 48
        .end    board_test_preserve
