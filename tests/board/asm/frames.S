# Two frames the way the board's image module makes them: draw into a store,
# point the screen at it, call ImageFree (by its C++ symbol, as the board
# image has it); then the next store at the same address, cleared before the
# screen is pointed at it again.
	.include "board.inc"

	.equ	VGA_CONTROL, 0xa0030000
	.equ	VGA_FB0, 0xa0030018
	.equ	VGA_FB1, 0xa003001c
	.equ	STORE, 0x40100000

	# the first `words` pixel words of the store := value
	.macro	FILL value, words
	li	$t0, STORE
	li	$t1, \value
	li	$t2, \words
1:	sw	$t1, 0($t0)
	addiu	$t2, $t2, -1
	bne	$t2, $zero, 1b
	addiu	$t0, $t0, 4
	.endm

	.macro	SHOW
	li	$t0, STORE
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
	FILL	0x000000ff, 800		# the bottom row red
	SHOW
	jal	_Z9ImageFreeP5Image
	nop
	FILL	0, 800			# the next store, cleared
	FILL	0x00ff0000, 1		# its bottom-left pixel blue
	SHOW
	jal	_Z9ImageFreeP5Image
	nop
	HALT	0

	.globl	_Z9ImageFreeP5Image
_Z9ImageFreeP5Image:
	jr	$ra
	nop
