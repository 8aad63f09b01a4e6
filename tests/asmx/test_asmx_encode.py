"""Instruction encodings: exact bytes, the operand-size prefix, operand errors, GOT and PLT
relocations, and assembly functions linked with C and run."""
import subprocess

import pytest

from asmx_util import assemble, first_message, relocations, section_bytes


def text_of(run, workdir, source, *opts):
    r = assemble(run, workdir, source, *opts)
    assert (r.stderr, r.returncode) == ("", 0)
    return section_bytes(workdir / "t.o", ".text")


@pytest.mark.parametrize("statement, expected", [
    ("addl %eax,(%ebx)", "0103"), ("movl 8(%ebp),%eax", "8b4508"), ("movl (%esp),%eax", "8b0424"),
    ("movl (%ebp),%eax", "8b4500"), ("addl $1,%ebx", "83c301"), ("addl $200,%ebx", "81c3c8000000"),
    ("movl $5,%ecx", "b905000000"), ("pushl $127", "6a7f"), ("imull $128,%eax,%ebx", "69d880000000"),
    ("int $3", "cc"), ("int $0x80", "cd80"), ("fstsw %ax", "9bdfe0"), ("fnstsw %ax", "dfe0"),
    ("fsub %st,%st(1)", "dce1"), ("fadd", "dec1"), ("fcom", "d8d1"), ("fstcw (%eax)", "9bd938"),
    ("movl %eax,0x10", "a310000000"), ("movb 0x10,%al", "a010000000"), ("movl %eax,%cr3", "0f22d8"),
    ("movl %db7,%ecx", "0f21f9"), ("movl %tr6,%eax", "0f24f0"), ("pushl %fs", "0fa0"), ("popl %ds", "1f"),
    ("pushl %eax", "50"), ("popl (%eax)", "8f00"), ("incl %esi", "46"), ("incb (%eax)", "fe00"),
    ("movl (,%eax,4),%ebx", "8b1c8500000000"), ("movl 4(%esp,%ebx,2),%ecx", "8b4c5c04"),
    ("movl (%ebp,%esi),%eax", "8b443500"), ("leal -128(%ebx),%eax", "8d4380"), ("leal -129(%ebx),%eax", "8d837fffffff"),
    ("shll %eax", "d1e0"), ("shll $1,%eax", "d1e0"), ("shll $4,%eax", "c1e004"), ("sarb %cl,%bl", "d2fb"),
    ("btsl $33,%eax", "0fbae801"), ("btw $3,%ax", "660fbae003"), ("shldl $3,%eax,%ebx", "0fa4c303"),
    ("psrlq $2,%mm1", "0f73d102"), ("movd %mm1,%eax", "0f7ec8"), ("movq %mm2,(%eax)", "0f7f10"),
    ("enter $8,$1", "c8080001"), ("ret $8", "c20800"), ("lret", "cb"), ("ljmp $7,$0x10", "ea100000000700"),
    ("inb (%dx)", "ec"), ("outl $0x40", "e740"), ("movw %ds,(%eax)", "8c18"), ("movw %ax,%es", "8ec0"),
    ("cmovl.a %eax,%ebx", "0f47d8"), ("fcmov.nbe %st(3),%st", "dbd3"), ("bswap %edi", "0fcf"),
    ("movl %gs:(%eax),%eax", "658b00"),
])
def test_bytes(run, workdir, statement, expected):
    assert text_of(run, workdir, statement + "\n") == expected


@pytest.mark.parametrize("statement", [
    "lodsw", "movw %ax,%bx", "inw (%dx)", "outw $1", "pushw %ax", "popw (%eax)", "pushw $1", "clrw (%eax)",
    "incw %ax", "decw (%eax)", "mulw %bx", "imulw $3,%ax,%bx", "divw %cx", "negw %ax", "notw (%eax)",
    "shlw %ax", "rorw $3,%ax", "movw $1,(%eax)", "testw %ax,(%eax)", "andw %ax,(%eax)", "orw (%eax),%ax",
    "xorw $1,%ax", "addw %ax,(%eax)", "adcw (%eax),%ax", "subw $300,%bx", "sbbw $1,%bx", "cmpw $1,(%eax)",
    "xchgw %ax,(%eax)", "leaw (%eax),%ax", "ldsw (%eax),%ax", "lesw (%eax),%ax", "lfsw (%eax),%ax",
    "lgsw (%eax),%ax", "lssw (%eax),%ax", "boundw (%eax),%ax", "cmpxchgw %ax,(%eax)", "xaddw %ax,(%eax)",
    "btw %ax,(%eax)", "btsw $1,%ax", "btrw %ax,%bx", "btcw %ax,%bx", "bsfw %ax,%bx", "bsrw (%eax),%bx",
    "shldw %ax,%bx", "shrdw $2,%ax,%bx", "movsbw %al,%bx", "movzbw (%eax),%bx", "cmovw.e %ax,%bx",
])
def test_word_forms_take_the_prefix(run, workdir, statement):
    assert text_of(run, workdir, statement + "\n").startswith("66")


def test_word_string_override_before_prefix(run, workdir):
    assert text_of(run, workdir, "movsw %es\nstosw %fs\n") == "2666a5" + "6466ab"


@pytest.mark.parametrize("source, message", [
    ("movl (%eax,%ebx,3),%ecx", "Illegal scale value"),
    ("movl (%eax,%esp),%ecx", "Illegal index reg"),
    ("divl $2,%eax,%ebx", "illegal three operand multiply"),
    ("lar %eax,(%ebx)", "Syntax error - use mem , reg"),
    ("arpl (%eax),%ax", "Syntax error - use arpl reg , mem"),
    ("bound %eax,(%ebx)", "Syntax error - use bound mem , reg"),
    ("popl $1", "cannot pop to an immediate "),
    ("popl %cs", "illegal use of %cs"),
    ("fld %st(8)", "Syntax error - stack register index should be constant <= 7 and >=0"),
    ("fadd %st(1),%st(2)", " Syntax error - stack register index should be 0"),
    ("inb $u", "invalid instruction argument"),
    ("movb $<s>x,%al", "Cannot request 12 bits in 8 bit expr"),
    ("movlIG", "syntax error"),
    ("lretE $4", "syntax error"),
    ("movl %cr0,%ax", "Illegal instruction"),
    ("movl %eax", "syntax error"),
    ("addl %eax,%bl", "syntax error"),
])
def test_operand_errors(run, workdir, source, message):
    r = assemble(run, workdir, source + "\n")
    assert r.stderr.count("\n") == 2, r.stderr  # the header and one line
    assert (first_message(r.stderr), r.returncode) == (message, 127)


PIC = """\
.text
.globl helper
.type helper,@function
helper: movl $100,%eax
    ret
.globl get_sum
.type get_sum,@function
get_sum:
    pushl %ebx
    pushl %esi
    call 1f
1:  movl $_GLOBAL_OFFSET_TABLE_,%ebx
    popl %ecx
    addl %ecx,%ebx
    movl counter@GOT(%ebx),%eax
    movl (%eax),%esi
    leal local_val@GOTOFF(%ebx),%edx
    addl (%edx),%esi
    call helper@PLT
    addl %esi,%eax
    popl %esi
    popl %ebx
    ret
.globl get_counter
.type get_counter,@function
get_counter:
    pushl %ebx
    call 2f
2:  popl %ebx
    addl $_GLOBAL_OFFSET_TABLE_+[.-2b],%ebx
    movl counter@GOT(%ebx),%eax
    movl (%eax),%eax
    popl %ebx
    ret
.data
.globl counter
counter: .long 5
local_val: .long 7
"""


def test_got_and_plt(run, workdir):
    r = assemble(run, workdir, PIC)
    assert (r.stderr, r.returncode) == ("", 0)
    # The GOT's distance counts from the start of the move (BB, then the field).
    assert text_of(run, workdir, "movl $_GLOBAL_OFFSET_TABLE_,%ebx\n") == "bbxxxxxxxx"
    assert relocations(workdir / "t.o") == ["reloc .text+1 R_386_GOTPC _GLOBAL_OFFSET_TABLE_+1"]
    text_of(run, workdir, "1: addl $_GLOBAL_OFFSET_TABLE_+[.-1b],%ebx\n")
    assert relocations(workdir / "t.o") == ["reloc .text+2 R_386_GOTPC _GLOBAL_OFFSET_TABLE_+2"]
    assemble(run, workdir, PIC)
    kinds = {" ".join(line.split()[2:4]).split("+")[0].split("-")[0] for line in relocations(workdir / "t.o")}
    assert {"R_386_GOTPC _GLOBAL_OFFSET_TABLE_", "R_386_GOT32 counter", "R_386_GOTOFF .data",
            "R_386_PLT32 helper"} <= kinds, kinds
    (workdir / "main.c").write_text('#include <stdio.h>\nint get_sum(void), get_counter(void);\nextern int counter;\n'
                                    'int main(void) { counter = 20; printf("%d %d\\n", get_sum(), get_counter()); }\n')
    subprocess.run(["gcc", "-m32", "-shared", "-Wl,-z,noexecstack", "-o", "libt.so", "t.o"], cwd=workdir, check=True)
    subprocess.run(["gcc", "-m32", "-o", "main", "main.c", "-L.", "-lt", "-Wl,-rpath,$ORIGIN"], cwd=workdir, check=True)
    out = subprocess.run(["./main"], cwd=workdir, capture_output=True, text=True, check=True).stdout
    assert out == "127 20\n"


FUNCTIONS = r"""
.text
.globl sum_to
sum_to: movl 4(%esp),%ecx
    xorl %eax,%eax
1:  addl %ecx,%eax
    loop 1b
    ret
.globl fact
fact: movl 4(%esp),%eax
    cmpl $1,%eax
    jle 2f
    decl %eax
    pushl %eax
    call fact
    addl $4,%esp
    imull 4(%esp),%eax
2:  ret
.globl pick
pick: movl 4(%esp),%eax
    jmp *tab(,%eax,4)
c0: movl $10,%eax
    ret
c1: movl $20,%eax
    ret
c2: movl $-30,%eax
    ret
.globl copy
copy: pushl %esi
    pushl %edi
    movl 12(%esp),%edi
    movl 16(%esp),%esi
    movl 20(%esp),%ecx
    cld
    rep; movsb
    popl %edi
    popl %esi
    ret
.globl hyp
hyp: fldl 4(%esp)
    fmul %st(0),%st
    fldl 12(%esp)
    fmul %st(0),%st
    faddp %st,%st(1)
    fsqrt
    ret
.globl vadd
vadd: movl 4(%esp),%eax
    movl 8(%esp),%edx
    movq (%eax),%mm0
    paddw (%edx),%mm0
    psllq $16,%mm0
    movq %mm0,(%eax)
    emms
    ret
.globl add16
add16: movw 4(%esp),%ax
    addw 8(%esp),%ax
    shlw $1,%ax
    cwtl
    ret
.globl less
less: movl 4(%esp),%eax
    cmpl 8(%esp),%eax
    setl %al
    movzbl %al,%eax
    ret
.globl max
max: movl 4(%esp),%eax
    movl 8(%esp),%edx
    cmpl %eax,%edx
    cmovl.g %edx,%eax
    ret
.globl swap
swap: movl 4(%esp),%eax
    bswap %eax
    ret
.globl fetch_add
fetch_add: movl 4(%esp),%edx
    movl 8(%esp),%eax
    lock; xaddl %eax,(%edx)
    ret
.data
tab: .long c0, c1, c2
"""

MAIN = r"""
#include <stdio.h>
#include <string.h>
int sum_to(int), fact(int), pick(int), add16(short, short), less(int, int), max(int, int);
unsigned swap(unsigned);
int fetch_add(int *, int);
void copy(char *, const char *, int);
double hyp(double, double);
void vadd(short *, const short *);
int main(void) {
    char buf[16] = {0};
    short a[4] = {1, 2, 3, 4}, b[4] = {10, 20, 30, 40};
    int counter = 5, old;
    copy(buf, "assembled", 10);
    vadd(a, b);
    old = fetch_add(&counter, 3);
    printf("%d %d %d %d %d %s %g %d %d %d %d %d %d %d %d %x %d %d\n", sum_to(100), fact(10), pick(0), pick(1),
           pick(2), buf, hyp(3, 4), a[0], a[1], a[3], add16(-3, 1), less(1, 2), less(2, 1), max(-4, 9),
           max(9, -4), swap(0x11223344u), old, counter);
    return 0;
}
"""


def test_functions_run(run, workdir):
    r = assemble(run, workdir, FUNCTIONS)
    assert (r.stderr, r.returncode) == ("", 0)
    (workdir / "main.c").write_text(MAIN)
    subprocess.run(["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-o", "prog", "main.c", "t.o"],
                   cwd=workdir, check=True)
    out = subprocess.run(["./prog"], cwd=workdir, capture_output=True, text=True, check=True).stdout
    assert out == "5050 3628800 10 20 -30 assembled 5 0 11 33 -4 1 0 9 9 44332211 5 8\n"
