"""Pass 1 over one small source: the first diagnostic of each faulty statement, and sources that
assemble without one."""
import pytest

from asmx_util import assemble, diag, first_message, gas, header, section_bytes


@pytest.mark.parametrize("source, message", [
    ("MOVL\n", "Illegal mnemonic"),
    ("movlIG\n", "syntax error"),
    (".long %foo\n", "Illegal register"),
    (".long %eax\n", "syntax error"),
    ("eax\n", "syntax error"),
    (".pushsection x\n", "syntax error"),
    (".popsection\n", "syntax error"),
    ('.string "ab\n', "Unterminated string"),
    (".long ~1\n", "illegal character"),
    ("nop\n\0\nnop\n", "illegal character"),  # a NUL byte does not end the source
    (".long 1 }\n", "illegal usage of RIGHT BRACE character"),
    (".long <x>1\n", "Illegal character after '<'"),
    (".long <s 1\n", "Missing '>'"),
    (".type x,@thing\n", "illegal use of @"),
    (".section .x,@0x100000000\n", "value out of range"),
    (".comm c,4,3\n", ".comm alignment has invalid value"),
    (".comm c,x,4\n", ".comm size not absolute"),
    (".lcomm c,4,-4\n", ".lcomm alignment has negative value"),
    (".bss c,-1\n", ".bss size has negative value"),
    ("c: .comm c,4\n", "multiply defined symbol"),
    ("c: .lcomm c,4\n", "multiply defined label in `.lcomm'"),
    (".globl c\n.bss c,4\n", "can not override symbol binding"),
    (".align 3\n", "invalid .align argument"),
    (".align x\n", ".align argument not absolute"),
    (".zalign 4,8\n", "test amount is greater than cache line size"),
    (".zero x\n", "'.zero' size not absolute"),
    (".zero -1\n", "Invalid .zero size"),
    (".ln 1\n", ".ln directive obsolete"),
    (".def x\n", ".def directive obsolete"),
    (".endef\n", ".endef directive obsolete"),
    (".size x\n", "obsolete use of .size directive"),
    (".type x\n", "obsolete use of .type directive"),
    (".size x,-1\n", ".size argument has negative value"),
    ("x: .size x,x\n", "Expression in '.size' cannot be relocatable"),
    (".size x,4\n.size x,4\n", "symbol already has a size"),
    (".type x,@object\n.type x,@function\n", "symbol already has a type"),
    ('.version "03.00"\n', "inappropriate assembler version"),
    ("a:\nb:\n.long a+b\n", "Illegal addition"),
    ("a:\n.long -a\n", "Illegal unary minus"),
    ("a:\n.long 1-a\n", "Illegal subtraction"),
    ("a:\n.data\nb:\n.long a-b\n", "Illegal subtraction"),
    ("a:\n.long a\\*2\n", "Illegal multiplication"),
    ("a:\n.long a\\/2\n", "Illegal division"),
    ("a:\n.long a&1\n", "Illegal logical and"),
    (".long u|1\n", "Illegal logical or"),
    (".long u>>1\n", "Illegal right shift"),
    (".long u<<1\n", "Illegal left shift"),
    (".long u\\%3\n", "Illegal modulo division"),
    (".long u!1\n", "Illegal bang"),
    (".long u^1\n", "Illegal XOR"),
    ("x: x:\n", "multiply defined label"),
    ("x: x = 1\n", "multiply defined symbol"),
    (".globl x\n.local x\n", "can not override symbol binding"),
    (".weak x\n.local x\n", "can not override symbol binding"),
    (".local x\n.globl x\n", "can not override symbol binding"),
    (".previous\n", "'.previous' invoked before any other section"),
    (".section .got\n", "Predefined Non-User Section"),
    ('.section .text,"aw"\n', "Section attributes do not match"),
    ('.section .x,"q"\n', "invalid section attribute"),
    ("x:\n.section x\n", "Section name already defined"),
    (".bss\n.byte 1\n", "Attempt to initialize a no-bits section"),
    (". = .-1\n", "Cannot decrement '.'"),
    (". = 4\n", "Assignment to dot must be relocatable"),
    (". = u\n", "expression cannot be evaluated"),
    ("a:\n.data\n. = a\n", "Incompatible section numbers"),
    (".long 1\\/0\n", "Division by zero"),
    (".long 7\\%0\n", "Division by zero"),
    (".byte 3:1,5\n", "Expression crosses field boundary"),
    (".byte 5:1,5:1\n", "Expression crosses field boundary"),
    (".byte 3:1, 2147483647:2\n", "Expression crosses field boundary"),
    ("int $256\n", "Immediate value out of range"),
    ("int $-129\n", "Immediate value out of range"),
    ("ret $70000\n", "Immediate value out of range"),
    ("lret $-32769\n", "Immediate value out of range"),
    ("enter $70000, $0\n", "Immediate value out of range"),
    ("enter $0, $256\n", "Immediate value out of range"),
    ("shll $256, %eax\n", "Immediate value out of range"),
    ("rorw $-129, (%eax)\n", "Immediate value out of range"),
    (".long <s>x+4\n", "Can't relocate segment fixup"),
    (".long <s>0x12345\n", "Can't relocate segment fixup"),
    ("pushl $<s>0x12345\n", "Can't relocate segment fixup"),
    ("movl <s>0x10(%eax), %ecx\n", "Can't relocate segment fixup"),
    ("addl $<s>4, %eax\n", "Can't relocate segment fixup"),
    (".float 1.5.5\n", "conv287 errored"),
    (".bcd 12a\n", "conv287 errored"),
    (".bcd 123456789012345678901\n", "conv287 errored"),
])
def test_first_message(run, workdir, source, message):
    r = assemble(run, workdir, source)
    assert first_message(r.stderr) == message, r.stderr
    assert r.returncode == 127


def test_unclosed_brace(run, workdir):
    r = assemble(run, workdir, ".long 1\n{ .long 2\n\n")
    assert r.stderr.startswith("LEFT BRACE character is not closed from line 2\n")
    assert r.returncode == 127


def test_errors_give_their_lines(run, workdir):
    source = ".long 1 ; MOVL\n{ hidden\nacross lines } MOVL\n\n.long 1 / MOVL\nMOVL\n"
    r = assemble(run, workdir, source)
    assert r.stderr == (header() + diag("Illegal mnemonic") + diag("syntax error")
                        + diag("Illegal mnemonic", line=3) + diag("syntax error", line=3)
                        + diag("Illegal mnemonic", line=6) + diag("syntax error", line=6))


def test_statements_that_assemble(run, workdir):
    source = r"""/ a comment line
        .file "t.s"
        .version "02.01"
        .globl g ; .weak w ; .local l
        .type g,@function
g:      .byte 1, 0b101, 0x1F, 017, 1 2, <h>1.5, <l>1.5
        .value 3:1, 5:2 ; .2byte -1
        .long ext, ext+4, g, .L1-g, (f+4)@GOTOFF, f@PLT, ext@GOT, ext@REL, <o>g
        .4byte 2+3\*4, 2+[3\*4]
.L1:    .float -1.5, 2.0 ; .double 1e10 ; .ext 1.0 ; .bcd 1234
        .string "a\tb\n\101", "two"
        .align 8 ; .even ; .zalign 16,4 ; .zero 3
        .size g,.-g
        .set s, g+4
        x = 5 ; y = x\*2
1:      .long 1b, 1f
1:      .jmpbeg ; .jmpend ; .volatile ; .nonvolatile
        .data
d:      .long 1
        .section .rodata,"a"
        .section .mine,"awx",@progbits
        .section .nb,@nobits
        .previous
        .bss
        .byte 0
        .bss b1, 8, 8
        .lcomm b2, 4
        .comm c, 8, 16
        .text
        . = . + 4
        .ident "v"
        .stabs "s",36,0,0,g
        .stabn 68,0,3,.L1-g
        .xstabs ".stab.index","x",100,0,0,0
"""
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)


@pytest.mark.parametrize("source, warning", [
    (".ln 1\n", ".ln directive obsolete"),
    (".def x\n.scl 2\n.val x\n.endef\n", ".def directive obsolete"),
    ('.section .s,"b"\n', ".section has obsolete semantics in transition mode"),
])
def test_transition_mode_accepts_old_directives(run, workdir, source, warning):
    r = assemble(run, workdir, source, "-T")
    assert r.stderr == header() + diag(warning, warning=True)
    assert r.returncode == 0


def test_transition_section_type_conflict(run, workdir):
    r = assemble(run, workdir, '.section .s,"bx"\n', "-T")
    assert diag("section type has already been set", warning=True) in r.stderr
    assert r.returncode == 0


def test_immediate_fields_at_their_limits_match_gas(run, workdir):
    source = ("int $255\nint $-128\nret $65535\nret $-32768\nlret $65535\nenter $65535, $255\n"
              "enter $-32768, $-128\nshll $255, %eax\nsarb $-128, %cl\n")
    r = assemble(run, workdir, source)
    assert (r.returncode, r.stderr) == (0, "")
    assert section_bytes(workdir / "t.o", ".text") == section_bytes(gas(workdir, source), ".text")
