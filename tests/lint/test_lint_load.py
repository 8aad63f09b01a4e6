"""lintpass loading enhanced and old-format lint files: declarations merged across files, the
messages of the merge and the loader's failures."""
import struct

import pytest

import lnfix

from lintrun import MERGE_ONLY, lintpass, messages, write


def defines(file, name="f", line=3, type_="int", extra=""):
    return f"""
        enhanced
        file {file}
        {extra}
        sym {name} class=20 type={type_} flags=0x100 at=0:{line}:1:1
    """


def declares(file, type_lines, type_, line=5, name="f"):
    # A declaration with an extension record, used on its own line.
    return f"""
        enhanced
        file {file}
        {type_lines}
        sym {name} class=20 type={type_} flags=0x8000 at=0:{line}:1:1 use=0:{line + 1}:2:2
    """


MERGE_CASES = {
    "two definitions": (
        {"a.ln": defines("a.c"), "b.ln": defines("b.c", line=5)}, [],
        ["name multiply defined: f in a.c(3) and b.c(5)"]),
    "three definitions": (
        {"a.ln": defines("a.c"), "b.ln": defines("b.c", line=5), "c.ln": defines("c.c", line=7)}, [],
        ["name multiply defined: f in a.c(3) and b.c(5)",
         "name multiply defined: f in a.c(3) and c.c(7)"]),
    "typedef with two types": (
        {"a.ln": "enhanced\nfile a.c\nsym T class=23 type=int at=0:1:1:1\n",
         "b.ln": "enhanced\nfile b.c\ntype L = ptr long\nsym T class=23 type=L at=0:2:1:1\n"}, [],
        ["typedef declared inconsistently: T.", "\tcurrent : long *  b.c(2)",
         "\tprevious: int  a.c(1)"]),
    "typedef with one type": (
        {"a.ln": "enhanced\nfile a.c\ntype P = ptr char\nsym T class=23 type=P at=0:1:1:1\n",
         "b.ln": "enhanced\nfile b.c\ntype Q = ptr char\nsym T class=23 type=Q at=0:2:1:1\n"}, [], []),
    "enum member with another value": (
        {"a.ln": "enhanced\nfile a.c\ntype E = enum . {A}\nsym A class=34 type=E value=0 at=0:1:1:1\n",
         "b.ln": "enhanced\nfile b.c\ntype E = enum . {A}\nsym A class=34 type=E value=1 at=0:2:1:1\n"},
        [], ["enum member declared inconsistently: A.", "\tcurrent : 0 in a.c(1)",
             "\tprevious: 1  in b.c(2)"]),
    "enum member with the same value": (
        {"a.ln": "enhanced\nfile a.c\ntype E = enum . {A}\nsym A class=34 type=E value=4 at=0:1:1:1\n",
         "b.ln": "enhanced\nfile b.c\ntype E = enum . {A}\nsym A class=34 type=E value=4 at=0:2:1:1\n"},
        [], []),
    "named enum in two files": (
        {n: f"enhanced\nfile {c}\ntype E = enum E {{A, B}}\nsym E class=35 type=E at=0:1:1:1\n"
            f"sym A class=34 type=E value=0 at=0:1:9:2\nsym B class=34 type=E value=1 at=0:1:12:3\n"
            f"sym v class=20 type=E flags=0x100 at=0:2:1:4\n"
         for n, c in (("a.ln", "a.c"), ("b.ln", "b.c"))}, [],
        ["name multiply defined: v in a.c(2) and b.c(2)"]),
    "structure completed by the file that has its members": (
        {"a.ln": "enhanced\nfile a.c\ntype S = struct S\ntype P = ptr S\nsym S class=35 type=S at=0:1:1:1\n"
                 "sym p class=20 type=P at=0:2:1:1\n",
         "b.ln": "enhanced\nfile b.c\ntype S = struct S {x}\ntype P = ptr S\n"
                 "sym S class=35 type=S at=0:1:1:1\nsym x class=30 type=int at=0:1:12:2\n"
                 "sym p class=20 type=P flags=0x100 at=0:3:1:3\n",
         "c.ln": "enhanced\nfile c.c\ntype S = struct S {x}\ntype P = ptr S\n"
                 "sym S class=35 type=S at=0:1:1:1\nsym x class=30 type=long at=0:1:12:2\n"
                 "sym p class=20 type=P flags=0x8000 at=0:4:1:3 use=0:5:1:4\n"}, [],
        ["value type declared inconsistently: p in b.c(3) struct S * and c.c(4) struct S *"]),
    "macro with another body under -NM": (
        {"a.ln": "enhanced\nfile a.c\nmacro M at=0:1:1:1 body=1\n",
         "b.ln": "enhanced\nfile b.c\nmacro M at=0:2:1:1 body=2\n"},
        ["-NM"], ["different definitions of macro: M  b.c(2) :: a.c(1)"]),
    "macro with another body": (
        {"a.ln": "enhanced\nfile a.c\nmacro M at=0:1:1:1 body=1\n",
         "b.ln": "enhanced\nfile b.c\nmacro M at=0:2:1:1 body=2\n"}, [], []),
    "return kinds": (
        {"a.ln": defines("a.c", type_="F", extra="type F = func int"),
         "b.ln": declares("b.c", "type F = func double", "F")}, [],
        ["value type declared inconsistently: f in a.c(3) int () and b.c(5) double ()"]),
    "parameter counts": (
        {"a.ln": defines("a.c", type_="F", extra="type F = func int [int]"),
         "b.ln": declares("b.c", "type F = func int [int, int]", "F")}, [],
        ["function declared with variable number of args: f in a.c(3) and b.c(5)"]),
    "a parameter type": (
        {"a.ln": defines("a.c", type_="F", extra="type P = ptr char\ntype F = func int [int, P]"),
         "b.ln": declares("b.c", "type P = ptr long\ntype F = func int [int, P]", "F")}, [],
        ["function argument declared inconsistently: f(arg 2) in a.c(3) char * and b.c(5) long *"]),
    "agreeing declaration": (
        {"a.ln": defines("a.c", type_="F", extra="type P = ptr char\ntype F = func int [int, P]"),
         "b.ln": declares("b.c", "type P = ptr char\ntype F = func int [int, P]", "F")}, [], []),
    "truncation under -Xc": (
        {"a.ln": declares("a.c", "", "int", line=4, name="abcdefX"),
         "b.ln": declares("b.c", "", "int", line=2, name="ABCDEFy")}, ["-Xc"],
        ["ABCDEFy in b.c(2) may be indistinguishable from abcdefX in a.c(4) due to truncation"]),
    "eight characters under -p": (
        {"a.ln": declares("a.c", "", "int", line=4, name="abcdefX"),
         "b.ln": declares("b.c", "", "int", line=2, name="ABCDEFy")}, ["-p"], []),
}


@pytest.mark.parametrize("files, opts, expected", MERGE_CASES.values(), ids=MERGE_CASES.keys())
def test_merge_messages(env, tmp_path, files, opts, expected):
    r = lintpass(env, "-Npp", *MERGE_ONLY, *opts, *write(tmp_path, files))
    assert (messages(r), r.returncode) == (expected, 0)


BAD_LEAD = {
    "version 103": (lambda d: d[:16] + (103).to_bytes(2, "little") + d[18:],
                    "fatal: using unknown .ln file - relint"),
    "version 100": (lambda d: d[:16] + (100).to_bytes(2, "little") + d[18:],
                    "fatal: using obsolete .ln file - relint"),
    "size field": (lambda d: d[:24] + (len(d) + 1).to_bytes(4, "little") + d[28:],
                   "fatal: .ln file {} is bad - relint"),
    "cut short": (lambda d: d[:-3], "fatal: .ln file {} is bad - relint"),
}


@pytest.mark.parametrize("change, line", BAD_LEAD.values(), ids=BAD_LEAD.keys())
def test_bad_enhanced_files_end_with_status_10(env, tmp_path, change, line):
    a, b, x = write(tmp_path, {"a.ln": defines("a.c"), "b.ln": defines("b.c", line=5),
                               "x.ln": defines("c.c")})
    with open(x, "rb") as f:
        data = f.read()
    with open(x, "wb") as f:
        f.write(change(data))
    r = lintpass(env, a, b, x)
    # The messages collected before are printed too (table messages last).
    assert r.stdout == line.format(x) + "\n\nname multiply defined\n    f in a.c(3) and b.c(5)\n"
    assert r.returncode == 10


def test_type_that_refers_back_to_itself_is_a_bad_file(env, tmp_path):
    # F = function (pointer to F) returning int: the pointer's target is set to F afterwards.
    data = bytearray(lnfix.enhanced("enhanced\nfile x.c\ntype P = ptr int\ntype F = func int [P]\n"
                                    "sym f class=20 type=F at=0:1:1:1\n"))
    d = lnfix.decode(bytes(data))
    p_index, f_index = d["numbered"]
    at = d["head"]["types"] + 4 * (p_index - 32 + 2)
    data[at:at + 4] = struct.pack("<I", f_index)
    x = tmp_path / "x.ln"
    x.write_bytes(bytes(data))
    r = lintpass(env, "-Npp", str(x))
    assert (messages(r), r.returncode) == ([f".ln file {x} is bad - relint"], 10)


def test_void_parameter_is_a_bad_file(env, tmp_path):
    (x,) = write(tmp_path, {"x.ln": "enhanced\nfile x.c\ntype F = func int [int, void]\n"
                                    "sym f class=20 type=F at=0:1:1:1\n"})
    r = lintpass(env, "-Npp", x)
    assert (messages(r), r.returncode) == ([f".ln file {x} is bad - relint"], 10)


def test_file_shorter_than_the_lead_block(env, tmp_path):
    x = tmp_path / "x.ln"
    x.write_bytes(b"enhanced lint \0\0" + bytes(8))
    r = lintpass(env, str(x))
    assert (r.stdout, r.returncode) == (f"error: read error from '{x}'\n", 8)


@pytest.mark.parametrize("exists, message", [(True, "read error from"), (False, "cannot open")])
def test_objects_and_archives_are_not_loaded(env, tmp_path, exists, message):
    names = [tmp_path / "x.o", tmp_path / "x.a"]
    if exists:
        for n in names:
            n.write_bytes(b"\x7fELF")
    (a,) = write(tmp_path, {"a.ln": defines("a.c")})
    r = lintpass(env, "-u", a, *map(str, names))
    assert (r.stdout, r.returncode) == (
        "".join(f"error: {message} '{n}'\n" for n in names), 0)


def old_module(number, *sections, strings=""):
    text = f"module {number}\n"
    for i, records in enumerate(sections, 1):
        text += f"section {i}\n" + "\n".join(records) + "\n"
    if strings:
        text += "strings " + strings + "\n"
    return text


OLD_CASES = {
    "f defined in two modules": (
        "old\n" + old_module(1, ["file a.c", "rec f flags=1 line=3 type=int:f"])
        + old_module(2, ["file b.c", "rec f flags=1 line=5 type=int:f"])
        + old_module(3, ["file c.c", "rec f flags=1 line=7 type=int:f"]), [],
        ["name multiply defined: f in a.c(3) and b.c(5)",
         "name multiply defined: f in a.c(3) and c.c(7)"]),
    "declarations and uses after each module's definitions": (
        "old\n" + old_module(1, ["file a.c", "rec f flags=1 line=3 type=int:f"],
                             ["rec g flags=8 line=4 type=double:f"], ["rec g flags=0x20 line=9 type=int:f"])
        + old_module(2, ["file b.c", "rec g flags=1 line=5 type=int:f"],
                     ["rec f flags=8 line=6 type=long:f"]), [],
        ["value type declared inconsistently: f in a.c(3) int (void) and b.c(6) long ()",
         "value type declared inconsistently: g in b.c(5) int (void) and a.c(4) double ()"]),
    "second file name record is current": (
        "old\n" + old_module(1, ["file a.c", "file b.c", "rec f flags=1 line=3 type=int:f",
                                 "rec f flags=1 line=4 type=int:f"]), [],
        ["name multiply defined: f in b.c(3) and b.c(4)"]),
    "second file name record ignored under -s": (
        "old\n" + old_module(1, ["file a.c", "file b.c", "rec f flags=1 line=3 type=int:f",
                                 "rec f flags=1 line=4 type=int:f"]), ["-s"],
        ["name multiply defined: f in a.c(3) and a.c(4)"]),
    "a returns-value record of an unknown name": (
        "old\n" + old_module(1, ["file a.c"], [], ["rec nothere flags=0x10 line=3 type=int:f"]), [], []),
}


@pytest.mark.parametrize("text, opts, expected", OLD_CASES.values(), ids=OLD_CASES.keys())
def test_old_format(env, tmp_path, text, opts, expected):
    r = lintpass(env, "-Npp", *MERGE_ONLY, *opts, *write(tmp_path, {"x.ln": text}))
    assert (messages(r), r.returncode) == (expected, 0)


@pytest.mark.parametrize("text", [
    "old\n" + old_module(1, ["file a.c", "rec f flags=0x20 line=3 type=int:f"]),
    "old\n" + old_module(1, ["file a.c", "rec " + "n" * 1024 + " flags=1 line=3 type=int:f"]),
])
def test_malformed_old_files(env, tmp_path, text):
    (x,) = write(tmp_path, {"x.ln": text})
    r = lintpass(env, x)
    assert (r.stdout, r.returncode) == (f"error: format error in '{x}' (old lint format?)\n", 8)


def test_old_file_cut_short(env, tmp_path):
    (x,) = write(tmp_path, {"x.ln": "old\n" + old_module(1, ["file a.c", "rec f flags=1 line=3 type=int:f"])})
    with open(x, "r+b") as f:
        f.truncate(40)
    r = lintpass(env, x)
    assert (r.stdout, r.returncode) == (f"error: format error in '{x}' (old lint format?)\n", 8)


def test_old_version_5(env, tmp_path):
    (x,) = write(tmp_path, {"x.ln": "old\nmodule 1 version=5\n"})
    r = lintpass(env, x)
    assert (r.stdout, r.returncode) == ("fatal: using unknown .ln file - relint\n", 10)
