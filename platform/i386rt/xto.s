# x87 value to integer, called by compiled code: the value is in st(0), no stack arguments.
# Each routine pops the value, truncates it toward zero and returns it in %eax (%edx:%eax).
# The rounding control is set to chop around the store and the caller's control word restored.
# Only st(0) is used (the seven other registers may hold values); only %eax, %ecx and %edx change.

	.text
	.include "routine.inc"

# Frame: 0(%esp) the caller's control word, 2(%esp) the chopping one, 4(%esp) the integer,
# 12(%esp) a constant.
	.macro	chop_mode
	subl	$16,%esp
	fnstcw	0(%esp)
	movzwl	0(%esp),%eax
	orl	$0x0c00,%eax
	movw	%ax,2(%esp)
	.endm

	.macro	store op
	fldcw	2(%esp)
	\op	4(%esp)
	fldcw	0(%esp)
	.endm

routine __xtol
	chop_mode
	store	fistpl
	movl	4(%esp),%eax
	addl	$16,%esp
	ret
	.size	__xtol,.-__xtol

# Values from 2^31 up fit the 64-bit store.
routine __xtoul
	chop_mode
	store	fistpll
	movl	4(%esp),%eax
	addl	$16,%esp
	ret
	.size	__xtoul,.-__xtoul

routine __xtoll
	chop_mode
	store	fistpll
	movl	4(%esp),%eax
	movl	8(%esp),%edx
	addl	$16,%esp
	ret
	.size	__xtoll,.-__xtoll

# Values from 2^63 up are stored less 2^63, which the high word's top bit then adds back.
routine __xtoull
	chop_mode
	movl	$0x5f000000,12(%esp)	# 2^63 as a float
	xorl	%ecx,%ecx
	fcoms	12(%esp)
	fnstsw	%ax
	sahf
	jb	1f
	fsubs	12(%esp)
	movl	$0x80000000,%ecx
1:	store	fistpll
	movl	4(%esp),%eax
	movl	8(%esp),%edx
	xorl	%ecx,%edx
	addl	$16,%esp
	ret
	.size	__xtoull,.-__xtoull

	.section .note.GNU-stack,"",@progbits
