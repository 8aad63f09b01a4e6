"""lintpass's pointer and value analysis: the messages of deallocation, of reads and writes
through pointers, of values set and never used, of memory never freed, at each level, and the
path facts of tests against NULL. One small program per case, written in lnfix's statement
language."""
import re

import pytest

import lnfix
from lintrun import lintpass, write

# Class 21: an automatic variable; class2 is the block a block-local variable belongs to (the
# unit's first block is 2).
HEAD = """enhanced
file a.c
type F = func int
type V = func void
type P = ptr int
type FP = func P
type CI = const int
type A = array int 4
type CP = ptr char
type CIP = ptr CI
type SL = func int [CIP]
type GP = ptr F
sym malloc class=20 type=P lint=0x2 annot2=4 flags=0x8000 at=0:1:1:1 use=0:1:1:1
sym free class=20 type=V lint=0x2 annot2=2 flags=0x8000 at=0:1:1:1 use=0:1:1:1
sym sink class=20 type=V flags=0x8000 at=0:1:1:1
sym strlen class=20 type=SL flags=0x8000 at=0:1:1:1
sym c class=20 type=CI flags=0x8100 at=0:1:1:1
sym x class=20 type=int flags=0x8100 at=0:1:1:1
sym gp class=20 type=P flags=0x8100 at=0:1:1:1
sym gf class=20 type=GP flags=0x8100 at=0:1:1:1
sym p class=21 type=P flags=0x8000 at=0:2:1:1
sym q class=21 type=P flags=0x8000 at=0:2:1:1
sym s class=21 type=CP flags=0x8000 at=0:2:1:1
sym fp class=21 type=GP flags=0x8000 at=0:2:1:1
sym y class=21 type=int flags=0x8000 at=0:2:1:1
sym w class=21 type=int flags=0x8000 at=0:2:1:1
sym arr class=21 type=A flags=0x8000 at=0:2:1:1
sym z class=21 class2=2 type=int flags=0x8000 at=0:5:1:1
sym a class=21 type=P flags=0x8000 at=0:10:1:1
sym f class=21 type=int flags=0x8000 at=0:10:1:1
sym e2 class=21 type=int flags=0x8000 at=0:10:1:1
sym b class=21 type=P flags=0x8000 at=0:20:1:1
sym e class=21 type=int flags=0x8000 at=0:20:1:1
"""
TYPES = {"p": "P", "q": "P", "a": "P", "malloc": "P", "h": "P", "&y": "P", "&w": "P", "&z": "P", "&c": "P",
         "&arr": "P", "s": "CP", "*s": "char", "fp": "GP", "*fp": "F", "&g": "GP", "gp": "P", "gf": "GP", "*gf": "F", "arr": "A", "*arr": "int", "5": "P"}


def unit(name, line, body, params=(), ftype="F", flags=0x8100):
    records = lnfix.statements(body, TYPES)
    args = "".join(f"dclarg {p}\n" for p in params)
    return (f"sym {name} class=20 type={ftype} flags={flags:#x} at=0:{line}:1:1\n",
            f"unit {name} at=0:{line}\n{args}" + "\n".join(records) + "\nend\n")


def main(body):
    return unit("main", 3, body, flags=0x100)


def g(body):
    """g(a) at line 10."""
    return unit("g", 10, body, params=["a"])


def h(body):
    """h() at line 20, returning a pointer."""
    return unit("h", 20, body, ftype="FP")


def analysis_messages(result):
    """The messages of a -Npp run; a message goes on over lines that begin with a tab (and
    ends with a newline of its own after a call stack)."""
    kept = [line for line in result.stdout.split("\n")
            if not line.startswith(("      |", "   ...|", "*******"))]
    text = "\n".join(kept)
    text = text[:-1] if text.endswith("\n") else text
    return re.split(r"\n(?=[^\t\n])", text) if text else []


def program(units):
    """The lint file of UNITS: the head, their symbols, their records."""
    return HEAD + "".join(s for s, _ in units) + "".join(u for _, u in units)


# The cross-file checks of returned values see the calls the analysis checked: left out here.
NO_RETURN_CHECKS = "-erroff=E_FUNC_RET_ALWAYS_IGNOR,E_FUNC_RET_MAYBE_IGNORED,E_FUNC_VAL_USED_NONE_RET"


def run(env, tmp_path, units, *opts):
    text = program(units)
    r = lintpass(env, "-Npp", "-u", "-x", "-m", NO_RETURN_CHECKS, *opts, *write(tmp_path, {"a.ln": text}),
                 cwd=tmp_path)
    assert r.returncode == 0, r.stdout + r.stderr
    return analysis_messages(r)


def stack(*frames):
    return "\n\tcall stack:\n" + "".join(f"\t\t{f + '()':20},\ta.c({line})\n" for f, line in frames)


FREES_A = g("11: free(a)")

DEALLOCATION = {
    "free twice": ([main("4: p = malloc(16)\n5: free(p)\n6: free(p)")],
                   ["duplicate deallocation of memory\n\ta.c(6)\t:: a.c(5)"]),
    "freed in main and again in a callee": (
        [main("4: p = malloc(16)\n5: free(p)\n6: g(p)"), FREES_A],
        ["use of a pointer to deallocated memory\n\ta.c(6)\t:: a.c(5)",
         "duplicate deallocation of memory\n\ta.c(6)\t:: a.c(5)" + stack(("main", 6), ("g", 11))]),
    "NULL": ([main("4: p = 0\n5: free(p)")],
             ["deallocating NULL pointer\n\tp defined at a.c(2)\t:: a.c(5)"]),
    "a variable": ([main("4: free(&y)")],
                   ["deallocating a pointer to a variable\n\ty defined at a.c(2)\t:: a.c(4)"]),
    "an uninitialised pointer": ([main("4: free(q)")],
                                 ["deallocating uninitialized pointer\n\tq defined at a.c(2)\t:: a.c(4)"]),
    "an object without symbol": ([main("4: free(5)")],
                                 ["memory can not be deallocated due to bad argument"]),
}

POINTERS = {
    "NULL read twice on one path": ([main("4: p = 0\n5: sink(*p)\n6: sink(*p)")],
                                    ["reference using a NULL pointer\n\tp defined at a.c(2)\t:: a.c(5)"]),
    "a write through NULL": ([main("4: p = 0\n5: *p = 1")],
                             ["modification using a NULL pointer\n\tp defined at a.c(2)\t:: a.c(5)"]),
    "a callee frees its parameter, the caller reads": (
        [main("4: p = malloc(16)\n5: g(p)\n6: sink(*p)"), FREES_A],
        ["reference to deallocated memory\n\ta.c(6)\t:: a.c(5)" + stack(("main", 5), ("g", 11))]),
    "a callee reads through the NULL it is passed": (
        [main("4: p = 0\n5: g(p)"), g("11: sink(*a)")],
        ["reference using a NULL pointer\n\ta defined at a.c(10)\t:: a.c(5)" + stack(("main", 5), ("g", 11))]),
    "a block's variable referenced after the block": (
        [main("4: {\n5: p = &z\n6: }\n7: sink(*p)")],
        ["reference using a pointer that points to a variable that no longer exists\n"
         "\tz defined at a.c(5)\t:: a.c(7)"]),
    "used after the block": (
        [main("4: {\n5: p = &z\n6: }\n7: sink(p + 1)")],
        ["use of a pointer to a variable that no longer exists\n\tz defined at a.c(5)\t:: a.c(7)"]),
    "written after the block": (
        [main("4: {\n5: p = &z\n6: }\n7: *p = 1")],
        ["modification to a variable that no longer exists\n\tz defined at a.c(5)\t:: a.c(7)"]),
    "inside the block": ([main("4: {\n5: p = &z\n6: *p = 1\n7: sink(z)\n8: }")], []),
    "NULL to a function that reads through its parameter": (
        [main("4: p = 0\n5: strlen(p)")],
        ["reference using a NULL pointer\n\tp defined at a.c(2)\t:: a.c(5)"]),
    "a write to const data": ([main("4: p = &c\n5: *p = 1")],
                              ["modification of constant data: c defined at a.c(1) a.c(5)"]),
}

VALUES = {
    "use before set": ([main("4: sink(y)")], ["use before set: y defined at a.c(2) "]),
    "a store reset in the same node": ([main("4: y = 1\n5: y = 2\n6: sink(y)")],
                                       ["assigned value never used: y defined at a.c(2); reset at a.c(5)"]),
    "an array element is not reset": (
        [main("4: *(arr + 1) = 1\n5: *(arr + 1) = 2\n6: sink(*(arr + 1))")], []),
    "a value never used": ([main("4: y = 1")], ["assigned value never used: y defined at a.c(2) "]),
    "an int read as a char": (
        [main("4: y = 1\n5: s = &y\n6: sink(*s)")],
        ["inconsistent use of a value type as char \n\ty defined at a.c(2)\ta.c(6) :: a.c(4) set as int "]),
    "an int read as an int": ([main("4: y = 1\n5: p = &y\n6: sink(*p)")], []),
    "allocated ints read as chars": (
        [main("4: p = malloc(16)\n5: s = p\n6: sink(*s)\n7: free(p)")],
        ["inconsistent use of a value type as char \n\tallocated at a.c(4)\ta.c(6) :: a.c(4) set as int "]),
    "a parameter marked used but never read": (
        [main("4: g(0)"), g("11: return")],
        ["content of variable or memory is not used: a defined at a.c(10)"]),
    "the address of a local array returned": (
        [main("4: h()"), h("21: return &arr")],
        ["return of a pointer to local variable\n\tarr defined at a.c(2)\t:: a.c(21)"]),
}

MEMORY = {
    "allocated in main, never freed": ([main("4: p = malloc(16)\n5: sink(*p)")],
                                       ["memory not deallocated: a.c(4)"]),
    "passed to an unknown function": ([main("4: p = malloc(16)\n5: sink(p)")], []),
    "passed to a function that only reads it": ([main("4: p = malloc(16)\n5: strlen(p)")],
                                                ["memory not deallocated: a.c(4)"]),
    "allocated by a callee": ([main("4: sink(*h())"), h("21: q = malloc(4)\n22: return q")], []),
    "freed by a callee": ([main("4: p = malloc(16)\n5: g(p)"), FREES_A], []),
    "held by a global, a callee calls through an unknown pointer": (
        [main("4: gp = malloc(16)\n5: h()"), h("21: (*gf)()")], []),
    "held by a global, a callee calls a known function": (
        [main("4: gp = malloc(16)\n5: h()"), h("21: sink(1)")],
        ["assigned value never used: gp defined at a.c(1) ", "memory not deallocated: a.c(4)"]),
}

CASES = {f"{group}: {name}": case for group, table in
         (("free", DEALLOCATION), ("pointer", POINTERS), ("value", VALUES), ("memory", MEMORY))
         for name, case in table.items()}


@pytest.mark.parametrize("units, expected", CASES.values(), ids=CASES.keys())
def test_messages(env, tmp_path, units, expected):
    assert run(env, tmp_path, units) == expected


# p is NULL on one path and &y on the other.
ONE_PATH_NULL = "4: p = &y\n5: ifnot (x) goto L\n6: p = 0\n7: L:\n"
POSSIBLE_NULL = "possible reference using NULL pointer\n\tp defined at a.c(2)\t:: a.c(8)"
CALLEE_FREES = [main("4: p = malloc(16)\n5: g(p)\n6: sink(*p)"), FREES_A]

LEVELS = {
    "NULL on one path, level 2": ([main(ONE_PATH_NULL + "8: sink(*p)")], [], []),
    "NULL on one path, level 3": ([main(ONE_PATH_NULL + "8: sink(*p)")], ["-Nv3"], []),
    "NULL on one path, level 4": ([main(ONE_PATH_NULL + "8: sink(*p)")], ["-Nv4"], [POSSIBLE_NULL]),
    "level 1: a defined callee is an unknown one": (CALLEE_FREES, ["-Nv1"], []),
    "mutual recursion: incomplete callees": (
        [main("4: p = malloc(16)\n5: g(p)\n6: sink(*p)"), g("11: free(a)\n12: h()"),
         h("21: g(0)")], [], []),
    "-o: no analysis": (CALLEE_FREES, ["-o", "lib.ln"], []),
    "a call through a pointer applies the summary": (
        [main("4: fp = &g\n5: p = malloc(16)\n6: (*fp)(p)\n7: sink(*p)"), FREES_A], [],
        ["reference to deallocated memory\n\ta.c(7)\t:: a.c(6)" + stack(("main", 6), ("g", 11))]),
    "level 1: a call through a pointer is an unknown call": (
        [main("4: fp = &g\n5: p = malloc(16)\n6: (*fp)(p)\n7: sink(*p)"), FREES_A], ["-Nv1"], []),
}


@pytest.mark.parametrize("units, opts, expected", LEVELS.values(), ids=LEVELS.keys())
def test_levels(env, tmp_path, units, opts, expected):
    assert run(env, tmp_path, units, *opts) == expected


# p and q are NULL on one path and &y, &w on the other.
BOTH = "4: p = &y\n5: q = &w\n6: ifnot (x) goto L\n7: p = 0\n8: q = 0\n9: L:\n"

PATH_FACTS = {
    "a store under p != 0": (ONE_PATH_NULL + "8: ifnot (p != 0) goto M\n9: *p = 2\n10: M:\n11: sink(y)", []),
    "p == 0 returns first": (
        ONE_PATH_NULL + "8: ifnot (p == 0) goto M\n9: return\n10: M:\n11: *p = 2\n12: sink(y)", []),
    "0 != p": (ONE_PATH_NULL + "8: ifnot (0 != p) goto M\n9: *p = 2\n10: M:\n11: sink(y)", []),
    "p && q true: neither is NULL": (
        BOTH + "10: ifnot (p && q) goto M\n11: *p = 2\n12: *q = 3\n13: M:\n14: sink(y + w)", []),
    "p || q false: both are NULL": (
        BOTH + "10: ifnot (p || q) goto M\n11: return\n12: M:\n13: *q = 2",
        ["modification using a NULL pointer\n\tq defined at a.c(2)\t:: a.c(13)"]),
    "NULL replaced when p == 0: p is not NULL after the join": (
        "4: p = &w\n5: ifnot (x) goto L\n6: p = 0\n7: L:\n8: ifnot (p == 0) goto M\n9: p = &y\n10: M:\n"
        "11: *p = 2\n12: sink(y + w)", []),
    "set to NULL under p != 0": (
        ONE_PATH_NULL + "8: ifnot (p != 0) goto M\n9: p = 0\n10: *p = 2\n11: M:",
        ["modification using a NULL pointer\n\tp defined at a.c(2)\t:: a.c(10)"]),
    "opposite tests joined: no fact": (
        ONE_PATH_NULL + "8: ifnot (p != 0) goto M\n9: sink(1)\n10: M:\n11: *p = 2\n12: sink(y)",
        ["possible modification using a NULL pointer\n\tp defined at a.c(2)\t:: a.c(11)"]),
}


@pytest.mark.parametrize("body, expected", PATH_FACTS.values(), ids=PATH_FACTS.keys())
def test_path_facts(env, tmp_path, body, expected):
    # Level 4 reports what is possible, so a fact that leaves out NULL shows.
    assert run(env, tmp_path, [main(body)], "-Nv4") == expected


# The case A, and the code the branch falls through to, read w before it is set.
SWITCH = ("4: y = 2\n5: switch (y) goto D\n6: A:\n7: sink(w)\n8: goto E\n9: B:\n10: sink(2)\n"
          "11: goto E\n12: D:\n13: dispatch 1=A 2=B\n14: E:\n15: sink(y)")
BRANCH = "4: y = 0\n5: ifnot (y) goto L\n6: sink(w)\n7: L:\n8: sink(y)"
READS_W = ["use before set: w defined at a.c(2) "]


@pytest.mark.parametrize("body, level, expected", [
    (SWITCH, "-Nv2", READS_W), (SWITCH, "-Nv3", ["statement not reached"]),
    (BRANCH, "-Nv2", READS_W), (BRANCH, "-Nv3", ["statement not reached"])],
    ids=["switch, level 2", "switch on a known constant, level 3", "branch, level 2",
         "branch on a known constant, level 3"])
def test_decided_by_constants(env, tmp_path, body, level, expected):
    assert run(env, tmp_path, [main(body)], level) == expected


# g(f, a) frees a only when f is not 0, or in the else-part, only when f is 0.
FREES_UNDER_FLAG = unit("g", 10, "11: ifnot (f) goto L\n12: free(a)\n13: L:", params=["f", "a"])
FREES_UNLESS_FLAG = unit("g", 10, "11: ifnot (f) goto E\n12: x = 1\n13: goto D\n14: E:\n15: free(a)\n16: D:",
                         params=["f", "a"])


def maybe_twice(line):
    return ("possible duplicate deallocation of memory\n\ta.c(6)\t:: a.c(5)"
            + stack(("main", 5), ("g", line)))


@pytest.mark.parametrize("callee, flag, expected", [
    (FREES_UNDER_FLAG, "0", []), (FREES_UNDER_FLAG, "1", [maybe_twice(12)]),
    (FREES_UNDER_FLAG, "x", [maybe_twice(12)]), (FREES_UNLESS_FLAG, "0", [maybe_twice(15)]),
    (FREES_UNLESS_FLAG, "1", []), (FREES_UNLESS_FLAG, "x", [maybe_twice(15)])],
    ids=["then-part, the caller passes 0", "then-part, 1", "then-part, unknown",
         "else-part, the caller passes 0", "else-part, 1", "else-part, unknown"])
def test_callee_setting_under_a_flag(env, tmp_path, callee, flag, expected):
    # g's address is taken, so g's parameters take no constants from its callers.
    units = [main(f"4: p = malloc(16)\n5: g({flag}, p)\n6: free(p)\n7: sink(g)"), callee]
    assert run(env, tmp_path, units, "-Nv4") == expected
    # Below level 4 a deallocation on some paths only is not reported.
    assert run(env, tmp_path, units) == []


# g(f) runs sink(1) only when f is not 0.
UNDER_FLAG = unit("g", 10, "11: ifnot (f) goto L\n12: sink(1)\n13: L:", params=["f"])


@pytest.mark.parametrize("calls, level, expected", [
    ("4: g(0)\n5: g(0)", "-Nv3", ["statement not reached"]),
    ("4: g(0)\n5: g(0)", "-Nv2", []),
    ("4: g(x)\n5: g(0)", "-Nv3", [])],
    ids=["every caller passes 0, level 3", "level 2", "one caller passes a variable"])
def test_constants_callers_pass(env, tmp_path, calls, level, expected):
    assert run(env, tmp_path, [main(calls), UNDER_FLAG], level) == expected


# Conditions a caller decides (levels 3 and 4): g frees its last parameter, or sets gp to NULL,
# under a condition on its other parameters; h passes its own parameter on, or a value k returns.
def frees_under(condition, params):
    return unit("g", 10, f"11: ifnot ({condition}) goto L\n12: free(a)\n13: L:", params=[*params, "a"])


NULLS_UNDER_FLAG = unit("g", 10, "11: ifnot (f) goto L\n12: gp = 0\n13: L:", params=["f"])
PASSES_FLAG = unit("h", 20, "21: g(e, b)", params=["e", "b"])
PASSES_RESULT = unit("h", 20, "21: y = k()\n22: g(y, b)", params=["b"])


def returns(value):
    return unit("k", 30, f"31: return {value}")


def frees_then(call, *callees):
    # The addresses of g and h are taken, so no parameter takes constants from its callers.
    names = [sym.split()[1] for sym, _ in callees]
    taken = "".join(f"\n{8 + i}: sink({c})" for i, c in enumerate(n for n in ("g", "h") if n in names))
    return [main(f"4: p = malloc(16)\n{call}\n6: free(p){taken}"), *callees]


RANGE = frees_under("f > 10", ["f"])
BOTH_FLAGS = frees_under("f && y", ["f", "y"])
EITHER_FLAG = frees_under("f || y", ["f", "y"])
NULL_AFTER = ("possible reference using NULL pointer\n\tgp defined at a.c(1)\t:: a.c(7)"
              + stack(("main", 6), ("g", 12)))


def reads_gp(call, callee, points="\n5: w = 1\n5: gp = &w"):
    """Main (pointing gp at w first) calls g with CALL on line 6, then reads *gp on line 7."""
    return [main(f"4: sink(g){points}\n6: {call}\n7: y = *gp\n8: return y"), callee]


# g stores into q, or into gp itself, on both sides of a branch on f: NULL when f holds and
# ELSE (&x or NULL) otherwise; then THEN. g(f) sets gp to q afterwards: the setting holds on
# both ways, its values do not.
def on_both_sides(target="q", then="\n17: gp = q", other="&x", params=("f",)):
    return unit("g", 10, f"11: ifnot (f) goto E\n12: {target} = 0\n13: goto D\n14: E:\n15: {target} = {other}"
                f"\n16: D:{then}", params=params)


def null_read(certainty, *frames):
    return f"{certainty} NULL pointer\n\tgp defined at a.c(1)\t:: a.c(7)" + (stack(*frames) if frames else "")
CONDITIONS = {
    "a range, outside it": (frees_then("5: g(7, p)", RANGE), []),
    "a range, inside it": (frees_then("5: g(70, p)", RANGE), [maybe_twice(12)]),
    "two parameters, one false": (frees_then("5: g(1, 0, p)", BOTH_FLAGS), []),
    "two parameters, both true": (frees_then("5: g(1, 1, p)", BOTH_FLAGS), [maybe_twice(12)]),
    "two parameters, one unknown and one false": (frees_then("5: g(x, 0, p)", BOTH_FLAGS), []),
    "two parameters, one unknown and one true": (frees_then("5: g(x, 1, p)", BOTH_FLAGS), [maybe_twice(12)]),
    "either parameter, both false": (frees_then("5: g(0, 0, p)", EITHER_FLAG), []),
    "either parameter, one unknown": (frees_then("5: g(x, 0, p)", EITHER_FLAG), [maybe_twice(12)]),
    "a value another callee returns, 0": (frees_then("5: y = k()\n5: g(y, p)", frees_under("f", ["f"]), returns(0)), []),
    "a value another callee returns, 1": (frees_then("5: y = k()\n5: g(y, p)", frees_under("f", ["f"]), returns(1)),
                                          [maybe_twice(12)]),
    "a flag passed on by a caller's caller, 0": (frees_then("5: h(0, p)", PASSES_FLAG, frees_under("e2", ["e2"])), []),
    "a flag passed on by a caller's caller, 1": (
        frees_then("5: h(1, p)", PASSES_FLAG, frees_under("e2", ["e2"])),
        ["possible duplicate deallocation of memory\n\ta.c(6)\t:: a.c(5)" + stack(("main", 5), ("h", 21), ("g", 12))]),
    "a value a callee's callee returns, 0": (frees_then("5: h(p)", PASSES_RESULT, frees_under("f", ["f"]), returns(0)), []),
    "a value a callee's callee returns, 1": (
        frees_then("5: h(p)", PASSES_RESULT, frees_under("f", ["f"]), returns(1)),
        ["possible duplicate deallocation of memory\n\ta.c(6)\t:: a.c(5)" + stack(("main", 5), ("h", 22), ("g", 12))]),
    "set to NULL, the caller passes 0": (reads_gp("g(0)", NULLS_UNDER_FLAG), []),
    "set to NULL, the caller passes 1": (reads_gp("g(1)", NULLS_UNDER_FLAG), [NULL_AFTER]),
    "a value NULL under the flag, the caller passes 0": (reads_gp("g(0)", on_both_sides(), points=""), []),
    "a value NULL under the flag, the caller passes 1": (
        reads_gp("g(1)", on_both_sides(), points=""), [null_read("reference using a")]),
    "a value NULL under the flag, the caller decides another condition": (
        reads_gp("g(x, 0)", on_both_sides(then="\n17: gp = q\n18: ifnot (e2) goto M\n19: x = 1\n20: M:",
                                          params=("f", "e2")), points=""),
        [null_read("possible reference using")]),
    "a value NULL on both sides of the branch": (
        reads_gp("g(0)", on_both_sides(other="0"), points=""), [null_read("reference using a")]),
    "a setting on both sides of the branch": (
        reads_gp("g(0)", on_both_sides("gp", "", "0"), points=""), [null_read("reference using a", ("main", 6), ("g", 12))]),
    "a branch whose two ways meet at its label: no fact": (
        [main(ONE_PATH_NULL + "8: ifnot (p == 0) goto M\n9: M:\n10: *p = 2\n11: sink(y)")],
        ["possible modification using a NULL pointer\n\tp defined at a.c(2)\t:: a.c(10)"]),
    "a bypassed node keeps its branch's condition": (
        [main(ONE_PATH_NULL + "8: ifnot (p != 0) goto M\n9: goto N\n10: M:\n11: return\n12: N:\n13: *p = 2\n14: sink(y)")],
        []),
}


@pytest.mark.parametrize("units, expected", CONDITIONS.values(), ids=CONDITIONS.keys())
def test_conditions_callers_decide(env, tmp_path, units, expected):
    assert run(env, tmp_path, units, "-Nv4") == expected


# Static data set by the records outside any unit: the pseudo-unit ".init" runs before main.
INIT_NULL = "outside\n" + "\n".join(lnfix.statements("1: gp = 0", TYPES)[:-1]) + "\nend\n"


@pytest.mark.parametrize("units, expected", [
    ([main("4: y = *gp\n5: return y")],
     ["reference using a NULL pointer\n\tgp defined at a.c(1)\t:: a.c(4)"
      + stack(("main", 3)) + "\t\tdeclaration         ,\ta.c(1)\n"]),
    ([unit("h", 20, "21: y = *gp\n22: return y")], []),
], ids=["main after the initialisers", "no main: every unit alone"])
def test_initialisers_before_main(env, tmp_path, units, expected):
    r = lintpass(env, "-Npp", "-u", "-x", "-m", *write(tmp_path, {"a.ln": program(units) + INIT_NULL}), cwd=tmp_path)
    assert analysis_messages(r) == expected


# cb reads *gp and then sets gp to NULL. Main does not reach it, so it is analysed alone at
# level 1, where its end state flows into its start: the next run may read *gp as NULL.
NULLS_AFTER_USE = unit("cb", 40, "41: y = *gp\n42: gp = 0\n43: return y")
NOT_AT_RUNTIME = "name defined but not used at runtime: cb"
NULL_NEXT_RUN = "possible reference using NULL pointer\n\tgp defined at a.c(1)\t:: a.c(41)"


@pytest.mark.parametrize("units, opts, expected", [
    ([main("4: return 0"), NULLS_AFTER_USE], ["-Nv4"], [NOT_AT_RUNTIME, NULL_NEXT_RUN]),
    ([main("4: return 0"), NULLS_AFTER_USE], [], [NOT_AT_RUNTIME]),
    ([NULLS_AFTER_USE], ["-Nv4"], []),
], ids=["not reached from main, -Nv4", "not reached from main, level 2", "no main: a root at level 4"])
def test_units_main_does_not_reach(env, tmp_path, units, opts, expected):
    assert run(env, tmp_path, units, *opts) == expected
