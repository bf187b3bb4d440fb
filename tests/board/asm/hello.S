# The hand-written board program: prints a line on serial port 0 and ends
# with status 42.
	.include "board.inc"
	.text
	.globl	_start
_start:
	la	$s0, message
	li	$s1, UART0_DATA
next:
	lbu	$t0, 0($s0)
	nop				# the load delay slot
	beq	$t0, $zero, done
	addiu	$s0, $s0, 1
wait:
	lw	$t1, 4($s1)		# status: bit 0 while the transmitter is busy
	nop
	andi	$t1, $t1, 1
	bne	$t1, $zero, wait
	nop
	b	next
	sw	$t0, 0($s1)		# in the delay slot: send the byte
done:
	HALT	42

	.data
message:
	.asciz	"Hello from the board!\r\n"
