"""Every mnemonic and operand form of the instruction table against GNU as: the corpus of
corpus.py assembled by both, compared statement by statement; the deliberate differences as
golden bytes."""
import re
import subprocess

import pytest

import corpus
from asmx_util import ASMX, assemble, readable, section_bytes


def layout(obj):
    """Per statement label: its offset; relocations by offset; the .text bytes."""
    labels = {}
    for text in subprocess.run(["nm", str(obj)], capture_output=True, text=True, check=True).stdout.splitlines():
        f = text.split()
        if len(f) == 3 and re.fullmatch(r"S\d+", f[2]):
            labels[int(f[2][1:])] = int(f[0], 16)
    relocs = {}
    dump = subprocess.run(["objdump", "-r", "-j", ".text", str(obj)], capture_output=True, text=True, check=True)
    for text in dump.stdout.splitlines():
        f = text.split()
        if len(f) == 3 and re.fullmatch(r"[0-9a-f]{8}", f[0]):
            relocs[int(f[0], 16)] = (f[1], f[2])
    code = subprocess.run(["objcopy", "-O", "binary", "-j", ".text", str(obj), "/dev/stdout"],
                          capture_output=True, check=True).stdout
    return labels, relocs, code


def piece(view, i):
    labels, relocs, code = view
    start, end = labels[i], labels.get(i + 1, len(code))
    return code[start:end].hex(), sorted((at - start, *r) for at, r in relocs.items() if start <= at < end)


def test_corpus_matches_gnu(run, workdir):
    statements = list(corpus.statements())
    classes = {c for _, _, c in statements}
    assert classes == corpus.VISIBLE
    (workdir / "a.s").write_text("".join(f"S{i}: {a}\n" for i, (a, _, _) in enumerate(statements)))
    (workdir / "g.s").write_text("".join(f"S{i}: {g}\n" for i, (_, g, _) in enumerate(statements)))
    r = run([ASMX, "-Qn", "a.s"])
    assert (r.stderr, r.returncode) == ("", 0)
    readable(workdir / "a.o")
    subprocess.run(["as", "--32", "-W", "-mrelax-relocations=no", "-o", "g.o", "g.s"], cwd=workdir, check=True)
    ours, gnu = layout(workdir / "a.o"), layout(workdir / "g.o")
    differ = [f"{a}: {piece(ours, i)}\n{g}: {piece(gnu, i)}" for i, (a, g, _) in enumerate(statements)
              if piece(ours, i) != piece(gnu, i)]
    assert not differ, "\n".join(differ[:40])


# Where asmx encodes on purpose otherwise than GNU, and forms GNU lacks.
GOLDEN = [
    # Two registers take the direction bit; test and xchg put them the other way round.
    ("addl %eax,%ebx", "03d8"), ("movl %eax,%ebx", "8bd8"), ("subb %cl,%dl", "2ad1"), ("movw %si,%di", "668bfe"),
    ("testl %eax,%ebx", "85d8"), ("testl (%ebx),%eax", "8503"), ("xchgl %ecx,%edx", "87d1"),
    ("xchgl %eax,%ebx", "93"), ("xchgw %bx,%ax", "6693"),
    # The accumulator takes the short form without ModRM.
    ("addl $1,%eax", "0501000000"), ("cmpl $1,%eax", "3d01000000"), ("addw $-1,%ax", "6605ffff"),
    # and, or, xor take the immediate of the operand size.
    ("andl $1,%ebx", "81e301000000"), ("orw $2,(%eax)", "6681080200"), ("xorl $-1,%ecx", "81f1ffffffff"),
    # push shortens -126 to 127, imul -127 to 127.
    ("pushl $-127", "6881ffffff"), ("pushl $-128", "6880ffffff"), ("pushl $-126", "6a82"),
    ("imull $-128,%eax,%ebx", "69d880ffffff"), ("imull $-127,%eax,%ebx", "6bd881"),
    # Forms GNU spells otherwise or lacks.
    ("clrl %eax", "33c0"), ("clrb %bh", "32ff"), ("clrw %dx", "6633d2"), ("lodsw %es", "2666ad"),
    ("smovb %fs", "64a4"), ("jmp sym", "e9xxxxxxxx90"), ("addr16", "67"), ("data16", "66"), ("fsetpm", "dbe4"), ("esc (%eax)", "66d800"),
    ("mull $3,%ecx,%edx", "6bd103"), ("inb $0x60", "e460"), ("outw (%dx)", "66ef"),
]


@pytest.mark.parametrize("statement, expected", GOLDEN)
def test_golden_bytes(run, workdir, statement, expected):
    r = assemble(run, workdir, statement + "\n")
    assert (r.stderr, r.returncode) == ("", 0)
    assert section_bytes(workdir / "t.o", ".text") == expected


def test_immediate_move_under_n(run, workdir):
    r = assemble(run, workdir, "movl $5,%ecx\naddl $1,%ebx\naddl $1,%eax\n", "-n")
    assert (r.stderr, r.returncode) == ("", 0)
    assert section_bytes(workdir / "t.o", ".text") == "c7c105000000" + "81c301000000" + "81c001000000"
