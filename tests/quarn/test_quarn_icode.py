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
ALLOCATED = r"After register allocation:\n\n\n\w+:\n((?:(?:\t[^\n]*)?\n)*)"


def traced(tmp_path, source):
    """The -dtr trace of SOURCE's translation."""
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", "-dtr")
    assert r.returncode == 0, r.stderr[-2000:]
    return r.stderr


def allocated(tmp_path, source, stderr=None):
    """The instructions of every routine after register allocation: (operator, operands)."""
    stderr = stderr or traced(tmp_path, source)
    insts = []
    for dump in re.findall(ALLOCATED, stderr):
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


def dump_lines(text):
    """The instructions of an icode dump in program order: (block, index, text)."""
    block, out = None, []
    for line in text.split("\n"):
        m = re.fullmatch(r"\tBlk (\d+):", line)
        if m:
            block = int(m.group(1))
            continue
        m = re.fullmatch(r"\t\[(\d+)\](.*)", line)
        if m and block is not None:
            out.append((block, int(m.group(1)), m.group(2)))
    return out


INTERVAL = re.compile(r"^\d+\. \[(%i\d+)\] B: (\d+), (\d+), \d+\tE: (\d+), (\d+), \d+\t", re.M)


def routines(stderr):
    """Per routine: its icode before allocation, after it, and its virtual intervals
    (register, begin (block, index), end (block, index))."""
    pieces = stderr.split("After register allocation:")
    found = []
    for before, after in zip(pieces, pieces[1:]):
        first = INTERVAL.search(before)
        head = before[:first.start()] if first else before
        start = head.rfind("\tBlk 0:")
        intervals = [(m.group(1), (int(m.group(2)), int(m.group(3))), (int(m.group(4)), int(m.group(5))))
                     for m in INTERVAL.finditer(before)]
        found.append((dump_lines(head[start:]), dump_lines(re.match(ALLOCATED, "After register allocation:" + after)
                                                           .group(1)), intervals))
    return found


def registers(text):
    return re.findall(r"%\w+", text)


def across_divisions(routine):
    """The values that live across a division in %eax or %edx: an interval with occurrences
    before and after the division in the same register, not loaded again after it."""
    pre, post, intervals = routine
    order = {(b, i): k for k, (b, i, _) in enumerate(pre)}
    original = {(b, i) for b, i, _ in pre}
    post_order = {(b, i): k for k, (b, i, _) in enumerate(post)}
    machine = {(b, i): registers(t) for b, i, t in post}
    divisions = [order[(b, i)] for b, i, t in pre if t.split()[:1] and t.split()[0] in DIVISIONS]
    found = []
    for reg, begin, end in intervals:
        if begin not in order or end not in order:
            continue
        places = []  # (pre position, machine register) of each occurrence of REG in the interval
        for k in range(order[begin], order[end] + 1):
            b, i, text = pre[k]
            for n, r in enumerate(registers(text)):
                if r == reg and len(machine[(b, i)]) == len(registers(text)):
                    places.append((k, machine[(b, i)][n]))
        for (k1, m1), (k2, m2) in zip(places, places[1:]):
            for d in divisions:
                if not k1 < d < k2 or m1 != m2 or m1 not in ("%eax", "%edx"):
                    continue
                b, i, _ = pre[d]
                reloaded = any(
                    (pb, pi) not in original and registers(t)[-1:] == [m1] and t.split()[0] in ("Ldi", "movi")
                    for pb, pi, t in post[post_order[(b, i)] + 1:post_order[pre[k2][:2]]])
                if not reloaded:
                    found.append(f"{reg} in {m1} across {pre[d][2].strip()}")
    return found


@pytest.mark.parametrize("name", PROGRAMS)
def test_corpus_allocation(tmp_path, name):
    stderr = traced(tmp_path, (CORPUS / f"{name}.c").read_text())
    insts = allocated(tmp_path, None, stderr)
    assert insts
    assert faults(insts) == []
    assert [f for routine in routines(stderr) for f in across_divisions(routine)] == []


# Units that put each demand under pressure: eight values live across the operation.
PRESSURE = "int a, b, c, d, e, f, g, h;\nint t(int x, int y) {{ {decl} return {use}; }}\n"


@pytest.mark.parametrize("expr", ["x / y", "x % y", "x << y", "x >> y", "(x < y)", "(x != y)"])
def test_demands_under_pressure(tmp_path, expr):
    decl = "int p = a + x, q = b + y, r = c * x, s = d * y, u = e - x, v = f - y;"
    source = PRESSURE.format(decl=decl, use=f"{expr} + p + q + r + s + u + v")
    stderr = traced(tmp_path, source)
    assert faults(allocated(tmp_path, source, stderr)) == []
    assert [f for routine in routines(stderr) for f in across_divisions(routine)] == []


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
