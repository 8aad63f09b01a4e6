"""lintpass's analysis of the units in call order: functions not reached from main, code that
no path reaches, the levels and roots, and units it cannot walk. Units are written in the
statement language of lnfix."""
import pytest

import lnfix
from lintrun import lintpass, messages, write

HEAD = """enhanced
file a.c
type F = func int
type V = func void
sym exit class=20 type=V lint=0x2 annot2=1 flags=0x8000 at=0:1:1:1 use=0:1:1:1
sym x class=20 type=int flags=0x8100 at=0:1:1:1
"""


def unit(name, line, body, types=None, flags=0x8100):
    """A defined function NAME at LINE with the statements BODY."""
    records = lnfix.statements(body, types or {})
    return (f"sym {name} class=20 type=F flags={flags:#x} at=0:{line}:1:1\n",
            f"unit {name} at=0:{line}\n" + "\n".join(records) + "\nend\n")


def program(*units):
    """One file: the symbols of every unit, then the units."""
    return {"a.ln": HEAD + "".join(s for s, _ in units) + "".join(u for _, u in units)}


MAIN_CALLS_G = unit("main", 3, "4: g()", flags=0x100)
G = unit("g", 10, "11: return")
RUNTIME = "name defined but not used at runtime: g"

CASES = {
    "called from main": (program(MAIN_CALLS_G, G), [], []),
    "not called from main": (program(unit("main", 3, "4: x = 1", flags=0x100), G), [], [RUNTIME]),
    "only its address is taken": (program(unit("main", 3, "4: x = g", flags=0x100), G), [], []),
    "without main every unit is a root": (program(unit("f", 3, "4: x = 1"), G), [], []),
    "after exit, once for the region": (
        program(unit("main", 3, "4: exit(1)\n5: x = 1\n6: x = 2", flags=0x100)), [],
        ["statement not reached"]),
    "after a return and after a goto": (
        program(unit("main", 3, "4: goto L\n5: x = 1\n6: L:\n7: x = 2\n8: return\n9: x = 3",
                     flags=0x100)), [], ["statement not reached", "statement not reached"]),
    "a label makes code reachable": (
        program(unit("main", 3, "4: ifnot (x) goto L\n5: x = 1\n6: L:\n7: x = 2", flags=0x100)),
        [], []),
    "mutual recursion": (
        program(unit("main", 3, "4: g()", flags=0x100), unit("g", 10, "11: h()"),
                unit("h", 20, "21: g()")), [], []),
    "-o: no analysis": (program(unit("main", 3, "4: exit(1)\n5: x = 1", flags=0x100), G),
                        ["-o", "lib.ln"], []),
}


@pytest.mark.parametrize("files, opts, expected", CASES.values(), ids=CASES.keys())
def test_analysis_messages(env, tmp_path, files, opts, expected):
    r = lintpass(env, "-Npp", "-u", "-x", "-m", *opts, *write(tmp_path, files), cwd=tmp_path)
    found = [m for m in messages(r) if m in ("statement not reached", RUNTIME)]
    assert (found, r.returncode) == (expected, 0)


def test_bad_record_ends_the_run_after_the_messages(env, tmp_path):
    # An operator whose operand is a statement end: the unit cannot be walked.
    bad = ("sym f class=20 type=F flags=0x8100 at=0:3:1:1\n",
           "unit f at=0:3\nstmt\noper 6 int at=0:4:1:0\nstmt\nendblock at=0:5:1:0\nend\n")
    r = lintpass(env, "-Npp", *write(tmp_path, program(unit("main", 20, "21: exit(1)\n22: x = 1", flags=0x100), bad)))
    assert r.returncode == 10
    assert "Confused GPC:Bad ref 1" in r.stdout + r.stderr


def test_statement_records():
    """Two cases checked by hand."""
    assert lnfix.statements("4: p = malloc(16)\n5: free(p)", {"p": "P", "malloc": "P"}) == [
        "use p at=0:4:1:0", "const int 16 at=0:4:1:0", "call malloc 1 P at=0:4:1:0",
        "oper 58 P at=0:4:1:0", "stmt", "use p at=0:5:1:0", "call free 1 int at=0:5:1:0", "stmt",
        "endblock at=0:6:1:0"]
    assert lnfix.statements("3: ifnot (p != 0) goto L\n4: *p = 1\n5: L:\n6: return p",
                            {"p": "P", "*p": "int"}) == [
        "use p at=0:3:1:0", "const int 0 at=0:3:1:0", "oper 81 int at=0:3:1:0", "cbranch 1",
        "use p at=0:4:1:0", "uoper 13 int at=0:4:1:0", "const int 1 at=0:4:1:0",
        "oper 58 int at=0:4:1:0", "stmt", "dcllab 1", "use p at=0:6:1:0", "return 1 at=0:6:1:0",
        "endblock at=0:7:1:0"]
    assert lnfix.statements("4: switch (y) goto D\n5: D:\n6: dispatch 1=A default=D\n7: (*fp)(p, 5)",
                            {"fp": "GP", "*fp": "F", "5": "P"}) == [
        "use y at=0:4:1:0", "switch 1", "dcllab 1", "numsw 2 1", "endsw 1 1", "use p at=0:7:1:0",
        "string P 5 at=0:7:1:0", "use fp at=0:7:1:0", "uoper 13 F at=0:7:1:0",
        "callop 2 int at=0:7:1:0", "stmt", "endblock at=0:8:1:0"]


def test_calls_in_units_are_checked(env, tmp_path):
    g = ("sym g class=20 type=G flags=0x8100 at=0:10:1:1\n",
         "unit g at=0:10\nreturn 0 at=0:11:1:0\nendblock at=0:12:1:0\nend\n")
    files = program(unit("main", 3, "4: g(1, 2)", flags=0x100), g)
    files["a.ln"] = files["a.ln"].replace("type V =", "type G = func int [int]\ntype V =")
    r = lintpass(env, "-Npp", "-u", "-x", "-m", *write(tmp_path, files))
    assert messages(r) == ["function called with variable number of args: g in a.c(10) and a.c(4)"]
    # Loading for a library checks no call.
    r = lintpass(env, "-Npp", "-u", "-x", "-m", "-o", str(tmp_path / "lib.ln"), *write(tmp_path, files))
    assert (messages(r), r.returncode) == ([], 0)


def test_analysis_messages_sort_before_the_cross_file_checks_at_one_place(env, tmp_path):
    # f is not reached from main (809) and could be static (733), both at its definition: the
    # analysis runs first, so its message is posted, and printed, first.
    files = program(unit("main", 3, "4: x = 1", flags=0x100), unit("f", 10, "11: g()"), G)
    r = lintpass(env, "-Npp", "-u", "-x", *write(tmp_path, files), cwd=tmp_path)
    lines = r.stdout.splitlines()
    at_f = [lines[i + 1] for i, l in enumerate(lines[:-1]) if l.endswith("line 10, a.c")]
    assert (at_f, r.returncode) == (["name defined but not used at runtime: f",
                                     "declared global, could be static: f in a.c(10)"], 0)
