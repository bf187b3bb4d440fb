// Start-up of the board image: the reset jump, the start-up from reset to
// main, the exception vector stub that start-up copies to 0x40000080, and the
// exception entry and exit around the dispatcher. MIPS-I, so every load and
// coprocessor move is followed by its delay slot.
        .set    noreorder
        .set    nomacro

#define STATUS  $12
#define CAUSE   $13
#define EPC     $14
#define BADVADDR $8

// byte offsets of the exception frame: four control words, r0 to r31, LO, HI
#define F_STATUS 0
#define F_CAUSE 4
#define F_EPC 8
#define F_BADVADDR 12
#define F_REG(n) (16 + 4 * (n))
#define F_LO 144
#define F_HI 148

// ---------------------------------------------------------------- reset ---
        .section .reset, "ax", @progbits
        .globl  _reset
_reset:
        j       _start
        nop

// ------------------------------------------------------------- start-up ---
        .text
        .globl  _start
        .ent    _start
_start:
        // 1. stack and global pointer (newlib reaches some data through gp)
        lui     $sp, %hi(stack_ptr)
        addiu   $sp, $sp, %lo(stack_ptr)
        lui     $gp, %hi(_gp)
        addiu   $gp, $gp, %lo(_gp)

        // 2. zero the zero-initialised data up to `end`, a word at a time
        lui     $t0, %hi(__bss_start)
        addiu   $t0, $t0, %lo(__bss_start)
        lui     $t1, %hi(end)
        addiu   $t1, $t1, %lo(end)
1:      sltu    $t2, $t0, $t1
        beq     $t2, $zero, 2f
        nop
        sw      $zero, 0($t0)
        b       1b
        addiu   $t0, $t0, 4
2:
        // 3. the four-instruction stub to the general exception vector; the
        // instruction cache must not keep what was there before
        lui     $t0, %hi(_xcpt_stub)
        addiu   $t0, $t0, %lo(_xcpt_stub)
        lui     $t1, %hi(_xcpt_vector)
        addiu   $t1, $t1, %lo(_xcpt_vector)
        lw      $t2, 0($t0)
        lw      $t3, 4($t0)
        lw      $t4, 8($t0)
        lw      $t5, 12($t0)
        sw      $t2, 0($t1)
        sw      $t3, 4($t1)
        sw      $t4, 8($t1)
        sw      $t5, 12($t1)
        .word   0x42000020              // ICACHE_invalidate_all

        // 4. static constructors
        jal     _board_init_array
        nop
        // 5. board initialisation
        jal     _board_libsys_init
        nop
        // 6. interrupts enabled: Status bits 0 and 1
        mfc0    $t0, STATUS
        nop
        ori     $t0, $t0, 0x3
        mtc0    $t0, STATUS
        nop
        // 7. main(1, argument vector)
        li      $a0, 1
        lui     $a1, %hi(_start_argv)
        jal     main
        addiu   $a1, $a1, %lo(_start_argv)
        // 8. the library's exit with main's result
        jal     exit
        move    $a0, $v0
3:      b       3b
        nop
        .end    _start

// The stub copied to the vector: k0 is free for the kernel.
        .globl  _xcpt_stub
_xcpt_stub:
        lui     $k0, %hi(_xcpt_entry)
        addiu   $k0, $k0, %lo(_xcpt_entry)
        jr      $k0
        nop

// ------------------------------------------------------ exception entry ---
        .set    noat
        .globl  _xcpt_entry
        .ent    _xcpt_entry
_xcpt_entry:
        // 1. the frame 32 KB below the interrupted stack, 8-byte aligned;
        // only k0 and k1 are used until it is complete
        addiu   $k0, $sp, -0x8000
        addiu   $k1, $zero, -8
        and     $k0, $k0, $k1
        // 2. registers the handlers read first, then the control registers
        sw      $1, F_REG(1)($k0)
        sw      $2, F_REG(2)($k0)
        sw      $3, F_REG(3)($k0)
        sw      $4, F_REG(4)($k0)
        sw      $5, F_REG(5)($k0)
        sw      $6, F_REG(6)($k0)
        sw      $7, F_REG(7)($k0)
        sw      $29, F_REG(29)($k0)
        sw      $31, F_REG(31)($k0)
        mfc0    $k1, CAUSE
        nop
        sw      $k1, F_CAUSE($k0)
        mfc0    $k1, STATUS
        nop
        sw      $k1, F_STATUS($k0)
        mfc0    $k1, BADVADDR
        nop
        sw      $k1, F_BADVADDR($k0)
        mfc0    $k1, EPC
        nop
        sw      $k1, F_EPC($k0)
        sw      $zero, F_REG(26)($k0)
        sw      $zero, F_REG(27)($k0)
        sw      $zero, F_REG(0)($k0)
        mfhi    $k1
        sw      $k1, F_HI($k0)
        mflo    $k1
        sw      $k1, F_LO($k0)
        sw      $8, F_REG(8)($k0)
        sw      $9, F_REG(9)($k0)
        sw      $10, F_REG(10)($k0)
        sw      $11, F_REG(11)($k0)
        sw      $12, F_REG(12)($k0)
        sw      $13, F_REG(13)($k0)
        sw      $14, F_REG(14)($k0)
        sw      $15, F_REG(15)($k0)
        sw      $16, F_REG(16)($k0)
        sw      $17, F_REG(17)($k0)
        sw      $18, F_REG(18)($k0)
        sw      $19, F_REG(19)($k0)
        sw      $20, F_REG(20)($k0)
        sw      $21, F_REG(21)($k0)
        sw      $22, F_REG(22)($k0)
        sw      $23, F_REG(23)($k0)
        sw      $24, F_REG(24)($k0)
        sw      $25, F_REG(25)($k0)
        sw      $28, F_REG(28)($k0)
        sw      $30, F_REG(30)($k0)

        // 3. the handlers' stack 16 bytes below the frame
        move    $a0, $k0
        jal     _board_xcpt_deliver
        addiu   $sp, $k0, -16

        // 4. exit: sp survived the call, k0 may not have (nested exceptions)
        addiu   $k0, $sp, 16
        lw      $k1, F_LO($k0)
        nop
        mtlo    $k1
        lw      $k1, F_HI($k0)
        nop
        mthi    $k1
        lw      $1, F_REG(1)($k0)
        lw      $2, F_REG(2)($k0)
        lw      $3, F_REG(3)($k0)
        lw      $4, F_REG(4)($k0)
        lw      $5, F_REG(5)($k0)
        lw      $6, F_REG(6)($k0)
        lw      $7, F_REG(7)($k0)
        lw      $8, F_REG(8)($k0)
        lw      $9, F_REG(9)($k0)
        lw      $10, F_REG(10)($k0)
        lw      $11, F_REG(11)($k0)
        lw      $12, F_REG(12)($k0)
        lw      $13, F_REG(13)($k0)
        lw      $14, F_REG(14)($k0)
        lw      $15, F_REG(15)($k0)
        lw      $16, F_REG(16)($k0)
        lw      $17, F_REG(17)($k0)
        lw      $18, F_REG(18)($k0)
        lw      $19, F_REG(19)($k0)
        lw      $20, F_REG(20)($k0)
        lw      $21, F_REG(21)($k0)
        lw      $22, F_REG(22)($k0)
        lw      $23, F_REG(23)($k0)
        lw      $24, F_REG(24)($k0)
        lw      $25, F_REG(25)($k0)
        lw      $28, F_REG(28)($k0)
        lw      $30, F_REG(30)($k0)
        lw      $31, F_REG(31)($k0)
        lw      $k1, F_STATUS($k0)
        nop
        mtc0    $k1, STATUS
        lw      $k1, F_EPC($k0)
        lw      $sp, F_REG(29)($k0)
        // the return-from-exception pops the interrupt and mode bits as the
        // jump leaves
        jr      $k1
        rfe
        .end    _xcpt_entry
        .set    at

// --------------------------------------------------- start-up argument ---
        .data
_start_arg:
        .asciz  "\"This-MIPS-program\""
        .align  2
        .globl  _start_argv
_start_argv:
        .word   _start_arg, 0
