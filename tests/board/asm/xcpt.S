# Exceptions and interrupts as the processor delivers them. The handler at
# the vector logs each entry (Cause, EPC, Status, BadVAddr) and resumes at
# `resume` (an exception) or at EPC (an interrupt, after clearing the
# software-interrupt bits). With `nest` set it raises a break inside itself.
	.include "board.inc"

	# each case: `resume` := label 9 of the case
	.macro	ARM
	la	$t9, 9f
	la	$at, resume
	sw	$t9, 0($at)
	.endm

	.text
	.globl	_start
_start:
	j	main
	nop

	.org	0x80
vector:
	la	$k0, log_count
	lw	$k1, 0($k0)
	nop				# the load delay slot
	addiu	$k1, $k1, 1
	sw	$k1, 0($k0)
	sll	$k1, $k1, 4
	addu	$k1, $k1, $k0		# entry n (from 1) at log_count + 16 n
	mfc0	$k0, $13
	nop
	sw	$k0, 0($k1)
	mfc0	$k0, $14
	nop
	sw	$k0, 4($k1)
	mfc0	$k0, $12
	nop
	sw	$k0, 8($k1)
	mfc0	$k0, $8
	nop
	sw	$k0, 12($k1)
	# a nested exception on request
	la	$k0, nest
	lw	$k1, 0($k0)
	nop
	beq	$k1, $zero, 2f
	nop
	sw	$zero, 0($k0)
	la	$k0, resume
	lw	$k1, 0($k0)
	la	$k0, saved_resume
	sw	$k1, 0($k0)
	la	$k1, 3f
	la	$k0, resume
	sw	$k1, 0($k0)
inner_break:
	break
3:	la	$k0, saved_resume
	lw	$k1, 0($k0)
	la	$k0, resume
	sw	$k1, 0($k0)
	mfc0	$k1, $12
	la	$k0, after_inner_sr
	sw	$k1, 0($k0)
2:	mfc0	$k0, $13
	nop
	andi	$k0, $k0, 0x7c
	bne	$k0, $zero, 4f
	nop
	# an interrupt: clear the software bits, go back where it came
int_path:
	mtc0	$zero, $13
	mfc0	$k0, $14
	nop
	jr	$k0
	rfe
4:	la	$k0, resume
	lw	$k0, 0($k0)
	nop
	jr	$k0
	rfe

	.globl	main
main:
	li	$sp, 0x7fffeff0
	# Overflow: the destination keeps its value
	li	$t0, 0x7fffffff
	li	$t1, 1
	li	$t5, 0x1234
	ARM
case_add:
	add	$t5, $t0, $t1
9:	la	$at, result_add
	sw	$t5, 0($at)
	ARM
case_addi:
	addi	$t5, $t0, 1
9:	li	$t0, 0x80000000
	ARM
case_sub:
	sub	$t5, $t0, $t1
9:	la	$at, result_sub
	sw	$t5, 0($at)
	# address errors
	li	$s0, 0x40100001
	ARM
case_lw:
	lw	$t0, 0($s0)
9:	ARM
case_lw0:				# a load into r0 still makes its access
	lw	$zero, 0($s0)
9:	ARM
case_sw:
	sw	$t0, 1($s0)
9:	ARM
case_lh:
	lh	$t0, 0($s0)
9:	ARM
case_sh:
	sh	$t0, 2($s0)
9:	ARM
	la	$t0, 9f
	addiu	$t0, $t0, 2
case_jr_odd:
	jr	$t0			# the fetch at the target fails
	nop
9:	# bus errors
	li	$s0, 0x90000000
	ARM
case_dbe:
	lw	$t0, 0($s0)
9:	ARM
	li	$t0, 0x20000000
case_ibe:
	jr	$t0
	nop
9:	ARM
case_sys:
	syscall
9:	ARM
case_bp:
	break
9:	# reserved instructions: MIPS32 and later, the branch-likely forms
	ARM
case_mul:
	.word	0x71095002		# mul $t2, $t0, $t1
9:	ARM
case_movn:
	.word	0x0109500b		# movn $t2, $t0, $t1
9:	ARM
case_clz:
	.word	0x710a5020		# clz $t2, $t0
9:	ARM
case_ll:
	.word	0xc20a0000		# ll $t2, 0($s0)
9:	ARM
case_beql:
	.word	0x50000001		# beql $zero, $zero, .+8
	nop
9:	ARM
case_bltzl:
	.word	0x04020001		# bltzl $zero, .+8
	nop
9:	ARM
case_teq:
	.word	0x00000034		# teq $zero, $zero
9:	ARM
case_tlbwi:
	.word	0x42000002		# tlbwi
9:	# coprocessors without a unit
	ARM
case_mfc1:
	.word	0x44080000		# mfc1 $t0, $f0
9:	ARM
case_lwc1:
	.word	0xc4000000		# lwc1 $f0, 0($zero)
9:	ARM
case_cop2:
	.word	0x48000000		# mfc2 $zero, $0
9:	# an exception in a delay slot names the branch
	li	$s0, 0x40100001
	ARM
case_bd_branch:
	b	9f
	lw	$t0, 0($s0)
9:	# a nested exception: a syscall whose handler raises a break
	li	$t0, 0x2d
	mtc0	$t0, $12
	li	$t0, 1
	la	$at, nest
	sw	$t0, 0($at)
	ARM
case_nested:
	syscall
9:	mfc0	$t0, $12
	la	$at, sr_after_nested
	sw	$t0, 0($at)
	# rfe pops the KU/IE pairs and keeps the oldest
	li	$t0, 0x2d
	mtc0	$t0, $12
	rfe
	mfc0	$t0, $12
	la	$at, sr_after_rfe
	sw	$t0, 0($at)
	# software interrupts: masked, then enabled
	mtc0	$zero, $12
	li	$t0, 0x100
	mtc0	$t0, $13		# line 0 pending, masked by Status
	nop
	la	$at, log_count
	lw	$t1, 0($at)
	la	$at, count_masked
	sw	$t1, 0($at)
	li	$t0, 0x00000101		# mask bit 8 and IEc
	mtc0	$t0, $12
case_int_taken:
	nop
	la	$at, log_count
	lw	$t1, 0($at)
	la	$at, count_taken
	sw	$t1, 0($at)
	# line 1 pending but only line 0 enabled: nothing
	li	$t0, 0x200
	mtc0	$t0, $13
	nop
	la	$at, log_count
	lw	$t1, 0($at)
	la	$at, count_line1
	sw	$t1, 0($at)
	mtc0	$zero, $13
	mtc0	$zero, $12
	# an interrupt line a device raises (the test raises line 3 at the branch)
	li	$t0, 0x00000801
	mtc0	$t0, $12
	li	$t2, 0
case_line3_branch:
	b	1f
	addiu	$t2, $t2, 1
	addiu	$t2, $t2, 0x100
1:	la	$at, result_line3
	sw	$t2, 0($at)
	mtc0	$zero, $12
	HALT	0

	.bss
	.align	2
resume:	.space	4
saved_resume: .space 4
nest:	.space	4
after_inner_sr: .space 4
sr_after_nested: .space 4
sr_after_rfe: .space 4
count_masked: .space 4
count_taken: .space 4
count_line1: .space 4
result_add: .space 4
result_sub: .space 4
result_line3: .space 4
	.align	4
log_count: .space 16
log:	.space	16 * 64
