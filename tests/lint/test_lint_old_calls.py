"""Calls in old-format lint files checked against their functions: argument counts, VARARGS,
PRINTFLIKE formats and structures passed by value (-NS)."""
import pytest

from lintrun import MERGE_ONLY, lintpass, messages, write


def program(defs, uses, strings=""):
    text = "old\nmodule 1\nsection 1\nfile a.c\n" + "\n".join(defs) + "\nsection 2\nsection 3\n"
    text += "\n".join(uses) + "\n"
    if strings:
        text += "strings " + strings + "\n"
    return text


VARARGS2 = "rec v flags=1 argc=-3 line=1 type=int:f args=int,char:p"
PRINTF = "rec pr flags=0x2001 argc=1 line=2 type=int:f args=char:p"

CASES = {
    "VARARGS2 with one argument": (
        [VARARGS2], ["rec v flags=0x40 line=5 type=int:f args=int"], "", [],
        ["function called with variable number of args: v in a.c(1) and a.c(5)"]),
    "VARARGS2 with four arguments": (
        [VARARGS2], ["rec v flags=0x40 line=5 type=int:f args=int,char:p,double,long"], "", [], []),
    "argument type": (
        ["rec f flags=1 line=1 type=int:f args=int,char:p"],
        ["rec f flags=0x40 line=6 type=int:f args=int,long:p"], "", [],
        ["argument used inconsistently: f(arg 2) in a.c(1) char * and a.c(6) long *"]),
    "returned value of another type": (
        ["rec f flags=0x11 line=1 type=int:f"], ["rec f flags=0x20 line=6 type=long:f"], "", [],
        ["value type used inconsistently: f in a.c(1) int () and a.c(6) long ()"]),
    "format with too few arguments": (
        [PRINTF], ["rec pr flags=0x40 line=5 type=int:f args=char:p/tag=0,int"], '"%d %s"', [],
        ["too few arguments for format: pr in a.c(5)"]),
    "format with its arguments": (
        [PRINTF], ["rec pr flags=0x40 line=5 type=int:f args=char:p/tag=0,int,char:p"], '"%d %s"', [], []),
    "format and an enum": (
        [PRINTF], ["rec pr flags=0x40 line=5 type=int:f args=char:p/tag=0,enum"], '"%d"', [],
        ["function argument type inconsistent with format: pr(arg 2) enum  and (format) int  in a.c(5)"]),
    "format with arguments left over": (
        [PRINTF], ["rec pr flags=0x40 line=5 type=int:f args=char:p/tag=3,int,int"], '"ab" "%d"', [],
        ["too many arguments for format: pr in a.c(5)"]),
}


@pytest.mark.parametrize("defs, uses, strings, opts, expected", CASES.values(), ids=CASES.keys())
def test_old_calls(env, tmp_path, defs, uses, strings, opts, expected):
    (x,) = write(tmp_path, {"x.ln": program(defs, uses, strings)})
    r = lintpass(env, "-Npp", *MERGE_ONLY, *opts, x)
    assert (messages(r), r.returncode) == (expected, 0)


def test_structures_by_value_table(env, tmp_path):
    (x,) = write(tmp_path, {"x.ln": program(
        ["rec S flags=0x400 line=1 type=struct/tag=1 args=int members=m",
         "rec f flags=1 argc=-2 line=2 type=int:f args=struct/tag=1"],
        ["rec f flags=0x40 line=5 type=int:f args=struct/tag=1,struct/tag=1",
         "rec g flags=0x40 line=6 type=int:f args=struct/tag=1,int"])})
    r = lintpass(env, "-NS", *MERGE_ONLY, x)
    assert r.stdout == ("\nstruct/union argument ( number ) pass by value\n"
                        "    f (arg 2) \ta.c(5) struct S \n"
                        "    g (arg 1) \ta.c(6) struct S \n")
    assert r.returncode == 0
