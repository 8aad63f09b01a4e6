"""The icode quarn makes of the corpus programs, as the -dtr dump after register allocation
shows it: machine registers only, and the registers the x86 instructions demand."""
import re
import subprocess
from pathlib import Path

import pytest

from quarn_util import assembler, quarn

CORPUS = Path(__file__).parent / "corpus"
PROGRAMS = sorted(p.stem for p in CORPUS.glob("*.c"))
BYTE_REGISTERS = {"%eax", "%edx", "%ecx", "%ebx"}
SETS = {"ra", "rae", "rb", "rbe", "re", "rge", "rgl", "rl", "rle", "rne"}
SHIFTS = {"shli", "shll", "srai", "sral", "srli", "srll"}
DIVISIONS = {"divi", "remi", "Udivi", "Uremi"}


def allocated(tmp_path, source):
    """The instructions of every routine after register allocation: (operator, operands)."""
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", "-dtr")
    assert r.returncode == 0, r.stderr[-2000:]
    insts = []
    for dump in re.findall(r"After register allocation:\n\n\n\w+:\n((?:(?:\t[^\n]*)?\n)*)", r.stderr):
        for line in dump.split("\n"):
            m = re.fullmatch(r"\t\[\d+\]\t\t(\w+)\t(.*)", line)
            if m:
                insts.append((m.group(1), m.group(2).strip()))
    return insts


def faults(insts):
    found = []
    for op, operands in insts:
        parts = [p.strip() for p in re.split(r",\s(?![^(]*\))", operands)] if operands else []
        if re.search(r"%i\d", operands):
            found.append(f"virtual register left: {op} {operands}")
        if op in ("Stb", "Sth") and parts[0] not in BYTE_REGISTERS:
            found.append(f"byte store from {parts[0]}")
        if op in SETS and parts[-1] not in BYTE_REGISTERS:
            found.append(f"{op} into {parts[-1]}")
        if op in SHIFTS and parts[0].startswith("%") and parts[0] != "%ecx":
            found.append(f"{op} count in {parts[0]}")
        if op in DIVISIONS and parts[-1] != "%eax":
            found.append(f"{op} dividend in {parts[-1]}")
    return found


@pytest.mark.parametrize("name", PROGRAMS)
def test_corpus_allocation(tmp_path, name):
    insts = allocated(tmp_path, (CORPUS / f"{name}.c").read_text())
    assert insts
    assert faults(insts) == []


# Units that put each demand under pressure: eight values live across the operation.
PRESSURE = "int a, b, c, d, e, f, g, h;\nint t(int x, int y) {{ {decl} return {use}; }}\n"


@pytest.mark.parametrize("expr", ["x / y", "x % y", "x << y", "x >> y", "(x < y)", "(x != y)"])
def test_demands_under_pressure(tmp_path, expr):
    decl = "int p = a + x, q = b + y, r = c * x, s = d * y, u = e - x, v = f - y;"
    source = PRESSURE.format(decl=decl, use=f"{expr} + p + q + r + s + u + v")
    assert faults(allocated(tmp_path, source)) == []


def test_byte_store_under_pressure(tmp_path):
    source = ("char buf[4]; int a, b, c, d;\n"
              "void t(int x) { int p = a + x, q = b + x, r = c + x, s = d + x; buf[x] = x + p; a = p + q + r + s; }\n")
    insts = allocated(tmp_path, source)
    assert any(op == "Stb" for op, _ in insts)
    assert faults(insts) == []


def test_unsigned_conversion_constants_once(tmp_path):
    assembler(tmp_path)
    source = ("double f(unsigned u) { return u; }\ndouble g(unsigned long long u) { return u; }\n"
              "double h(unsigned u) { return u; }\n")
    r = quarn(tmp_path, source, "-asmx", "./as32", "-S", "t.s")
    assert r.returncode == 0, r.stderr
    subprocess.run(["as", "--32", "t.s", "-o", "t.o"], cwd=tmp_path, check=True)
    dump = subprocess.run(["objdump", "-s", "-j", ".rodata", "t.o"], cwd=tmp_path, stdout=subprocess.PIPE,
                          text=True, check=True).stdout
    words = re.findall(r"\b[0-9a-f]{8}\b", "\n".join(l[6:41] for l in dump.split("\n") if l.startswith(" ")))
    assert words.count("0000004f") == 1 and words.count("0000005f") == 1, dump
