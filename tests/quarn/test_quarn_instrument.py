"""The options that rewrite every routine's grist, as the -dtr dump shows them (-pic, -p, -b,
-t, -xanew), and the data and files they add (the .d file, the coverage segments)."""
import re
import subprocess
from pathlib import Path

import pytest

from quarn_util import assembler, has_routine_text, quarn
from test_quarn_grist import contains, grist as dump_grist

STUBS = Path(__file__).parent / "stubs"
LINK = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack"]


def compile_unit(tmp_path, source, *yargs, env_extra=None, name="t.c"):
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, env_extra=env_extra, name=name)
    assert r.returncode == 0, r.stderr
    return r


def grist(tmp_path, source, *yargs, **kw):
    """Each routine's instructions, one normalised line each, File and Line kept."""
    return dump_grist(tmp_path, source, *yargs, markers=True, **kw)


# The set-up after an entry: the base label's address saved in the frame, %ebx the GOT.
def entry_setup(base, slot, r):
    return [f"Eca {r[0]} <- {base} 0", f"Stic {r[0]} ebp {slot}", f"Gotx {r[1]} <- {base}",
            f"Addi ebx <- {r[0]} {r[1]}"]


def pic_registers(lines):
    m = re.fullmatch(r"Eca (r\d+) <- (\S+) 0", lines[2])
    assert m, lines
    n = int(m.group(1)[1:])
    return m.group(2), [f"r{n}", f"r{n + 1}", f"r{n + 2}"]


@pytest.mark.parametrize("option", ["-pic", "-PIC"])
def test_pic_entry_data_and_functions(tmp_path, option):
    lines = grist(tmp_path, "int g;\nint h(void);\nint f(void)\n{\n    g = 1;\n    return h();\n}\n", option)["f"]
    base, r = pic_registers(lines)
    assert lines[:2] == ["f:", f"{base}:"]
    slot = re.fullmatch(r"Stic \S+ ebp (-\d+)", lines[3]).group(1)
    assert lines[2:6] == entry_setup(base, slot, r)
    assert not [l for l in lines if l.startswith(("Eda", "Era"))]
    assert any(re.fullmatch(r"Ldiv r\d+ <- ebx g", l) for l in lines), lines
    assert "Call h 0" in lines or any(l.startswith("Calli") and l.endswith(" h") for l in lines), lines


def test_pic_offsets(tmp_path):
    lines = grist(tmp_path, "int a[8];\nint *f(void)\n{\n    return &a[3];\n}\n", "-pic")["f"]
    _, r = pic_registers(lines)
    assert contains(lines, [f"Ldiv {r[0]} <- ebx a", next(l for l in lines if l.startswith("Addic"))])
    assert re.fullmatch(rf"Addic r\d+ <- {r[0]} 12", next(l for l in lines if l.startswith("Addic")))


def test_pic_function_address(tmp_path):
    lines = grist(tmp_path, "int h(void);\nint (*f(void))(void)\n{\n    return h;\n}\n", "-pic")["f"]
    assert any(re.fullmatch(r"Ldie r\d+ <- ebx h", l) for l in lines), lines


def test_pic_switch_table(tmp_path):
    source = ("int f(int x)\n{\n    switch (x) {\n    case 1: return 5;\n    case 2: return 7;\n"
              "    case 3: return 9;\n    case 4: return 2;\n    }\n    return 0;\n}\n")
    lines = grist(tmp_path, source, "-pic")["f"]
    base, r = pic_registers(lines)
    # the table's address: its difference from the base label plus the saved base
    ecd = next(i for i, l in enumerate(lines) if l.startswith("Ecd"))
    table = re.fullmatch(rf"Ecd {r[0]} <- (\S+) {re.escape(base)}", lines[ecd]).group(1)
    assert lines[ecd + 1] == f"Ldic {r[1]} <- ebp {lines[3].split()[-1]}"
    assert re.fullmatch(rf"Addic {r[2]} <- {r[0]} -?\d+", lines[ecd + 2])
    assert re.fullmatch(rf"Addi r\d+ <- {r[2]} {r[1]}", lines[ecd + 3])
    tjmp = next(i for i, l in enumerate(lines) if l.startswith("Tjmp"))
    assert lines[tjmp - 2] == f"Ldic {r[0]} <- ebp {lines[3].split()[-1]}"
    assert re.fullmatch(rf"Addi {r[1]} <- {r[0]} r\d+", lines[tjmp - 1])
    assert lines[tjmp] == f"Tjmp {r[1]}"
    targets = [l for l in lines if l.startswith("Targ")]
    assert len(targets) == 4 and all(re.fullmatch(rf"Targd \S+ {re.escape(base)}", l) for l in targets)
    assert f"{table}:" in lines


def test_pic_after_coverage(tmp_path):
    # the counters' and the constant's addresses come from the GOT too
    lines = grist(tmp_path, "int g;\nvoid f(void)\n{\n    g = 1;\n}\n", "-pic", "-t", "t.d")["f"]
    loads = [l.split()[-1] for l in lines if l.startswith("Ldiv")]
    assert loads[:3] == [".L_blkcovStruct", ".L_blkcovCounters", ".L_cseg0"], lines
    assert not [l for l in lines if l.startswith("Eda")]


def test_no_pic_without_the_option(tmp_path):
    lines = grist(tmp_path, "int g;\nint f(void)\n{\n    return g;\n}\n")["f"]
    assert not [l for l in lines if l.startswith(("Gotx", "Ldiv", "Ecd"))]


def test_profiling_and_bracketing_arrays(tmp_path):
    source = ("int f(int x)\n{\n    if (x)\n        return 1;\n    return 2;\n}\n"
              "void g(void)\n{\n}\n")
    routines = grist(tmp_path, source, "-p", "-b", "-S", "t.s")
    assert routines["f"].count("Call __instr_func_end 0") == len([l for l in routines["f"] if l.startswith("Ret")])
    assert routines["g"].count("Call __instr_func_end 0") == 1
    text = (tmp_path / "t.s").read_text()
    for array in (".L_mcountArray.0", ".L_mcountArray.1", ".L_lbrackArray.0", ".L_lbrackArray.1"):
        assert f"{array}:\n\t.type\t{array},@object\n\t.size\t{array},4\n" in text, text
    assert "__instr_func_start" not in "\n".join(routines["f"])


COVERAGE = """int g;
int f(int x)
{
    g = 0;
    if (x)
        g = 1;
    else
        goto out;
    g = 2;
    return g;
    g = 3;
out:
    g = 4;
    g = 5;
    return 0;
}
"""


def counted_lines(lines):
    """The source lines whose Line instruction is followed by a counter."""
    out = []
    for i, l in enumerate(lines):
        if l.startswith("Line ") and i + 1 < len(lines) and re.fullmatch(r"Eda r\d+ <- \.L_blkcovCounters \d+",
                                                                          lines[i + 1]):
            out.append(int(l.split()[-1]))
    return out


def test_coverage_style1_dotd_and_counters(tmp_path):
    lines = grist(tmp_path, COVERAGE, "-t", "t.d")["f"]
    # line 6 is entered through the branch's fall-through, the goto of line 8 through the else
    # label; line 11 follows a return and has no counter until the label; line 14 is the second
    # line of its block
    assert counted_lines(lines) == [4, 6, 8, 9, 13]
    assert (tmp_path / "t.d").read_text() == "4 0\n6 0\n8 0\n9 0\n13 0\n"
    i = lines.index("Line 4")
    assert [re.sub(r"r\d+", "r", l) for l in lines[i + 1:i + 7]] == [
        "Eda r <- .L_blkcovCounters 0", "Ldlc r <- r 0", "Eda r <- .L_cseg0 0", "Ldlc r <- r 0", "Addl r <- r r",
        "Stlc r r 0"]
    entry = lines.index("f:")
    assert [re.sub(r"r\d+", "r", l) for l in lines[entry + 1:entry + 5]] == [
        "Eda r <- .L_blkcovStruct 0", "Ldic r <- r 0", "Cbrneic r 0 .L_y0", "Passi r"]
    assert lines[entry + 5] == "Call __bb_init_func 0"


def test_coverage_style1_segments(tmp_path):
    compile_unit(tmp_path, COVERAGE, "-t", "t.d", "-S", "t.s")
    text = (tmp_path / "t.s").read_text()
    assert ".L_blkcovFileName:\n\t.type\t.L_blkcovFileName,@object\n\t.size\t.L_blkcovFileName,4\n" in text
    assert ".L_blkcovCounters:\n\t.type\t.L_blkcovCounters,@object\n\t.size\t.L_blkcovCounters,40\n" in text
    struct = text[text.index(".L_blkcovStruct:"):]
    assert struct.startswith(".L_blkcovStruct:\n\t.type\t.L_blkcovStruct,@object\n\t.size\t.L_blkcovStruct,20\n"
                             "\t.align\t4\n\t.zero\t4\n\t.4byte\t.L_blkcovFileName\n\t.4byte\t.L_blkcovCounters\n"
                             "\t.4byte\t0x5\n"), struct


def test_coverage_style1_without_counters(tmp_path):
    compile_unit(tmp_path, "int g;\n", "-t", "t.d", "-S", "t.s")
    assert (tmp_path / "t.d").read_text() == "0 0\n"
    assert "\t.size\t.L_blkcovCounters,8\n" in (tmp_path / "t.s").read_text()


@pytest.mark.parametrize("dotd,counted", [("prog.d", True), ("program.d", True), ("other.d", False)])
def test_coverage_style1_file_rule(tmp_path, dotd, counted):
    lines = grist(tmp_path, "int g;\nvoid f(void)\n{\n    g = 1;\n}\n", "-t", dotd, name="prog.c")["f"]
    assert counted_lines(lines) == ([4] if counted else [])
    assert (tmp_path / dotd).read_text() == ("4 0\n" if counted else "0 0\n")


def test_coverage_style1_header_lines_not_counted(tmp_path):
    (tmp_path / "inc.h").write_text("static int twice(int x)\n{\n    return 2 * x;\n}\n")
    (tmp_path / "t.h").write_text("#define T 1\n")
    source = '#include "inc.h"\n#include "t.h"\nint f(int x)\n{\n    return twice(x) + T;\n}\n'
    routines = grist(tmp_path, source, "-t", "t.d")
    assert counted_lines(routines["twice"]) == []
    assert counted_lines(routines["f"]) == [5]
    assert (tmp_path / "t.d").read_text() == "5 0\n"


def test_coverage_style1_blkcovdir(tmp_path):
    (tmp_path / "cov").mkdir()
    compile_unit(tmp_path, "int g;\nvoid f(void)\n{\n    g = 1;\n}\n", "-t", "sub/t.d",
                 env_extra={"BLKCOVDIR": str(tmp_path / "cov")})
    assert (tmp_path / "cov" / "t.d").read_text() == "4 0\n"


def test_coverage_style2_segments(tmp_path):
    (tmp_path / "inc.h").write_text("static int twice(int x)\n{\n    return 2 * x;\n}\n")
    source = '#include "inc.h"\nint f(int x)\n{\n    x = x + 1;\n    if (x)\n        x = 3;\n    return twice(x);\n}\n'
    routines = grist(tmp_path, source, "-xanew", "t.o", "-S", "t.s")
    assert counted_lines(routines["twice"]) == [3]
    assert counted_lines(routines["f"]) == [4, 6, 7]
    assert not (tmp_path / "t.d").exists()
    text = (tmp_path / "t.s").read_text()

    def segment(name):
        m = re.search(rf"(?ms)^{re.escape(name)}:\n(.*?)(?=^\S|\Z)", text)
        assert m, name
        return m.group(1)

    assert "\t.byte\t0x74,0x2e,0x6f,0x0\n" in segment(".L_blkcovObjFileName")
    assert segment(".L_blkcovWorkingDirectory")
    assert "\t.size\t.L_blkcovCounters,32\n" in segment(".L_blkcovCounters")
    pairs = segment(".L_blkcovPairs")
    # the first pair of each run of one file names it; the others hold 0
    assert re.findall(r"\t\.4byte\t(\S+)\n", pairs) == [
        ".L_blkcovSrcFileNames", "0x3", ".L_blkcovSrcFileNames+8", "0x4", "0x6", "0x7"], pairs
    assert "\t.zero\t4\n" in pairs
    names = segment(".L_blkcovSrcFileNames")
    assert "\t.size\t.L_blkcovSrcFileNames,12\n" in names  # "./inc.h" and "t.c"
    struct = segment(".L_blkcovStruct")
    assert "\t.size\t.L_blkcovStruct,36\n" in struct
    assert re.findall(r"\t\.4byte\t(\.L\w+)", struct) == [
        ".L_blkcovObjFileName", ".L_blkcovWorkingDirectory", ".L_blkcovCounters", ".L_blkcovPairs"]
    assert "\n\t.section\t.init,\"ax\"\n\tpushl\t$.L_blkcovStruct\n\tcall\t__bb_init_func2\n\taddl\t$4,%esp\n\n" in text


def test_coverage_style2_init_call_under_pic(tmp_path):
    compile_unit(tmp_path, "int g;\n", "-xanew", "t.o", "-pic", "-S", "t.s")
    text = (tmp_path / "t.s").read_text()
    m = re.search(r"\tcall\t(\.L_y\d+)\n\1:\n\tpopl\t%ebx\n\taddl\t\$_GLOBAL_OFFSET_TABLE_\+\[\.-\1\],%ebx\n"
                  r"\tpushl\t\.L_blkcovStruct@GOT\(%ebx\)\n\tcall\t__bb_init_func2@PLT\n\taddl\t\$4,%esp\n", text)
    assert m, text


def link_with_stub(tmp_path, stub, objects, main=None):
    """Links OBJECTS (and a gcc-built MAIN text) with the coverage stub; runs the program."""
    extra = []
    if main is not None:
        (tmp_path / "main.c").write_text(main)
        extra = ["main.c"]
    subprocess.run([*LINK, "-w", str(STUBS / stub), *extra, *objects, "-o", "prog"], cwd=tmp_path, check=True)
    r = subprocess.run(["./prog"], cwd=tmp_path, stdout=subprocess.PIPE, text=True, timeout=20)
    assert r.returncode == 0
    return r.stdout


def assemble(tmp_path, assembly="t.s", obj="t.o"):
    subprocess.run(["as", "--32", assembly, "-o", obj], cwd=tmp_path, check=True)


def relocations(tmp_path, obj, section):
    """(offset, type, symbol) of each relocation of SECTION in OBJ, as readelf -r lists them."""
    out = subprocess.run(["readelf", "-rW", obj], cwd=tmp_path, stdout=subprocess.PIPE, text=True, check=True).stdout
    part = out.split(f"Relocation section '.rel{section}'")[1].split("\n\n")[0]
    rows = [l.split() for l in part.splitlines()[2:] if l.strip()]
    return [(int(r[0], 16), r[2], r[-1]) for r in rows]


# The .init code's relocations in quarn's own object: (offset, type, symbol); the structure is
# local, so its absolute address goes through the section symbol.
INIT_CODE = {
    False: "68000000 00e8fcff ffff83c4 04",
    True: "e8000000 005b81c3 03000000 ffb30000 0000e8fc ffffff83 c404",
}
INIT_RELOCATIONS = {
    False: [(1, "R_386_32", ".data"), (6, "R_386_PC32", "__bb_init_func2")],
    True: [(8, "R_386_GOTPC", "_GLOBAL_OFFSET_TABLE_"), (14, "R_386_GOT32", ".L_blkcovStruct"),
           (19, "R_386_PLT32", "__bb_init_func2")],
}


@pytest.mark.parametrize("direct", [False, True], ids=["text", "object"])
@pytest.mark.parametrize("pic", [False, True], ids=["plain", "pic"])
def test_coverage_style2_registers_from_init(tmp_path, pic, direct):
    # a unit of data alone: its .init call registers the coverage structure before main
    output = ("-o", "t.o") if direct else ("-S", "t.s")
    compile_unit(tmp_path, "int g = 1;\n", "-xanew", "unit.o", *(["-pic"] if pic else []), *output)
    if direct:
        assert relocations(tmp_path, "t.o", ".init") == INIT_RELOCATIONS[pic]
        dump = subprocess.run(["objdump", "-s", "-j", ".init", "t.o"], cwd=tmp_path, stdout=subprocess.PIPE,
                              text=True, check=True).stdout
        code = " ".join(l[6:41].strip() for l in dump.splitlines() if re.match(r" [0-9a-f]{4} ", l))
        assert re.sub(r"\s+", "", code) == INIT_CODE[pic].replace(" ", "")
    else:
        assemble(tmp_path)
    out = link_with_stub(tmp_path, "bb_init_func2.c", ["t.o"], "int main(void) { return 0; }\n")
    assert out == f"unit.o\n{tmp_path}\n"


# Line 5 runs once, the loop's body (line 7) four times, line 9 once.
COUNTED = """int printf(const char *, ...);
int main(void)
{
    int i, s;
    s = 0;
    for (i = 0; i < 4; i++)
        s += i;
    if (s != 6)
        return 1;
    return 0;
}
"""


def compile_and_assemble(tmp_path, source, *yargs):
    compile_unit(tmp_path, source, *yargs, "-S", "t.s")
    assert has_routine_text((tmp_path / "t.s").read_text(), "main"), "no routine text for main"
    assemble(tmp_path)


def test_coverage_style1_counts(tmp_path):
    compile_and_assemble(tmp_path, COUNTED, "-t", "t.d")
    lines = [int(l.split()[0]) for l in (tmp_path / "t.d").read_text().splitlines()]
    out = link_with_stub(tmp_path, "bb_init_func.c", ["t.o"]).splitlines()
    assert out[0] == "t.d"
    counts = dict(zip(lines, map(int, out[1:])))
    assert counts[5] == 1 and counts[7] == 4 and counts.get(9, 0) == 0


@pytest.mark.parametrize("direct", [False, True], ids=["text", "object"])
def test_coverage_style2_counts(tmp_path, direct):
    compile_and_assemble(tmp_path, COUNTED, "-xanew", "t.o")
    if direct:
        compile_unit(tmp_path, COUNTED, "-xanew", "t.o", "-o", "t.o")
    out = link_with_stub(tmp_path, "bb_init_func2.c", ["t.o"]).splitlines()
    assert out[:3] == ["t.o", str(tmp_path), "t.c"]
    counts = dict(tuple(map(int, l.split())) for l in out[3:])
    assert counts[5] == 1 and counts[7] == 4 and counts.get(9, 0) == 0
