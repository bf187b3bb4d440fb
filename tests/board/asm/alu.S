# Arithmetic, logic, shifts, multiply and divide: each case's result beside
# the value the R3000 gives.
	.include "board.inc"

	.macro	TMD op, a, b, lo, hi
	li	$t0, \a
	li	$t1, \b
	\op	$t0, $t1
	mflo	$t2
	RECORD	$t2, \lo
	mfhi	$t2
	RECORD	$t2, \hi
	.endm

	.macro	TDIV op, a, b, lo, hi
	li	$t0, \a
	li	$t1, \b
	\op	$zero, $t0, $t1		# the bare instruction, no zero check
	mflo	$t2
	RECORD	$t2, \lo
	mfhi	$t2
	RECORD	$t2, \hi
	.endm

	.text
	.globl	_start
_start:
	RESULTS_INIT
	T3	addu, 0xffffffff, 1, 0
	T3	addu, 0x7fffffff, 1, 0x80000000	# no trap without overflow checking
	T3	add, 5, -3, 2
	T3	add, 0x80000000, 0x7fffffff, 0xffffffff
	T3	subu, 0, 1, 0xffffffff
	T3	sub, -5, -5, 0
	T3	sub, 0x80000000, 0x80000000, 0
	T3	and, 0xff00ff00, 0x0ff00ff0, 0x0f000f00
	T3	or, 0xff00ff00, 0x0ff00ff0, 0xfff0fff0
	T3	xor, 0xff00ff00, 0x0ff00ff0, 0xf0f0f0f0
	T3	nor, 0xff00ff00, 0x0ff00ff0, 0x000f000f
	T3	slt, -1, 1, 1
	T3	slt, 1, -1, 0
	T3	slt, 0x80000000, 0x7fffffff, 1
	T3	sltu, 0xffffffff, 1, 0
	T3	sltu, 1, 0xffffffff, 1
	T3	sltu, 5, 5, 0
	TI	addiu, 0, -1, 0xffffffff
	TI	addiu, 0x7fffffff, 1, 0x80000000
	TI	addi, 10, -20, 0xfffffff6
	TI	slti, -3, -2, 1
	TI	slti, -2, -2, 0
	TI	sltiu, 5, -1, 1			# the immediate is sign-extended, then unsigned
	TI	sltiu, 0xfffffffe, -1, 1
	TI	andi, 0xffffffff, 0x8000, 0x8000	# zero-extended
	TI	ori, 0x12340000, 0xffff, 0x1234ffff
	TI	xori, 0xffffffff, 0xffff, 0xffff0000
	TI	sll, 0x00000001, 31, 0x80000000
	TI	sll, 0x12345678, 0, 0x12345678
	TI	srl, 0x80000000, 31, 1
	TI	sra, 0x80000000, 31, 0xffffffff
	TI	sra, 0x40000000, 30, 1
	# variable shifts use the low five bits of rs
	li	$t0, 0x80000001
	li	$t1, 33
	sllv	$t2, $t0, $t1
	RECORD	$t2, 0x00000002
	srlv	$t2, $t0, $t1
	RECORD	$t2, 0x40000000
	srav	$t2, $t0, $t1
	RECORD	$t2, 0xc0000000
	li	$t1, 32
	srav	$t2, $t0, $t1
	RECORD	$t2, 0x80000001
	lui	$t2, 0xabcd
	RECORD	$t2, 0xabcd0000
	TMD	mult, 0x7fffffff, 0x7fffffff, 0x00000001, 0x3fffffff
	TMD	mult, -1, -1, 1, 0
	TMD	mult, -2, 3, 0xfffffffa, 0xffffffff
	TMD	mult, 0x80000000, 0x80000000, 0, 0x40000000
	TMD	multu, 0xffffffff, 0xffffffff, 0x00000001, 0xfffffffe
	TMD	multu, 0x80000000, 2, 0, 1
	TDIV	div, 7, -2, 0xfffffffd, 1
	TDIV	div, -7, 2, 0xfffffffd, 0xffffffff
	TDIV	div, 0x80000000, -1, 0x80000000, 0
	TDIV	div, 5, 0, 0xffffffff, 5
	TDIV	div, -5, 0, 1, 0xfffffffb
	TDIV	divu, 0xffffffff, 16, 0x0fffffff, 15
	TDIV	divu, 0xffffffff, 0, 0xffffffff, 0xffffffff
	TDIV	divu, 0x80000000, 0xffffffff, 0, 0x80000000
	# HI and LO written directly
	li	$t0, 0x13579bdf
	mthi	$t0
	li	$t0, 0x2468ace0
	mtlo	$t0
	mfhi	$t2
	RECORD	$t2, 0x13579bdf
	mflo	$t2
	RECORD	$t2, 0x2468ace0
	# r0 stays zero whatever writes it
	li	$t0, 1
	addu	$zero, $t0, $t0
	lui	$zero, 0x1234
	RECORD	$zero, 0
	RESULTS_END
	HALT	0

	.bss
	.align	2
ncases:	.space	4
results: .space	8 * 128
