# The emulator's blocks of straight-line code: a store into the code just
# ahead, loads in delay slots and before instructions that read, overwrite or
# load their register again, a device load in the middle of a run; branches
# that are not taken inside a run, compares with the branch that tests them,
# and device loads and compares in the delay slots of such branches; pairs
# of register operations, of stores and of loads; a delay slot in the next
# chunk of words; jumps with what their delay slots hold, a counted loop,
# and loads and stores with their pointer's step.
	.include "board.inc"

	.text
	.globl	_start
_start:
	RESULTS_INIT
	la	$s0, buf
	li	$s1, UART0_DATA
	# the store replaces the next instruction but one: addiu $t2, $zero, 9
	la	$s2, patch
	li	$t0, 0x240a0009
	li	$t2, 0
	sw	$t0, 0($s2)
	nop
patch:	addiu	$t2, $zero, 3
	RECORD	$t2, 9
	# a load in a branch's delay slot, read at the target: the old value
	li	$t3, 5
	b	1f
	lw	$t3, 0($s0)
1:	move	$t4, $t3
	nop
	RECORD	$t4, 5
	RECORD	$t3, 0x11111111
	# read in the load's delay slot, then after it
	li	$t3, 6
	lw	$t3, 4($s0)
	move	$t4, $t3
	move	$t5, $t3
	RECORD	$t4, 6
	RECORD	$t5, 0x22222222
	# overwritten in the delay slot: the load is dropped
	lw	$t3, 0($s0)
	li	$t3, 7
	move	$t4, $t3
	RECORD	$t4, 7
	# loaded again from a device in the delay slot: the first is dropped,
	# the second still on its way
	li	$t3, 8
	lw	$t3, 0($s0)
	lw	$t3, 4($s1)
	move	$t4, $t3
	nop
	RECORD	$t4, 8
	# a device load after a load of another register
	lw	$t3, 4($s0)
	lw	$t5, 4($s1)
	move	$t4, $t3
	RECORD	$t4, 0x22222222
	# a loop whose load sits in the delay slot of its branch
	li	$t6, 4
	move	$t7, $zero
	move	$t3, $zero
2:	addu	$t7, $t7, $t3
	addiu	$t6, $t6, -1
	bne	$t6, $zero, 2b
	lw	$t3, 8($s0)
	nop
	RECORD	$t7, 0x6666666
	# a compare and the branch that tests it, not taken and then taken;
	# the delay slots run on both paths
	li	$t3, 3
	move	$t4, $zero
	slti	$t5, $t3, 2
	bne	$t5, $zero, 3f
	addiu	$t4, $t4, 1
	sltu	$t5, $zero, $t3
	bne	$t5, $zero, 3f
	addiu	$t4, $t4, 2
	addiu	$t4, $t4, 100
3:	RECORD	$t4, 3
	RECORD	$t5, 1
	# a compare in the delay slot of a taken branch: it runs, the branch
	# after it that tests it does not
	move	$t4, $zero
	b	4f
	sltiu	$t5, $t3, 10
	bne	$t5, $zero, 4f
	addiu	$t4, $t4, 100
4:	RECORD	$t4, 0
	RECORD	$t5, 1
	# the same in the delay slot of a branch not taken
	bne	$t3, $t3, 5f
	slt	$t5, $t3, $zero
	beq	$t5, $zero, 5f
	addiu	$t4, $t4, 1
	addiu	$t4, $t4, 100
5:	RECORD	$t4, 1
	# a device load in the delay slot of a branch not taken, then of one
	# taken
	li	$t4, 1
	beq	$t4, $zero, 6f
	lw	$t5, 4($s1)
	addiu	$t4, $t4, 1
	bne	$t4, $zero, 6f
	lw	$t5, 4($s1)
	addiu	$t4, $t4, 100
6:	RECORD	$t4, 2
	# a load in the delay slot of a branch not taken, read right after it
	li	$t3, 9
	beq	$t4, $zero, 7f
	lw	$t3, 0($s0)
	move	$t5, $t3
7:	move	$t6, $t3
	RECORD	$t5, 9
	RECORD	$t6, 0x11111111
	# branches with a nop in the delay slot inside a run: not taken, taken
	li	$t3, 3
	move	$t4, $zero
	beq	$t3, $zero, 8f
	nop
	addiu	$t4, $t4, 1
	bgtz	$t3, 8f
	nop
	addiu	$t4, $t4, 100
8:	RECORD	$t4, 1
	# pairs of register operations that run as one, in overlapping chains
	li	$t3, 0x12345678
	srl	$t4, $t3, 4
	andi	$t4, $t4, 0xff0
	addiu	$t4, $t4, 1
	or	$t5, $t4, $zero
	or	$t6, $t5, $t3
	srl	$t6, $t6, 8
	sll	$t7, $t6, 2
	srl	$t7, $t7, 1
	sll	$v0, $t7, 3
	lui	$v1, 0x1234
	sll	$v0, $v0, 1
	or	$v1, $v1, $v0
	or	$v0, $v1, $zero
	sll	$v0, $v0, 4
	RECORD	$t4, 0x561
	RECORD	$t6, 0x123457
	RECORD	$t7, 0x2468ae
	RECORD	$v1, 0x12768ae0
	RECORD	$v0, 0x2768ae00
	# a branch at the end of a chunk of 64 words, its delay slot the next
	# chunk's first word, which is patched after the first pass
	li	$s3, 2
	move	$t4, $zero
	la	$s2, 12f
	li	$t0, 0x258c000a		# addiu $t4, $t4, 10
	b	10f
	nop
	.balign	256
	.fill	60, 4, 0
10:	addiu	$s3, $s3, -1
	nop
	nop
	bne	$s3, $zero, 11f
12:	addiu	$t4, $t4, 1
	b	13f
	nop
11:	b	10b
	sw	$t0, 0($s2)
13:	RECORD	$t4, 11
	# two stores in a row, the second and then the first into the code
	# just ahead
	li	$t2, 0
	la	$s2, 14f
	li	$t0, 0x240a0005		# addiu $t2, $zero, 5
	sw	$t0, 8($s0)
	sw	$t0, 0($s2)
	nop
14:	addiu	$t2, $zero, 3
	RECORD	$t2, 5
	la	$s2, 15f
	li	$t0, 0x240a0006		# addiu $t2, $zero, 6
	sw	$t0, 0($s2)
	sw	$t0, 8($s0)
	nop
15:	addiu	$t2, $zero, 3
	RECORD	$t2, 6
	# calls and returns with an or (a move) or a nop in the delay slot, a
	# register call, a linking branch not taken and then taken, a jump
	li	$t3, 41
	jal	20f
	or	$a1, $t3, $zero
	RECORD	$v1, 42
	jal	21f
	nop
	RECORD	$v0, 7
	move	$v0, $zero
	la	$t9, 21f
	jalr	$t9
	nop
	RECORD	$v0, 7
	li	$t3, -1
	move	$v0, $zero
	bgezal	$t3, 21f
	nop
	RECORD	$v0, 0
	bltzal	$t3, 21f
	nop
	RECORD	$v0, 7
	j	22f
	nop
20:	addiu	$v0, $a1, 1
	jr	$ra
	or	$v1, $v0, $zero
21:	li	$v0, 7
	jr	$ra
	nop
	# a counted loop (its step with the compare and branch after it), loads
	# and stores of words with their pointer's step after them, a load with
	# a nop in its delay slot
22:	move	$t4, $zero
	move	$t6, $zero
	la	$s2, words
	la	$s3, copy
23:	lw	$t3, 0($s2)
	addiu	$s2, $s2, 4
	sw	$t3, 0($s3)
	addiu	$s3, $s3, 4
	addu	$t4, $t4, $t3
	addiu	$t6, $t6, 1
	sltiu	$t5, $t6, 3
	bne	$t5, $zero, 23b
	nop
	RECORD	$t4, 0x1230
	la	$s3, copy
	lw	$t3, 8($s3)
	nop
	RECORD	$t3, 0x30
	RESULTS_END
	HALT	0

	.data
	.align	2
buf:	.word	0x11111111, 0x22222222, 0x3333333
words:	.word	0x1000, 0x200, 0x30
	.bss
	.align	2
ncases:	.space	4
results: .space	8 * 48
copy:	.space	12
