"""Programs built with the options that change every routine's code, through the assembly text:
a shared library of -pic/-PIC code called from a gcc-built main, return bracketing, inline
templates in place of calls and frame trashing."""
import re
import subprocess
from pathlib import Path

import pytest

from programs import checked, outcome
from conftest import STAGE
from quarn_util import assembler, i386rt_archive, quarn

STUBS = Path(__file__).parent / "stubs"
LINK = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-w"]
ASMX = STAGE / "bin" / "asmx"

LIBRARY = """static int counter = 5;
int shared = 7;
static const char *names[] = { "zero", "one", "two" };
static int add(int a, int b) { return a + b; }
int (*op)(int, int) = add;
int pick(int x)
{
    switch (x) {
    case 0: return 10;
    case 1: return 11;
    case 2: return 12;
    case 3: return 13;
    case 4: return 14;
    default: return -1;
    }
}
const char *name(int i) { return i >= 0 && i < 3 ? names[i] : "many"; }
int step(int x)
{
    static int calls;
    calls++;
    counter += x;
    return add(x, counter) + shared + op(1, 2) + pick(x % 5) + calls;
}
"""
MAIN = """#include <stdio.h>
extern int shared;
extern int (*op)(int, int);
int step(int);
int pick(int);
const char *name(int);
int main(void)
{
    int i;
    for (i = 0; i < 6; i++)
        printf("%d %s %d %d\\n", step(i), name(i), pick(i), op(shared, i));
    shared = 100;
    printf("%d\\n", step(2));
    return 0;
}
"""


def cpass_text(tmp_path, source, *yargs, args=("-Xa",), name="t.c"):
    assembler(tmp_path)
    stem = Path(name).stem
    r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, "-S", f"{stem}.s", args=args, name=name)
    assert (r.returncode, r.stderr) == (0, ""), r.stderr[-2000:]
    return (tmp_path / f"{stem}.s").read_text()


def gcc_shared_outcome(tmp_path):
    d = tmp_path / "ref"
    d.mkdir()
    (d / "lib.c").write_text(LIBRARY)
    (d / "main.c").write_text(MAIN)
    checked("gcc", "-m32", "-fPIC", "-shared", "-w", "-o", "liblib.so", "lib.c", cwd=d)
    checked(*LINK, "main.c", "-L.", "-llib", f"-Wl,-rpath,{d}", "-o", "main", cwd=d)
    return outcome(d / "main")


@pytest.mark.parametrize("options", [("-2k", "-pic"), ("-2K", "-PIC")], ids=["pic", "PIC"])
def test_shared_library_runs_as_gcc_fpic_builds_it(tmp_path, options):
    text = cpass_text(tmp_path, LIBRARY, options[1], args=("-Xa", options[0]), name="lib.c")
    # Calls through the PLT only to what lies outside the unit's statics.
    assert "\tcall\tpick@PLT\n" in text and "\tcall\tadd\n" in text and "add@PLT" not in text
    assert re.search(r"\tmovl\tshared@GOT\(%ebx\),%e[a-z]x\n", text)
    assert re.search(r"\taddl\t\$\[\.L\w+-\.L\w+\],%e[a-z]x\n", text)
    assert re.search(r"\tmovl\t\$_GLOBAL_OFFSET_TABLE_\+\[\.-\.L\w+\],%e[a-z]x\n", text)
    checked("as", "--32", "-mrelax-relocations=no", "-o", "lib.o", "lib.s", cwd=tmp_path)
    relocations = checked("readelf", "-rW", "lib.o", cwd=tmp_path).stdout
    assert "R_386_GOT32 " in relocations and "R_386_32 " not in relocations.split(".rel.data")[0]
    checked("gcc", "-m32", "-shared", "-Wl,-z,noexecstack", "-o", "liblib.so", "lib.o", i386rt_archive(),
            cwd=tmp_path)
    assert "TEXTREL" not in checked("readelf", "-d", "liblib.so", cwd=tmp_path).stdout
    (tmp_path / "main.c").write_text(MAIN)
    checked(*LINK, "main.c", "-L.", "-llib", f"-Wl,-rpath,{tmp_path}", "-o", "main", cwd=tmp_path)
    assert outcome(tmp_path / "main") == gcc_shared_outcome(tmp_path)


@pytest.mark.parametrize("pic", [(), ("-pic",)], ids=["plain", "pic"])
def test_profiled_library_routines_call_mcount(tmp_path, pic):
    text = cpass_text(tmp_path, LIBRARY, "-p", *pic, name="lib.c")
    routines = text.count("\t.type\t") - text.count(",@object")
    if pic:
        calls = re.findall(r"\tmovl\t\.L_mcountArray\.\d+@GOT\+0\(%ebx\),%edx\n\tcall\t_mcount@PLT\n", text)
    else:
        calls = re.findall(r"\tmovl\t\$\.L_mcountArray\.\d+\+0,%edx\n\tcall\t_mcount\n", text)
    assert len(calls) == routines == 4
    assert len(re.findall(r"(?m)^\.L_mcountArray\.\d+:\n", text)) == 4


BRACKETED = """int printf(const char *, ...);
static int twice(int x) { if (x > 2) return x * 2; return x + x; }
int main(void) { int i, s = 0; for (i = 0; i < 5; i++) s += twice(i); printf("%d\\n", s); return 0; }
"""


def test_bracketing_calls_the_end_routine_before_every_return(tmp_path):
    text = cpass_text(tmp_path, BRACKETED, "-b")
    assert "__instr_func_start" not in text
    assert text.count("\tcall\t__instr_func_end\n") == text.count("\tret\n") == 2
    assert len(re.findall(r"(?m)^\.L_lbrackArray\.\d+:\n", text)) == 2
    checked("as", "--32", "-o", "t.o", "t.s", cwd=tmp_path)
    checked(*LINK, "t.o", STUBS / "instr_func_end.c", "-o", "t", cwd=tmp_path)
    r = subprocess.run([str(tmp_path / "t")], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    assert (r.returncode, r.stdout, r.stderr) == (0, "20\n", "__instr_func_end 6\n")


TEMPLATES = """.inline add2,2
\tmovl\t0(%esp),%eax
\taddl\t4(%esp),%eax
.end
.inline add2,0x10
\tmovl\t$99,%eax
.end
.inline wide,010
\tmovl\t$8,%eax
.end
"""
INLINED = """int printf(const char *, ...);
int add2(int, int);
int main(void) { int a = 30, b = 12; printf("%d\\n", add2(a, b)); return 0; }
"""


def test_inline_template_in_place_of_the_call(tmp_path):
    (tmp_path / "t.il").write_text(TEMPLATES)
    text = cpass_text(tmp_path, INLINED, "-il", "t.il")
    body = "/ Begin inlining\n\tmovl\t0(%esp),%eax\n\taddl\t4(%esp),%eax\n/ End inlining\n\taddl\t$8,%esp\n"
    assert body in text and "call\tadd2" not in text and "$99" not in text
    # -il runs the assembler itself.
    assembler(tmp_path)
    r = quarn(tmp_path, INLINED, "-asmx", "./as32", "-il", "t.il", "-o", "t.o")
    assert (r.returncode, r.stderr) == (0, ""), r.stderr
    checked(*LINK, "t.o", "-o", "t", cwd=tmp_path)
    assert outcome(tmp_path / "t") == ("42\n", 0)


@pytest.mark.parametrize("templates, message", [
    (None, "cannot open inline file 't.il'\n"),
    (".inline add2,2\nbody\n", ".inline without matching .end\n"),
    (".end\n", ".end without matching .inline\n"),
])
def test_inline_file_errors_end_the_run(tmp_path, templates, message):
    if templates is not None:
        (tmp_path / "t.il").write_text(templates)
    assembler(tmp_path)
    r = quarn(tmp_path, INLINED, "-asmx", "./as32", "-il", "t.il", "-S", "t.s")
    assert r.returncode == 1 and message in r.stderr, r.stderr


UNINITIALISED = """int printf(const char *, ...);
static int show(void) { int a[3]; int i; for (i = 0; i < 3; i++) printf("%x\\n", a[i]); return 5; }
int main(void) { return show() == 5 ? 0 : 1; }
"""


@pytest.mark.parametrize("value, word", [((), "deadbeef"), (("-xi", "0x12345678"), "12345678")])
def test_frame_trashing_shows_the_pattern_in_locals(tmp_path, value, word):
    text = cpass_text(tmp_path, UNINITIALISED, "-x", *value)
    assert text.count("\n__trash:\n") == 1 and "\t.type\t__trash,@function\n" in text
    assert "\t.size\t__trash,.-__trash\n" in text and "\tret\n\t.type\t__trash" in text
    checked("as", "--32", "-o", "t.o", "t.s", cwd=tmp_path)
    checked(*LINK, "t.o", "-o", "t", cwd=tmp_path)
    assert outcome(tmp_path / "t") == (f"{word}\n" * 3, 0)


def test_fragments_keep_static_calls_against_their_symbols(tmp_path):
    text = cpass_text(tmp_path, BRACKETED, "-F")
    assert '.text%twice' in text and '.text%main' in text
    checked("as", "--32", "-o", "t.o", "t.s", cwd=tmp_path)
    relocations = checked("readelf", "-rW", "t.o", cwd=tmp_path).stdout
    # as may name the static routine by its section.
    assert re.search(r"R_386_PC32\s+\S+\s+(\.text%)?twice\n", relocations), relocations
    checked(*LINK, "t.o", "-o", "t", cwd=tmp_path)
    assert outcome(tmp_path / "t") == ("20\n", 0)


DEBUGGED = """int printf(const char *, ...);
struct pt { int x, y; };
static int sq(int v) { int r = v * v; return r; }
int main(void) { struct pt p; p.x = sq(3); p.y = 2; printf("%d %d\\n", p.x, p.y); return 0; }
"""


@pytest.mark.parametrize("included, section", [((), ".stab.excl"), (("-s",), ".stab")])
def test_debugging_stabs_through_the_assembler(tmp_path, included, section):
    r = quarn(tmp_path, DEBUGGED, "-asmx", ASMX, *included, "-a", "-o", "t.o", args=("-Xa", "-dg"))
    assert (r.returncode, r.stderr) == (0, ""), r.stderr
    r = subprocess.run(["readelf", "-aW", "t.o"], cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    assert (r.returncode, r.stderr) == (0, "")
    sections = re.findall(r"\] (\.stab\S*)", r.stdout)
    assert sections == [".stab.index", ".stab.indexstr", section, section + "str"]
    checked(*LINK, "t.o", "-o", "t", cwd=tmp_path)
    assert outcome(tmp_path / "t") == ("9 2\n", 0)
