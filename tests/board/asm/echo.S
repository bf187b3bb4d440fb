# Serial input: prints a prompt, discards what waits (as the runtime's
# start-up does), then echoes every byte received until 'q'. The debug key's
# interrupt (line 2) prints '!'.
	.include "board.inc"
	.text
	.globl	_start
_start:
	j	main
	nop

	.org	0x80
vector:
	li	$k0, UART0_DATA
1:	lw	$k1, 4($k0)
	nop
	andi	$k1, $k1, 1
	bne	$k1, $zero, 1b
	li	$k1, '!'
	sw	$k1, 0($k0)
	mfc0	$k0, $14
	nop
	jr	$k0
	rfe

	.macro	PUTC reg
1:	lw	$t0, 4($s1)
	nop
	andi	$t0, $t0, 1
	bne	$t0, $zero, 1b
	nop
	sw	\reg, 0($s1)
	.endm

main:
	li	$s1, UART0_DATA
	li	$t1, '>'
	PUTC	$t1
	li	$t1, ' '
	PUTC	$t1
	# the start-up's flush: read while a byte waits
1:	lw	$t0, 4($s1)
	nop
	andi	$t0, $t0, 0x10
	beq	$t0, $zero, 2f
	nop
	b	1b
	lw	$t0, 0($s1)
2:	li	$t0, 0x401		# line 2 enabled, interrupts on
	mtc0	$t0, $12
next:
	lw	$t0, 4($s1)
	nop
	andi	$t0, $t0, 0x10
	beq	$t0, $zero, next
	nop
	lw	$t1, 0($s1)
	PUTC	$t1
	li	$t0, 'q'
	bne	$t1, $t0, next
	nop
	HALT	0
