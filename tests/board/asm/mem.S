# Loads and stores: sign and zero extension, big-endian byte lanes, the
# unaligned lwl/lwr and swl/swr pairs, a device register.
	.include "board.inc"

	.macro	TL op, off, expect
	la	$s0, buf
	\op	$t2, \off($s0)
	nop				# the load delay slot
	RECORD	$t2, \expect
	.endm

	# lwl or lwr alone, over a register holding 0xdeadbeef
	.macro	TLR op, off, expect
	la	$s0, buf
	li	$t2, 0xdeadbeef
	\op	$t2, \off($s0)
	nop				# the load delay slot
	RECORD	$t2, \expect
	.endm

	.text
	.globl	_start
_start:
	RESULTS_INIT
	TL	lw, 0, 0x11223344
	TL	lw, 4, 0x8899aabb
	TL	lb, 0, 0x11
	TL	lb, 3, 0x44
	TL	lb, 4, 0xffffff88
	TL	lbu, 4, 0x88
	TL	lbu, 7, 0xbb
	TL	lh, 2, 0x3344
	TL	lh, 4, 0xffff8899
	TL	lhu, 4, 0x8899
	TL	lhu, 6, 0xaabb
	TLR	lwl, 0, 0x11223344
	TLR	lwl, 1, 0x223344ef
	TLR	lwl, 2, 0x3344beef
	TLR	lwl, 3, 0x44adbeef
	TLR	lwr, 0, 0xdeadbe11
	TLR	lwr, 1, 0xdead1122
	TLR	lwr, 2, 0xde112233
	TLR	lwr, 3, 0x11223344
	# an unaligned word from the pairs, at every offset
	la	$s0, buf
	lwl	$t2, 1($s0)
	lwr	$t2, 4($s0)
	nop
	RECORD	$t2, 0x22334488
	lwl	$t2, 2($s0)
	lwr	$t2, 5($s0)
	nop
	RECORD	$t2, 0x33448899
	lwl	$t2, 3($s0)
	lwr	$t2, 6($s0)
	nop
	RECORD	$t2, 0x448899aa
	# byte and halfword stores land in their big-endian lanes
	la	$s1, tmp
	sw	$zero, 0($s1)
	li	$t0, 0xab
	sb	$t0, 1($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0x00ab0000
	li	$t0, 0x1234
	sh	$t0, 2($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0x00ab1234
	li	$t0, 0xcd
	sb	$t0, 0($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0xcdab1234
	# an unaligned word stored with swl/swr
	li	$t0, 0x11111111
	sw	$t0, 0($s1)
	li	$t0, 0x22222222
	sw	$t0, 4($s1)
	li	$t0, 0xaabbccdd
	swl	$t0, 1($s1)
	swr	$t0, 4($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0x11aabbcc
	lw	$t2, 4($s1)
	nop
	RECORD	$t2, 0xdd222222
	# swl and swr alone
	li	$t1, 0x11111111
	sw	$t1, 0($s1)
	swl	$t0, 2($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0x1111aabb
	sw	$t1, 0($s1)
	swr	$t0, 2($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0xbbccdd11
	sw	$t1, 0($s1)
	swl	$t0, 0($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0xaabbccdd
	sw	$t1, 0($s1)
	swr	$t0, 3($s1)
	lw	$t2, 0($s1)
	nop
	RECORD	$t2, 0xaabbccdd
	# the load delay slot: the next instruction sees the old value, the one
	# after it the loaded one; an instruction in the slot that writes the
	# register itself has the last word
	li	$t0, 77
	sw	$t0, 0($s1)
	li	$t3, 5
	lw	$t3, 0($s1)
	.globl	hazard
hazard:
	addiu	$t2, $t3, 1		# the hazard on purpose
	addiu	$t4, $t3, 1
	RECORD	$t2, 6
	RECORD	$t4, 78
	lw	$t3, 0($s1)
	li	$t3, 9
	nop
	RECORD	$t3, 9
	# the LED port keeps what is written to it
	li	$s2, 0xa0000000
	li	$t0, 0x5a
	sw	$t0, 0($s2)
	lw	$t2, 0($s2)
	nop
	RECORD	$t2, 0x5a
	RESULTS_END
	HALT	0

	.data
	.align	2
buf:	.word	0x11223344, 0x8899aabb
	.bss
	.align	2
tmp:	.space	8
ncases:	.space	4
results: .space	8 * 128
