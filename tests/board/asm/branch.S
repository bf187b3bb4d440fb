# Jumps and branches: taken and not taken, the delay slot always runs, the
# links of jal, jalr, bltzal and bgezal point past the delay slot.
	.include "board.inc"

	# two-register branches; 0x11 when taken, 0x101 when not
	.macro	TB2 op, a, b, expect
	li	$t0, \a
	li	$t1, \b
	move	$t2, $zero
	\op	$t0, $t1, 1f
	addiu	$t2, $t2, 1		# delay slot
	addiu	$t2, $t2, 0x100
	b	2f
	nop
1:	addiu	$t2, $t2, 0x10
2:	RECORD	$t2, \expect
	.endm

	# one-register branches
	.macro	TB1 op, a, expect
	li	$t0, \a
	move	$t2, $zero
	\op	$t0, 1f
	addiu	$t2, $t2, 1
	addiu	$t2, $t2, 0x100
	b	2f
	nop
1:	addiu	$t2, $t2, 0x10
2:	RECORD	$t2, \expect
	.endm

	# the and-link forms: the branch as TB1, and $ra - (branch + 8)
	.macro	TBAL op, a, expect
	li	$t0, \a
	move	$t2, $zero
	move	$ra, $zero
	la	$t4, 3f
	\op	$t0, 1f
	addiu	$t2, $t2, 1
3:	addiu	$t2, $t2, 0x100
	b	2f
	nop
1:	addiu	$t2, $t2, 0x10
2:	RECORD	$t2, \expect
	subu	$t5, $ra, $t4
	RECORD	$t5, 0
	.endm

	.text
	.globl	_start
_start:
	RESULTS_INIT
	TB2	beq, 5, 5, 0x11
	TB2	beq, 5, 6, 0x101
	TB2	bne, 5, 6, 0x11
	TB2	bne, 5, 5, 0x101
	TB1	blez, 0, 0x11
	TB1	blez, -1, 0x11
	TB1	blez, 1, 0x101
	TB1	bgtz, 1, 0x11
	TB1	bgtz, 0, 0x101
	TB1	bgtz, 0x80000000, 0x101
	TB1	bltz, -1, 0x11
	TB1	bltz, 0, 0x101
	TB1	bgez, 0, 0x11
	TB1	bgez, -1, 0x101
	TBAL	bltzal, -1, 0x11
	TBAL	bltzal, 1, 0x101	# the link is written when not taken too
	TBAL	bgezal, 0, 0x11
	TBAL	bgezal, -5, 0x101
	# j and its delay slot
	move	$t2, $zero
	j	1f
	addiu	$t2, $t2, 1
	addiu	$t2, $t2, 0x100
1:	RECORD	$t2, 1
	# jal: the link is the address after the delay slot
	move	$t2, $zero
	la	$t4, 3f
	jal	sub1
	addiu	$t2, $t2, 1
3:	RECORD	$t2, 0x21
	subu	$t5, $ra, $t4
	RECORD	$t5, 0
	# jr
	move	$t2, $zero
	la	$t6, 1f
	jr	$t6
	addiu	$t2, $t2, 1
	addiu	$t2, $t2, 0x100
1:	RECORD	$t2, 1
	# jalr with its own link register
	move	$t2, $zero
	la	$t6, sub2
	la	$t4, 3f
	jalr	$s3, $t6
	addiu	$t2, $t2, 1
3:	RECORD	$t2, 0x21
	subu	$t5, $s3, $t4
	RECORD	$t5, 0
	# the delay slot changes a register the branch already read
	li	$t0, 1
	li	$t1, 1
	move	$t2, $zero
	beq	$t0, $t1, 1f
	addiu	$t0, $t0, 1
	addiu	$t2, $t2, 0x100
1:	addu	$t2, $t2, $t0
	RECORD	$t2, 2
	# a backward loop: counts 10 iterations, the slot runs each time
	li	$t0, 10
	move	$t2, $zero
1:	addiu	$t0, $t0, -1
	bne	$t0, $zero, 1b
	addiu	$t2, $t2, 1
	RECORD	$t2, 10
	RESULTS_END
	HALT	0

sub1:	jr	$ra
	addiu	$t2, $t2, 0x20
sub2:	jr	$s3
	addiu	$t2, $t2, 0x20

	.bss
	.align	2
ncases:	.space	4
results: .space	8 * 128
