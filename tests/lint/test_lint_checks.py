"""lintpass's cross-file checks: names used but not defined, defined but unused, could be
static, return values, unused typedefs and enum members, unnecessary includes, .c/.h pairs."""
import pytest

from lintrun import lintpass, messages, write


def enhanced(file, *lines, headers=()):
    text = f"enhanced\nfile {file}\n"
    for name, extra in headers:
        text += f"file {name} level=1 {extra}\n"
    return text + "\n".join(lines) + "\n"


F = "type F = func int"
V = "type V = func void"

CASES = {
    "used but not defined, at the use": (
        {"a.ln": enhanced("a.c", F, "sym g class=20 type=F flags=0x8000 at=0:2:1:1 use=0:7:3:2")}, [],
        ["name used but not defined: g in a.c(7)"]),
    "defined but unused, never main": (
        {"a.ln": enhanced("a.c", F, "sym main class=20 type=F flags=0x100 at=0:1:1:1",
                          "sym f class=20 type=F flags=0x100 at=0:3:1:1")}, [],
        ["name defined but never used: f in a.c(3)"]),
    "declared, neither used nor defined": (
        {"a.ln": enhanced("a.c", "sym x class=20 type=int at=0:4:1:1")}, [],
        ["name declared but never used or defined: x in a.c(4)"]),
    "used only in its own file": (
        {"a.ln": enhanced("a.c", "sym x class=20 type=int flags=0x8100 at=0:4:1:1 use=0:5:1:2")}, [],
        ["declared global, could be static: x in a.c(4)"]),
    "used from another file": (
        {"a.ln": enhanced("a.c", "sym x class=20 type=int flags=0x100 at=0:4:1:1"),
         "b.ln": enhanced("b.c", "sym x class=20 type=int flags=0x8000 at=0:2:1:1 use=0:3:1:2")}, [], []),
    "-u": ({"a.ln": enhanced("a.c", F, "sym g class=20 type=F flags=0x8000 at=0:2:1:1 use=0:7:3:2",
                             "sym f class=20 type=F flags=0x100 at=0:3:1:1")}, ["-u"], []),
    "-x": ({"a.ln": enhanced("a.c", "sym x class=20 type=int at=0:4:1:1")}, ["-x"], []),
    "-m": ({"a.ln": enhanced("a.c", "sym x class=20 type=int flags=0x8100 at=0:4:1:1 use=0:5:1:2")},
           ["-m"], []),
    "value used, none returned": (
        {"a.ln": enhanced("a.c", F, "sym f class=20 type=F flags=0x8100 lint=0x48 at=0:3:1:1")}, [],
        ["function value is used, but none returned: f"]),
    "value always ignored": (
        {"a.ln": enhanced("a.c", F, "sym f class=20 type=F flags=0x8100 lint=0x888 at=0:3:1:1")}, [],
        ["function returns value which is always ignored: f"]),
    "value sometimes ignored": (
        {"a.ln": enhanced("a.c", F, "sym f class=20 type=F flags=0x8100 lint=0x8c8 at=0:3:1:1")}, [],
        ["function returns value which is sometimes ignored: f"]),
    "library function returns a value": (
        {"a.ln": enhanced("a.c", F, "sym f class=20 type=F flags=0x8100 lint=0x89 at=0:3:1:1")}, [],
        ["function returns value which is always ignored: f"]),
    "void function ignored": (
        {"a.ln": enhanced("a.c", V, "sym f class=20 type=V flags=0x8100 lint=0x888 at=0:3:1:1")}, [], []),
    "unused typedef and enum member": (
        {"a.ln": enhanced("a.c", "type E = enum . {A}", "sym T class=23 type=int at=0:1:1:1",
                          "sym A class=34 type=E at=0:2:1:1",
                          "sym U class=23 type=int flags=0x8000 at=0:3:1:1")}, [],
        ["typedef defined but not used: T in a.c(1)", "enum member defined but never used: A in a.c(2)"]),
    "include states": (
        {"a.ln": enhanced("a.c", headers=[("n.h", "use=0 unnecessary=1 at=1:1:1"),
                                          ("m.h", "use=0 at=2:1:1"), ("u.h", "use=1 at=3:1:1"),
                                          ("p.h", "use=2 at=4:1:1")])}, [],
        ["include file is unnecessary: n.h", "include file may be unnecessary: m.h"]),
    "include used by another file": (
        {"a.ln": enhanced("a.c", headers=[("m.h", "use=0 at=2:1:1")]),
         "b.ln": enhanced("b.c", headers=[("m.h", "use=1 at=2:1:1")])}, [], []),
    "include below a header": (
        {"a.ln": enhanced("a.c", headers=[("s.h", "use=1 at=1:1:1"),
                                          ("m.h", "level=2 includer=1 use=0 at=2:1:1")])}, [], []),
}


@pytest.mark.parametrize("files, opts, expected", CASES.values(), ids=CASES.keys())
def test_cross_file_checks(env, tmp_path, files, opts, expected):
    r = lintpass(env, "-Npp", *opts, *write(tmp_path, files))
    assert (messages(r), r.returncode) == (expected, 0)


def test_library_gives_the_same_cross_file_messages(env, tmp_path):
    files = write(tmp_path, {
        "a.ln": enhanced("a.c", F, "sym f class=20 type=F flags=0x100 lint=0x800 at=0:3:1:1",
                         "sym g class=20 type=F flags=0x8000 lint=0x80 at=0:4:1:1 use=0:9:1:2",
                         headers=[("m.h", "use=0 at=1:1:1")]),
        "b.ln": enhanced("b.c", F, "sym g class=20 type=F flags=0x100 lint=0x800 at=0:5:1:1",
                         "sym x class=20 type=int at=0:6:1:1"),
        "c.ln": enhanced("c.c", F, "sym f class=20 type=F flags=0x8000 lint=0x40 at=0:2:1:1 use=0:2:4:2",
                         "sym h class=20 type=F flags=0x8000 at=0:3:1:1 use=0:8:1:3")})
    lib = str(tmp_path / "lib.ln")
    assert lintpass(env, "-o", lib, files[0], files[1]).returncode == 0
    direct = lintpass(env, "-Npp", *files)
    through = lintpass(env, "-Npp", lib, files[2])
    assert messages(direct) == [
        "include file may be unnecessary: m.h",
        "function returns value which is always ignored: g",
        "name declared but never used or defined: x in b.c(6)",
        "name used but not defined: h in c.c(8)"]
    assert messages(through) == messages(direct)


DOTH = {
    ".c without .h": ({"a.ln": enhanced("a.c")}, [".c file has no corresponding .h file: /src/a.c"]),
    "extern declared in a.h, defined elsewhere": (
        {"a.ln": enhanced("a.c", "sym x class=20 type=int flags=0x8000 at=1:2:1:1 use=0:5:1:2",
                          "unit x at=0:1", "dclvar x at=1:2:1:1", "endblock at=0:9:1:3", "end",
                          headers=[("a.h", "use=1 at=1:1:1")]),
         "b.ln": enhanced("b.c", "sym x class=20 type=int flags=0x100 at=0:3:1:1")},
        [".c file has no corresponding .h file: /src/b.c",
         "extern declared in .h file but not defined in corresponding .c file: x in b.c(3)"]),
    "extern defined in a.c, missing from a.h": (
        {"a.ln": enhanced("a.c", "sym y class=20 type=int flags=0x8100 at=0:3:1:1",
                          headers=[("a.h", "use=1 at=1:1:1")]),
         "b.ln": enhanced("b.c", "sym y class=20 type=int flags=0x8000 at=0:3:1:1 use=0:4:1:1")},
        [".c file has no corresponding .h file: /src/b.c",
         "extern defined in .c file but not declared in corresponding .h file: y in a.c(3)"]),
}


@pytest.mark.parametrize("files, expected", DOTH.values(), ids=DOTH.keys())
def test_c_and_h_pairs(env, tmp_path, files, expected):
    r = lintpass(env, "-Npp", "-Nd", "-u", "-m", *write(tmp_path, files))
    assert (messages(r), r.returncode) == (expected, 0)
