"""The debugging information of cpass -dg: programs built with it and the C library headers run as
their plain builds do, and gdb, reading the stabs of a program of two units built by each output
form, stops, steps and shows the values that the program prints itself."""
import re
import shutil
from pathlib import Path

import pytest

from programs import checked, gcc_outcome, link, outcome
from quarn_util import assembler, quarn

HERE = Path(__file__).parent
PROGRAMS = [*sorted((HERE / "corpus").glob("*.c")),
            *sorted(p for p in (HERE / "selfcheck").glob("*.c") if "-" not in p.stem)]
HEADERS = "#include <stdio.h>\n#include <stdlib.h>\n#include <string.h>\n"
# The output forms: the text assembled by GNU as, the object quarn writes (its stabs in ".stab"
# with -s, which gdb reads) and the text assembled by asmx.
FORMS = {"text": ("-S", "{stem}.s"), "object": ("-s", "-o", "{stem}.o"), "asmx": ("-a", "-o", "{stem}.o")}


def units(main):
    return [main, *sorted(main.parent.glob(f"{main.stem}-*.c"))]


def build(tmp_path, sources, form, prelude=""):
    """The program of SOURCES compiled with -dg through FORM and linked by gcc -m32."""
    assembler(tmp_path)
    objects = []
    for source in sources:
        yargs = [a.format(stem=source.stem) for a in FORMS[form]]
        r = quarn(tmp_path, prelude + source.read_text(), "-asmx", "./as32", *yargs, args=("-Xa", "-dg"),
                  name=source.name)
        assert r.returncode == 0 and "internal compiler error" not in r.stderr, r.stderr[-2000:]
        if form == "text":
            checked("as", "--32", "-o", f"{source.stem}.o", f"{source.stem}.s", cwd=tmp_path)
        objects.append(f"{source.stem}.o")
    return link(tmp_path, objects, name="prog")


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("main", PROGRAMS, ids=lambda p: f"{p.parent.name}/{p.stem}")
def test_programs_with_library_headers(tmp_path, main, form):
    program = build(tmp_path, units(main), form, prelude=HEADERS)
    if main.parent.name == "corpus":
        expected = gcc_outcome(tmp_path, {u.name: u.read_text() for u in units(main)})
    else:
        expected = ("ok\n", 0)
    assert outcome(program) == expected


WALK = [HERE / "debug" / "walk.c", HERE / "debug" / "walk-lib.c"]


def marks():
    """{name: line} of the "/* @name */" marks of the debugged program."""
    found = {}
    for source in WALK:
        for number, line in enumerate(source.read_text().splitlines(), 1):
            found.update((m, number) for m in re.findall(r"/\* @(\w+) \*/", line))
    return found


# The session, in parts that each begin with an echo of their name.
SESSION = {
    "start": ["break walk.c:{scale}", "run"],
    "into": ["step", "bt", "whatis n"],
    # to the closing line of the last function of a unit
    "scale_end": ["next", "next"],
    "finish": ["finish"],
    "next": ["next"] * 14,
    "call": ["step", "bt"],
    "add": ["break add", "break walk.c:{visits}", "break walk.c:{print}", "continue", "finish"],
    "visits": ["continue", "info locals", "print visits", "print s"],
    "print": ["delete 2 3", "continue", "info locals", "print r", "print d", "print p", "print arr", "print w.i",
              "print w.c[1]", "print *ptr", "print ptr[2]"],
    # typedefs of a basic type, a structure, a pointer and an array, and types made of one
    "types": [f"{c} {v}" for v in ("n", "cp", "cn", "pt", "ip", "v", "counted") for c in ("whatis", "ptype")],
    "main_end": ["next", "next"],
}
# What whatis (the typedef) and ptype (the type beneath) say of the variables of "types".
TYPES = {"n": ("Count", "int"), "cp": ("Count *", "int *"), "cn": ("const Count", "const int"),
         "pt": ("Point", "struct point {\n    int x;\n    double y;\n}"), "ip": ("IntPtr", "int *"),
         "v": ("Vec", "int [3]"), "counted": ("Count", "int")}


def session(tmp_path, program):
    at = marks()
    script = []
    for part, commands in SESSION.items():
        script += [f"echo @@{part}\\n", *(c.format(**at) for c in commands)]
    (tmp_path / "session.gdb").write_text("\n".join(script) + "\n")
    r = checked("gdb", "-batch", "-nx", "-x", "session.gdb", program, cwd=tmp_path)
    parts = re.split(r"(?m)^@@(\w+)\n", r.stdout)
    return dict(zip(parts[1::2], parts[2::2]))


def values(text):
    """The values of the "print" commands of a part, in order."""
    return re.findall(r"(?m)^\$\d+ = (.*)$", text)


@pytest.mark.skipif(shutil.which("gdb") is None, reason="gdb (Debian package gdb) is not installed")
@pytest.mark.parametrize("form", FORMS)
def test_gdb_session(tmp_path, form):
    program = build(tmp_path, WALK, form)
    out, status = outcome(program)
    assert status == 0
    printed = dict(re.findall(r"(\w+)=([^ \n]+)", out.splitlines()[-1]))
    first_visit = dict(re.findall(r"(\w+)=(\d+)", out.splitlines()[0]))
    at = marks()
    got = session(tmp_path, program)
    assert f"Breakpoint 1, main () at walk.c:{at['scale']}\n" in got["start"], got["start"]
    # step into a call of the other unit; every frame with its file and line
    assert re.search(rf"(?m)^#0  scale \(v=1\.5, n=3\) at walk-lib\.c:{at['scale_body']}$", got["into"]), got["into"]
    assert re.search(rf"(?m)^#1  0x[0-9a-f]+ in main \(\) at walk\.c:{at['scale']}$", got["into"]), got["into"]
    assert got["into"].endswith("type = Count\n"), got["into"]  # a parameter declared with a typedef
    # next stops on the closing line of the last function of each unit, as in gcc -g's build
    for part, lines in (("scale_end", ["scale_return", "scale_end"]), ("main_end", ["return", "main_end"])):
        assert [int(n) for n in re.findall(r"(?m)^(\d+)\t", got[part])] == [at[m] for m in lines], got[part]
    assert f"Value returned is $1 = {printed['d']}\n" in got["finish"], got["finish"]
    # next: the loop, each case of the switch, the if and the line with the call
    lines = [int(n) for n in re.findall(r"(?m)^(\d+)\t", got["next"])]
    loop = [at["for"], at["switch"]]
    assert lines == [*loop, at["case0"], at["break0"], *loop, at["case1"], at["break1"], *loop, at["default"],
                     at["for"], at["if"], at["total"]], got["next"]
    assert re.search(rf"(?m)^total \(v=0x[0-9a-f]+, n=4\) at walk\.c:{at['decl']}$", got["call"]), got["call"]
    assert re.search(rf"(?m)^#1  0x[0-9a-f]+ in main \(\) at walk\.c:{at['total']}$", got["call"]), got["call"]
    # a breakpoint at a function and the value it returns
    assert re.search(rf"(?m)^Breakpoint 2, add \(a=0, b={printed['arr'].split(',')[0]}\) at walk-lib\.c:{at['add']}$",
                     got["add"]), got["add"]
    assert f"Value returned is $2 = {first_visit['s']}\n" in got["add"], got["add"]
    # the static of the loop's block, before the program prints it
    assert f"visits = {first_visit['visits']}\n" in got["visits"] and f"s = {first_visit['s']}\n" in got["visits"]
    assert values(got["visits"]) == [first_visit["visits"], first_visit["s"]]
    # int, double, structure, array, union and pointer values before the program prints them
    arr = printed["arr"].split(",")
    assert f"r = {printed['r']}\n" in got["print"] and f"d = {printed['d']}\n" in got["print"], got["print"]
    assert values(got["print"]) == [printed["r"], printed["d"], f"{{x = {printed['x']}, y = {printed['y']}}}",
                                    "{" + ", ".join(arr) + "}", printed["i"], f"{printed['c1']} 'C'",
                                    printed["deref"], arr[2]]
    assert got["types"] == "".join(f"type = {w}\ntype = {p}\n" for w, p in TYPES.values()), got["types"]


LOOPS = HERE / "debug" / "loops.c"


@pytest.mark.skipif(shutil.which("gdb") is None, reason="gdb (Debian package gdb) is not installed")
@pytest.mark.parametrize("form", FORMS)
def test_gdb_steps_for_loops(tmp_path, form):
    """A for loop's iteration is stepped on the loop's first line, then its test; the body's block
    lasts until the loop has ended."""
    program = build(tmp_path, [LOOPS], form)
    assert outcome(program) == ("s=3\n", 0)
    at = {}
    for number, line in enumerate(LOOPS.read_text().splitlines(), 1):
        at.update((m, number) for m in re.findall(r"/\* @(\w+) \*/", line))
    (tmp_path / "loops.gdb").write_text("break main\nrun\n" + "next\n" * 16)
    r = checked("gdb", "-batch", "-nx", "-x", "loops.gdb", program, cwd=tmp_path)
    lines = [int(n) for n in re.findall(r"(?m)^(\d+)\t", r.stdout)]
    turn = [at["body"], at["sum"], at["for"], at["cond"]]
    inline = [at["inline"], at["single"]]
    assert lines == [at["decl"], at["for"], at["cond"], *turn, *turn, *inline, *inline, at["inline"],
                     at["print"]], r.stdout
    if form == "text":
        stabs = re.findall(r"(?m)^\t\.stabn\t0x(44|e0),0,(\d+),", (tmp_path / "loops.s").read_text())
        # the block end of the first loop's body follows the line of its iteration
        iteration = stabs.index(("44", str(at["for"])), stabs.index(("44", str(at["sum"]))))
        assert stabs.index(("e0", "2")) == iteration + 1, stabs
