# Two frames from a program without ImageFree: a store drawn and shown, then a
# second store drawn and shown in its place. Without the symbol the emulator
# takes a frame when the screen is pointed at a new store, and the last one
# when the program ends.
	.include "board.inc"

	.equ	VGA_CONTROL, 0xa0030000
	.equ	VGA_FB0, 0xa0030018
	.equ	VGA_FB1, 0xa003001c

	# the first `words` pixel words of the store at `store` := value
	.macro	FILL store, value, words
	li	$t0, \store
	li	$t1, \value
	li	$t2, \words
1:	sw	$t1, 0($t0)
	addiu	$t2, $t2, -1
	bne	$t2, $zero, 1b
	addiu	$t0, $t0, 4
	.endm

	.macro	SHOW store
	li	$t0, \store
	li	$t1, VGA_FB0
	sw	$t0, 0($t1)
	li	$t1, VGA_FB1
	sw	$t0, 0($t1)
	li	$t1, VGA_CONTROL
	lw	$t2, 0($t1)
	nop
	ori	$t2, $t2, 2
	sw	$t2, 0($t1)
	.endm

	.text
	.globl	_start
_start:
	FILL	0x40100000, 0x000000ff, 800	# the bottom row red
	SHOW	0x40100000
	FILL	0x40300000, 0x00ff0000, 1	# the next store: its bottom-left pixel blue
	SHOW	0x40300000
	HALT	0
