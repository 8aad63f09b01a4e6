"""cpass's directive callback: #ident and the pragmas, their output, records and messages."""
import re
import subprocess

import pytest

import bdread
from cpass_util import CPASS, env_without_lang


def run(tmp_path, source, *args):
    (tmp_path / "t.c").write_text(source)
    return subprocess.run([str(CPASS), *args, "t.c"], cwd=tmp_path, capture_output=True, text=True,
                          timeout=60)


def lines(text):
    return text.split("\n")


def in_order(text, wanted):
    """True when WANTED appear in TEXT as whole lines, in this order."""
    pos, all_lines = 0, lines(text)
    for want in wanted:
        try:
            pos = all_lines.index(want, pos) + 1
        except ValueError:
            return False
    return True


LOOP = "int f(int n) { int i, s = 0;\n%s\nfor (i = 0; i < n; i++) s += i;\nreturn s; }\n"

# (id, source, extra options, lines of standard output in order, texts of standard error, status)
ROWS = [
    ("pack4", "#pragma pack(4)\nstruct s { char c; int i; } v;\nint n = sizeof v;\n", [],
     ["\t.long\t8"], ["warning: bad #pragma pack value: 4"], 0),
    ("pack3", "#pragma pack(1)\n#pragma pack(3)\nstruct s { char c; int i; } v;\nint n = sizeof v;\n", [],
     ["\t.long\t5"], ["warning: bad #pragma pack value: 3"], 0),
    ("pack_empty", "#pragma pack(1)\n#pragma pack()\nstruct s { char c; int i; } v;\nint n = sizeof v;\n",
     [], ["\t.long\t8"], [], 0),
    ("pack_malformed", "#pragma pack(x\n", [], [], ["warning: ignoring malformed #pragma pack(n)"], 0),
    ("pack_address", "int x;\n#pragma pack(1)\nstruct s { char c; int *p; } v = { 1, &x };\n", [], [],
     ["cannot use an address to initialize a field of a packed struct (#pragma pack)"], 2),
    ("pack_data", "#pragma pack(1)\nstruct s { char c; int i; } v = { 1, 2 };\n", [],
     ["v:", "\t.byte\t1", "\t.byte\t2", "\t.byte\t0", "\t.byte\t0", "\t.byte\t0", "\t.size\tv,5"], [], 0),
    ("weak", "int f(void);\n#pragma weak f\n", [], ["\t.weak\tf"], [], 0),
    ("weak_value", "int f(void);\nint g(void);\n#pragma weak f = g\n", [], ["\t.weak\tf", "\tf = g"], [], 0),
    ("weak_same", "int a;\n#pragma weak a = a\n", [], ["\t.weak\ta", "\ta = a"],
     ["symbol1 and symbol2 cannot be the same in #pragma weak symbol1 = symbol2: a"], 2),
    ("weak_malformed", "#pragma weak = g\n", [], [],
     ["warning: ignoring malformed #pragma weak symbol [=value]"], 0),
    ("init", "void my_init(void);\n#pragma init(my_init)\n", [],
     ["\t.section .init", "\tcall my_init", "\t.previous"], [], 0),
    ("fini_malformed", "void g(void);\n#pragma fini(g,)\n", [], [],
     ["warning: ignoring malformed #pragma fini ( function [,function ...] )"], 0),
    ("align", "#pragma align 16 (x)\nint x = 1;\n", [], ["\t.align\t16", "\t.globl\tx", "x:"], [], 0),
    ("align_common", "#pragma align 64 (x)\nint x;\n", [], ["\t.comm\tx,4,64"], [], 0),
    ("align_bad", "#pragma align 3 (x)\nint x = 1;\n", [], ["\t.align\t4", "\t.globl\tx"],
     ["warning: bad #pragma align value: 3"], 0),
    ("int_to_unsigned", "int f(void);\n#pragma int_to_unsigned f\n", [], [],
     ['warning: must have type "function-returning-unsigned": f'], 0),
    ("int_to_unsigned_trailing", "unsigned f(void);\n#pragma int_to_unsigned f g\n", [], [],
     ["warning: ignoring malformed #pragma int_to_unsigned symbol"], 0),
    ("unknown_control_flow", "#pragma unknown_control_flow(zz)\n", [], [],
     ['warning: symbol "zz" in #pragma unknown_control_flow has not been declared'], 0),
    ("ucf_malformed", "int f(void);\n#pragma unknown_control_flow f\n", [], [],
     ["warning: ignoring malformed #pragma unknown_control_flow ( id [,id ...] )"], 0),
    ("no_side_effect_undeclared", "#pragma no_side_effect(g)\n", [], [],
     ['warning: function "g" in #pragma no_side_effect has not been declared'], 0),
    ("no_side_effect_variable", "int g;\n#pragma no_side_effect(g)\n", [], [],
     ['warning: "g" must specify a function for #pragma no_side_effect'], 0),
    ("inline_malformed", "int f(void);\n#pragma inline f\n", [], [],
     ["warning: ignoring malformed #pragma inline ( id [,id ...] )"], 0),
    ("opt_without_maxopt", "int f(int);\n#pragma opt 3 (f)\nint f(int a) { return a; }\n", [], [], [], 0),
    ("opt_malformed", "int f(int);\n#pragma opt x (f)\n", ["-xmaxopt=2"], [],
     ["warning: ignoring malformed #pragma opt"], 0),
    ("redefine", "int old;\n#pragma redefine_extname old new\nint *p = &old;\n", [], ["\t.long\tnew+0"], [], 0),
    ("redefine_override", "int old;\n#pragma redefine_extname old new\n#pragma redefine_extname old other\n"
     "int *p = &old;\n", [], ["\t.long\tother+0"],
     ["warning: redefine_extname pragma overrides previous at t.c, line 2"], 0),
    ("redefine_same", "int old;\n#pragma redefine_extname old new\n#pragma redefine_extname old new\n", [], [],
     ["warning: duplicate redefine_extname pragma ignored; previous t.c, line 2"], 0),
    ("redefine_used", "int old;\n#pragma redefine_extname old new\nint *p = &old;\n"
     "#pragma redefine_extname old other\n", [], ["\t.long\tnew+0"],
     ["warning: duplicate redefine_extname pragma ignored, old has been referenced; previous t.c, line 2"], 0),
    ("redefine_string", "int old;\n#pragma redefine_extname old \"new\"\nint *p = &old;\n", [],
     ["\t.long\tnew+0"], ["warning: string literal used as the new name in #pragma redefine_extname"], 0),
    ("redefine_malformed", "#pragma redefine_extname old\n", [], [],
     ["warning: ignoring malformed #pragma redefine_extname"], 0),
    ("redefine_under_Xs", "int old;\n#pragma redefine_extname old new\nint *p = &old;\n", ["-Xs", "-v"],
     ["\t.long\told+0"], ["warning: unrecognized #pragma ignored: redefine_extname"], 0),
    ("error_messages_off", "int f(void) { return 1;\n#pragma error_messages (off, E_STATEMENT_NOT_REACHED)\n"
     "return 2; }\n", [], [], [], 0),
    ("error_messages_bad_tag", "#pragma error_messages (off, E_NOPE)\n", [], [], ["bad message tag: E_NOPE"], 0),
    ("error_messages_malformed", "#pragma error_messages (maybe, E_STATEMENT_NOT_REACHED)\n", [], [],
     ["warning: ignoring malformed #pragma error_messages ({on|off|default}, errtag [,errtag ...])"], 0),
    ("unknown_quiet", "#pragma foo\n#pragma\nint x;\n", [], [], [], 0),
    ("unknown_verbose", "#pragma foo bar\n", ["-v"], [], ['"t.c", line 1: warning: unrecognized #pragma ignored: foo'], 0),
    ("empty_verbose", "#pragma\n", ["-v"], [], ['warning: no tokens follow "#pragma"'], 0),
    ("unroll_zero", LOOP % "#pragma unroll(0)", [], [],
     ['"t.c", line 2: warning: unroll factor must be greater than zero, #pragma ignored'], 0),
    ("unroll_malformed", LOOP % "#pragma unroll 4", [], [], ["warning: ignoring malformed #pragma unroll"], 0),
    ("pipeloop_negative", LOOP % "#pragma pipeloop(-1)", [], [],
     ["warning: dependence distance for #pragma pipeloop must be non-negative, #pragma ignored"], 0),
    ("pipeloop_malformed", LOOP % "#pragma pipeloop", [], [],
     ["warning: ignoring malformed #pragma pipeloop(n)"], 0),
    ("nomemorydepend_twice", LOOP % "#pragma nomemorydepend\n#pragma nomemorydepend", ["-v"], [],
     ["warning: duplicate #pragma nomemorydepend, previous: t.c, line 2"], 0),
    ("ident", '#ident "v"\nint x;\n', [], ['\t.ident\t"v"'], [], 0),
    ("ident_not_string", "#ident v\n", [], [], ["string literal expected after #ident"], 2),
]


@pytest.mark.parametrize("source,args,out,err,status", [r[1:] for r in ROWS], ids=[r[0] for r in ROWS])
def test_pragma(tmp_path, source, args, out, err, status):
    mode = [] if any(a.startswith("-X") for a in args) else ["-Xa"]
    r = run(tmp_path, source, *mode, *args)
    assert r.returncode == status, r.stderr
    assert in_order(r.stdout, out), r.stdout
    for text in err:
        assert text in r.stderr, r.stderr
    if not err:
        assert r.stderr == ""


@pytest.mark.parametrize("pragma,wanted", [
    ("#pragma unroll(4)", " unroll_factor=4"),
    ("#pragma pipeloop(2)", "pipe_loop dep_dist=2"),
])
def test_loop_pragmas_reach_the_loop_info(tmp_path, pragma, wanted):
    r = run(tmp_path, LOOP % pragma, "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    assert wanted in r.stderr.split("LOOPINFO", 1)[1], r.stderr


def test_opt_is_reduced_to_maxopt(tmp_path):
    r = run(tmp_path, "int f(int);\n#pragma opt 3 (f)\nint f(int a) { return a; }\n", "-Xa", "-xmaxopt=2",
            "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    assert "warning: #pragma opt 3 reduced to 2 (value of -xmaxopt)" in r.stderr
    assert re.search(r"^opt_level 2 ", r.stderr, re.M), r.stderr


def test_error_messages_default_restores_the_command_line(tmp_path):
    r = run(tmp_path, "#pragma error_messages (off, E_STATEMENT_NOT_REACHED)\n"
            "#pragma error_messages (default, E_STATEMENT_NOT_REACHED)\n"
            "int f(void) { return 1; return 2; }\n", "-Xa")
    assert "warning: statement not reached" in r.stderr


def test_init_in_process(tmp_path):
    r = run(tmp_path, "void my_init(void);\n#pragma init(my_init)\n", "-Xa", "-y", "-asmx", "-y", "-dtr",
            "-o", "side.s")
    assert r.returncode == 0, r.stderr
    text = (tmp_path / "side.s").read_text()
    assert in_order(text, ['\t.pushsection\t".init"', "\tcall\tmy_init", "\tnop", "\t.popsection"]), text


def test_browser_entries(tmp_path, env):
    (tmp_path / "t.c").write_text("int f(void);\n#pragma weak f\n#pragma frobnicate x\n")
    r = subprocess.run([str(CPASS), "-Xa", "-sb", "t.c"], cwd=tmp_path, env=env_without_lang(env),
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    (bd,) = (tmp_path / "Kelvo_cache" / "xr_NewRoot").glob("t.c.*.bd")
    symbols = bdread.read(bd).symbols
    assert (2, 215) in symbols["weak"]
    assert (2, 216) in symbols["f"]
    assert (3, 215) in symbols["frobnicate"]


def gcc_symbols(tmp_path, source):
    """objdump -t -r of cpass's output assembled by as --32, and of gcc -m32 -c."""
    r = run(tmp_path, source, "-Xa")
    assert r.returncode == 0, r.stderr
    subprocess.run(["as", "--32", "-o", "mine.o"], input=r.stdout, cwd=tmp_path, text=True, check=True)
    subprocess.run(["gcc", "-m32", "-c", "-o", "ref.o", "t.c"], cwd=tmp_path, check=True)

    def dump(obj):
        text = subprocess.run(["objdump", "-t", "-r", obj], cwd=tmp_path, capture_output=True, text=True,
                              check=True).stdout
        weak = sorted(l.split()[-1] for l in lines(text) if re.search(r"\sw\s", l))
        relocs = sorted(l.split()[-1] for l in lines(text) if "R_386_32" in l)
        return weak, relocs

    return dump("mine.o"), dump("ref.o")


@pytest.mark.parametrize("source", [
    "#pragma weak f\nint f = 1;\n",
    "extern int old;\n#pragma redefine_extname old new\nint *p = &old;\n",
])
def test_symbols_match_gcc(tmp_path, source):
    mine, ref = gcc_symbols(tmp_path, source)
    assert mine == ref


@pytest.mark.parametrize("mode,typed", [("-Xt", "int"), ("-Xs", "int"), ("-Xa", "unsigned"), ("-Xc", "unsigned")])
def test_int_to_unsigned_types_the_call_by_mode(tmp_path, mode, typed):
    r = run(tmp_path, "unsigned f(void);\n#pragma int_to_unsigned f\nint g(void) { return f(); }\n", mode,
            "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    assert "function-returning-unsigned" not in r.stderr
    assert re.search(r"^T\[\d+\] %s fcall  L\[\d+\]=f$" % typed, r.stderr, re.M), r.stderr



# Uses of a call whose result depend on its signedness; CALL is the call as the mode types it.
SIGNEDNESS = """unsigned f(void);
#pragma int_to_unsigned f
int below_zero(void) { return CALL < 0; }
int shifted(void) { return CALL >> 31; }
int halved(void) { return (int)(CALL / 2); }
int wide_is_negative(void) { double d = CALL; return d < 0; }
"""
MAIN = """#include <stdio.h>
unsigned f(void) { return 0xfffffffeu; }
int below_zero(void); int shifted(void); int halved(void); int wide_is_negative(void);
int main(void) { printf("%d %d %d %d\\n", below_zero(), shifted(), halved(), wide_is_negative()); return 0; }
"""


@pytest.mark.parametrize("mode,call", [("-Xa", "f()"), ("-Xc", "f()"), ("-Xt", "(int)f()"), ("-Xs", "(int)f()")])
def test_int_to_unsigned_call_computes_as_gcc_with_that_type(tmp_path, mode, call):
    """cpass's f() against gcc's build where the call has the type the mode gives it."""
    assembler = tmp_path / "as32"
    assembler.write_text('#!/bin/sh\nexec as --32 "$@"\n')
    assembler.chmod(0o755)
    r = run(tmp_path, SIGNEDNESS.replace("CALL", "f()"), mode, "-y", "-asmx", "-y", "./as32", "-y", "-S", "-y", "mine.s")
    assert r.returncode == 0, r.stderr
    subprocess.run(["as", "--32", "-o", "mine.o", "mine.s"], cwd=tmp_path, check=True)
    (tmp_path / "ref.c").write_text(SIGNEDNESS.replace("CALL", call))
    (tmp_path / "main.c").write_text(MAIN)
    link = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-w"]
    for unit, program in (("mine.o", "mine"), ("ref.c", "ref")):
        subprocess.run([*link, "main.c", unit, "-o", program], cwd=tmp_path, check=True)
    mine, ref = (subprocess.run([str(tmp_path / p)], capture_output=True, text=True, timeout=20).stdout
                 for p in ("mine", "ref"))
    assert mine == ref
    assert mine == ("0 1 2147483647 0\n" if call == "f()" else "1 -1 -1 1\n")


@pytest.mark.parametrize("mode", ["-Xa", "-Xt"])
def test_int_to_unsigned_call_warns_where_its_meaning_changed(tmp_path, mode):
    r = run(tmp_path, "unsigned f(void);\n#pragma int_to_unsigned f\nint g(void) { return f() < 0; }\n",
            mode, "-transition")
    assert r.returncode == 0, r.stderr
    assert 'warning: semantics of "<" change in ANSI C; use explicit cast' in r.stderr, r.stderr

# A pragma reads its words as the parser's tokens: a keyword or a typedef name is no identifier.
@pytest.mark.parametrize("pragma,warning", [
    ("weak int", "ignoring malformed #pragma weak symbol [=value]"),
    ("weak T", "ignoring malformed #pragma weak symbol [=value]"),
    ("weak f = while", "ignoring malformed #pragma weak symbol [=value]"),
    ("unknown_control_flow(while)", "ignoring malformed #pragma unknown_control_flow ( id [,id ...] )"),
    ("no_side_effect(int)", "ignoring malformed #pragma no_side_effect ( id [,id ...] )"),
    ("does_not_return(f, T)", "ignoring malformed #pragma does_not_return ( id [,id ...] )"),
    ("init(char)", "ignoring malformed #pragma init ( function [,function ...] )"),
    ("fini(static)", "ignoring malformed #pragma fini ( function [,function ...] )"),
    ("int_to_unsigned unsigned", "ignoring malformed #pragma int_to_unsigned symbol"),
    ("align 8 (double)", "ignoring malformed #pragma align int ( ident [,ident ...] )"),
    ("redefine_extname int x", "ignoring malformed #pragma redefine_extname"),
    ("redefine_extname f struct", "ignoring malformed #pragma redefine_extname"),
    ("pack(int)", "ignoring malformed #pragma pack(n)"),
    ("error_messages (off, if)", "ignoring malformed #pragma error_messages ({on|off|default}, errtag [,errtag ...])"),
])
def test_keywords_and_typedef_names_are_no_identifiers(tmp_path, pragma, warning):
    r = run(tmp_path, "typedef int T;\nunsigned f(void);\n#pragma %s\n" % pragma, "-Xa")
    assert r.returncode == 0, r.stderr
    assert r.stderr == '"t.c", line 3: warning: %s\n' % warning
    assert not re.search(r"^\t(\.weak|call|\.section|\.long)", r.stdout, re.M), r.stdout


@pytest.mark.parametrize("pragma,warning", [
    ("unroll(for)", "ignoring malformed #pragma unroll"),
    ("pipeloop(int)", "ignoring malformed #pragma pipeloop(n)"),
])
def test_loop_pragmas_take_no_keyword(tmp_path, pragma, warning):
    r = run(tmp_path, LOOP % ("#pragma " + pragma), "-Xa")
    assert warning in r.stderr, r.stderr


def test_opt_takes_no_keyword(tmp_path):
    r = run(tmp_path, "int f(int);\n#pragma opt 2 (for)\n", "-Xa", "-xmaxopt=2")
    assert r.stderr == '"t.c", line 2: warning: ignoring malformed #pragma opt\n'


def test_a_keyword_names_no_pragma(tmp_path):
    r = run(tmp_path, "#pragma int\n#pragma pack\nint x;\n", "-Xa", "-v")
    assert r.stderr.splitlines() == ['"t.c", line 1: warning: unrecognized #pragma ignored: int',
                                     '"t.c", line 2: warning: ignoring malformed #pragma pack(n)']


def test_names_after_a_pragma_keep_their_messages(tmp_path):
    # the directive's tokens leave the statement lines and the error token of the code alone
    r = run(tmp_path, "int f(void) { int i;\n#pragma weak g\ni = 1 +; return i; }\n", "-Xa")
    assert r.returncode == 2
    assert '"t.c", line 3: syntax error before or at: ;' in r.stderr, r.stderr


def test_redefined_names_reach_the_procedures(tmp_path):
    """The procedure of a definition, its calls and its variable references take the new name."""
    r = run(tmp_path, "#pragma redefine_extname old new\n#pragma redefine_extname var other\nextern int var;\n"
            "int old(int a) { return a + var; }\nint call(void) { return old(2); }\n", "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    functions = re.findall(r"^Function: (\S+)", r.stderr, re.M)
    assert functions == ["new", "call"], r.stderr
    assert re.search(r"\bCONST new$", r.stderr, re.M) and re.search(r"\bVAR other\+0", r.stderr), r.stderr
    assert not re.search(r"\b(old|var)\b(?!#)", r.stderr), r.stderr
