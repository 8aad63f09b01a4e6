# 64-bit multiply, divide and remainder called by compiled code.
# At entry 4(%esp), 8(%esp) hold the low and high word of the first operand and 12(%esp),
# 16(%esp) those of the second. The result is in %edx:%eax; the routine removes its 16 argument
# bytes. Only %eax, %ecx and %edx change; the x87 stack is not touched.

	.text
	.include "routine.inc"

	.macro	neg64 hi, lo
	negl	\lo
	adcl	$0,\hi
	negl	\hi
	.endm

# Loads the operands below the three saved registers: first into %edx:%eax, second into %ecx:%ebx.
	.macro	operands
	pushl	%ebx
	pushl	%esi
	pushl	%edi
	movl	16(%esp),%eax
	movl	20(%esp),%edx
	movl	24(%esp),%ebx
	movl	28(%esp),%ecx
	.endm

	.macro	leave_routine
	popl	%edi
	popl	%esi
	popl	%ebx
	ret	$16
	.endm

routine __mul64
	movl	8(%esp),%ecx
	imull	12(%esp),%ecx		# high(a) * low(b)
	movl	16(%esp),%eax
	imull	4(%esp),%eax		# high(b) * low(a)
	addl	%eax,%ecx
	movl	4(%esp),%eax
	mull	12(%esp)		# low(a) * low(b)
	addl	%ecx,%edx
	ret	$16
	.size	__mul64,.-__mul64

routine __udiv64
	operands
	call	udivmod
	leave_routine
	.size	__udiv64,.-__udiv64

routine __urem64
	operands
	call	udivmod
	movl	%ebx,%eax
	movl	%ecx,%edx
	leave_routine
	.size	__urem64,.-__urem64

routine __div64
	operands
	call	sdivmod
	leave_routine
	.size	__div64,.-__div64

routine __rem64
	operands
	call	sdivmod
	movl	%ebx,%eax
	movl	%ecx,%edx
	leave_routine
	.size	__rem64,.-__rem64

# Signed division of %edx:%eax by %ecx:%ebx: the quotient (truncated toward zero) in %edx:%eax,
# the remainder (the sign of the dividend) in %ecx:%ebx. Uses %esi and %edi.
	.type	sdivmod,@function
	.p2align 4
sdivmod:
	movl	%ecx,%edi
	xorl	%edx,%edi		# sign of the quotient
	pushl	%edi
	pushl	%edx			# sign of the remainder
	testl	%edx,%edx
	jns	1f
	neg64	%edx, %eax
1:	testl	%ecx,%ecx
	jns	2f
	neg64	%ecx, %ebx
2:	call	udivmod
	popl	%esi
	popl	%edi
	testl	%edi,%edi
	jns	3f
	neg64	%edx, %eax
3:	testl	%esi,%esi
	jns	4f
	neg64	%ecx, %ebx
4:	ret
	.size	sdivmod,.-sdivmod

# Unsigned division of %edx:%eax by %ecx:%ebx: the quotient in %edx:%eax, the remainder in
# %ecx:%ebx. Uses %esi and %edi.
	.type	udivmod,@function
	.p2align 4
udivmod:
	testl	%ecx,%ecx
	jnz	wide_divisor
	cmpl	%ebx,%edx
	jae	two_steps
	divl	%ebx			# the quotient fits one word
	movl	%edx,%ebx
	xorl	%edx,%edx
	ret
two_steps:
	movl	%eax,%esi
	movl	%edx,%eax
	xorl	%edx,%edx
	divl	%ebx			# high word of the quotient
	movl	%eax,%edi
	movl	%esi,%eax
	divl	%ebx			# low word
	movl	%edx,%ebx
	movl	%edi,%edx
	ret

# The divisor has a high word, so the quotient fits one word. Its estimate from the divisor's
# top 32 bits and half the dividend is the quotient or one more, after one is taken off (unless
# zero) it is the quotient or one less; the remainder decides.
wide_divisor:
	pushl	%ecx			# 12(%esp): divisor
	pushl	%ebx
	pushl	%edx			# 0(%esp): dividend
	pushl	%eax
	bsrl	%ecx,%ecx
	incl	%ecx			# the divisor's bits above the top 32
	movl	12(%esp),%esi
	cmpl	$32,%ecx
	je	1f
	shrdl	%cl,%esi,%ebx		# top 32 bits of the divisor
	jmp	2f
1:	movl	%esi,%ebx
2:	shrl	$1,%edx
	rcrl	$1,%eax
	divl	%ebx
	decl	%ecx
	shrl	%cl,%eax
	subl	$1,%eax
	adcl	$0,%eax
	movl	%eax,%edi		# the quotient or one less
	mull	8(%esp)
	movl	%eax,%ebx
	movl	%edx,%esi
	movl	%edi,%eax
	mull	12(%esp)
	addl	%eax,%esi		# %esi:%ebx = estimate * divisor
	movl	0(%esp),%eax
	movl	4(%esp),%edx
	subl	%ebx,%eax
	sbbl	%esi,%edx		# remainder of the estimate
	cmpl	12(%esp),%edx
	jb	3f
	ja	4f
	cmpl	8(%esp),%eax
	jb	3f
4:	subl	8(%esp),%eax
	sbbl	12(%esp),%edx
	incl	%edi
3:	movl	%eax,%ebx
	movl	%edx,%ecx
	movl	%edi,%eax
	xorl	%edx,%edx
	addl	$16,%esp
	ret
	.size	udivmod,.-udivmod

	.section .note.GNU-stack,"",@progbits
