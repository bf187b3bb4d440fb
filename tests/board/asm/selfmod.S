# Code written while the program runs: an instruction executed, replaced by
# a store and executed again; the four cache operations.
	.include "board.inc"
	.text
	.globl	_start
_start:
	li	$s1, 2
	la	$s0, patch
	la	$s3, first
loop:
patch:
	addiu	$t2, $zero, 1
	sw	$t2, 0($s3)		# first, then second
	addiu	$s3, $s3, 4
	li	$t0, 0x240a0007		# addiu $t2, $zero, 7
	sw	$t0, 0($s0)
	addiu	$s1, $s1, -1
	bne	$s1, $zero, loop
	nop
	# a byte store into an instruction: addiu $t2, $zero, 7 -> 0x45
	li	$t0, 0x45
	la	$s0, patch2
	li	$s1, 2
loop2:
patch2:
	addiu	$t2, $zero, 7
	sb	$t0, 3($s0)
	addiu	$s1, $s1, -1
	bne	$s1, $zero, loop2
	nop
	la	$at, third
	sw	$t2, 0($at)
	# the cache operations, with the cache-address register
	li	$t0, 0x40001230
	mtc0	$t0, $31
	.word	0x42000020
	.word	0x42000021
	li	$t0, 0x40004560
	mtc0	$t0, $31
	.word	0x42000022
	.word	0x42000023
	mfc0	$t1, $31
	la	$at, tr
	sw	$t1, 0($at)
	mfc0	$t1, $15
	la	$at, prid
	sw	$t1, 0($at)
	HALT	0x5a
	.bss
	.align	2
first:	.space	4
second:	.space	4
third:	.space	4
tr:	.space	4
prid:	.space	4
