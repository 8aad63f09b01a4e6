"""cpass's OrrelIR: the IR file read back by irread, the -1I dump, and the mapping of trees."""
import re
import subprocess

import pytest

import irread
import test_cpass_parser as parser_corpus
from conftest import BUILD
from cpass_util import CPASS

CORPUS = {
    "operators": """
        int ops(int a, int b, unsigned u) {
            int x;
            x = a + b; x = a - b; x = a * b; x = a / b; x = a % b;
            x = a & b; x = a | b; x = a ^ b; x = a << 2; x = a >> 1;
            x = -a; x = ~a; x = !a; x = a == b; x = a != b; x = a < b; x = a <= b;
            x = a > b; x = a >= b; x = u < 3u; x = a && b; x = a || b; x = a ? b : 3;
            x += a; x -= 1; x *= b; x /= 2; x %= 3; x <<= 1; x >>= 2; x &= 7; x |= 8; x ^= 9;
            x = (a, b);
            return x;
        }
        """,
    "calls": """
        int g(int, ...);
        int h(void);
        int (*fp)(int, ...);
        void calls(int i, double d) {
            g(i++, d, 3);
            g(h(), h());
            (*fp)(1);
            *fp;
        }
        """,
    "pointers": """
        int gl;
        static int st;
        void ptrs(int *p, char *s, int n) {
            int x, *q;
            x = *p++;
            *p = n;
            *p += 2;
            x = (*p)++;
            q = &gl;
            q = &st;
            q = &x;
            s = "a string";
            x = s[1];
            p[n] = 4;
        }
        """,
    "structs": """
        struct pair { int a, b; };
        struct pair mk(int a);
        void structs(struct pair *pp, struct pair v) {
            struct pair w;
            w = v;
            w = mk(1);
            *pp = w;
        }
        """,
    "control": """
        int control(int n, long long k) {
            int i, s;
            s = 0;
            for (i = 0; i < n; i++)
                s += i;
            while (n > 0)
                n--;
            do s++; while (s < 10);
            switch (n) { case 3: s = 1; break; case 1: s = 2; case 2: break; default: s = 0; }
            switch (k) { case 10000000000LL: s = 5; }
            if (n && s || !i) goto out;
            s = -s;
        out:
            return s;
        }
        """,
    "bitfields": """
        struct bits { int a:3, b:5; unsigned c:4; } g;
        int bits(struct bits *p) {
            p->a = 1;
            p->c++;
            g.b = p->c;
            p->b += 2;
            return g.a + p->b;
        }
        """,
    "floats": """
        float f1(float f, double d, long double l) {
            d = d * 2.5;
            l = l + 1.0L;
            f = f - 0.5f;
            return f + (float)d;
        }
        """,
}


def cpass(tmp_path, source, *args, name="t.c"):
    src = tmp_path / name
    src.write_text(source)
    return subprocess.run([str(CPASS), *args, name], cwd=tmp_path, capture_output=True, text=True)


def ir_of(tmp_path, source, *args):
    r = cpass(tmp_path, source, "-Xa", "-r", "t.ir", *args)
    assert r.returncode == 0, r.stderr
    return irread.read(tmp_path / "t.ir")


def dump_of(tmp_path, source, *args):
    r = cpass(tmp_path, source, "-Xa", "-1I", "-r", "t.ir", *args)
    assert r.returncode == 0, r.stderr
    return r.stderr


@pytest.mark.parametrize("name", sorted(CORPUS))
def test_ir_file_reads_back(tmp_path, name):
    procs = ir_of(tmp_path, CORPUS[name])
    assert procs and all(p["file"] == "t.c" for p in procs)


def test_records_follow_each_other(tmp_path):
    procs = ir_of(tmp_path, CORPUS["operators"] + CORPUS["floats"] + "void e(void) {}\n")
    assert [p["name"] for p in procs] == ["ops", "f1", "e"]


def test_type_words(tmp_path):
    (p,) = ir_of(tmp_path, "int (*fp)(void); void t(int *ip) { ip = 0; fp = 0; }\n")
    words = {l["name"]: l["type"][0] for l in p["leaves"] if l["class"] == 1}
    assert words["ip"] == 0x44 and words["fp"] == 0x244


def test_arguments_in_arg_segment(tmp_path):
    src = "void t(int a, double b, int c) { a = c; b = 0; }\n"
    out = dump_of(tmp_path, src)
    for off in ("[%ebp+8]", "[%ebp+12]", "[%ebp+20]"):
        assert off in out


HEADER_ROWS = [
    ([], "IR Version: 5.0.0  lang C\n"),
    (["-xC"], "IR Version: 5.0.0  lang C\n"),
    ([], "Function: f     proc_type: int \n"),
    ([], "\nfile: t.c\n"),
    ([], "\nfile_status UNOPTIMIZED  regmask "),
    ([], "\n.ARG_SEG(ARG_SEG,STG_SEG,BUILTIN_SEG,LCLSTG_SEG)[%ebp+0]\n"),
    ([], "\n.HEAP_SEG(HEAP_SEG,STG_SEG,BUILTIN_SEG,EXTSTG_SEG)\n"),
]


@pytest.mark.parametrize("args,text", HEADER_ROWS)
def test_dump_header_and_segments(tmp_path, args, text):
    assert text in dump_of(tmp_path, "int f(int a) { return a + 1; }\n", *args)


def test_dump_local_and_end(tmp_path):
    out = dump_of(tmp_path, "void f(void) { int x; x = 1; }\n")
    assert "AUTO_SEG.-4.4(AUTO_SEG,STG_SEG,USER_SEG,LCLSTG_SEG)[%ebp-4] length 4 align 4\n" in out
    assert out.endswith("\nLOOPINFO\n")


# A golden dump of a tiny function, written by hand: the return statement has its mark.
GOLDEN_VOID = """
BLOCKS
B[0] f label 3 next 1
triples:0 2 
B[1]  label 4 next 2
triples:3 4 6 8 
B[2]  label 2 next -1
triples:9 11 

LEAVES
L[0] <heap> undef VAR .HEAP_SEG+0  var# = 0 
L[1] "" int  CONST 3
L[2] "" int  CONST 0
L[3] "" int  CONST 4
L[4] "" int  CONST 1
L[5] "" string  CONST 't.c'
L[6] "" int  CONST 2
L[7] "" int  CONST -1

TRIPLES
T[0] \tlabeldef  L[1]=3
T[2] \tgoto  L[3]=4
T[3] \tlabeldef  L[3]=4
T[4] \tstmt  t.c
T[6] \tgoto  L[6]=2
T[8] \tgoto  L[6]=2
T[9] \tlabeldef  L[6]=2
T[11] \tgoto  L[7]=-1

LOOPINFO
"""


def test_golden_dump(tmp_path):
    out = dump_of(tmp_path, "void f(void) { return; }\n")
    assert out[out.index("\nBLOCKS\n"):] == GOLDEN_VOID


def triples_text(dump):
    return dump[dump.index("\nTRIPLES\n"):]


MAPPING_ROWS = [
    # (source of the body, pattern over the triples of the dump)
    ("int x, *p; x = *p++;", r"ifetch  L\[\d+\]=\[%ebp-8\]\nT\[\d+\] \tassign  L\[\d+\]=\[%ebp-4\] T\[\d+\]\n"
                             r"T\[\d+\] PTR int plus "),
    ("int i; g(i++);", r"assign  L\[(\d+)\]=\S+ L\[(\d+)\]=\S+\nT\[\d+\] int plus  L\[\2\]"),
    ("int x; x = x * 8;", r"int lshift  L\[\d+\]=\[%ebp-4\] L\[\d+\]=3\n"),
    ("unsigned u; u = u / 8;", r"unsigned rshift  L\[\d+\]=\[%ebp-4\] L\[\d+\]=0x3\n"),
    ("int x; x = x + 1;", r"int plus  L\[(\d+)\]=\[%ebp-4\] L\[\d+\]=1\nT\[\d+\] \tassign  L\[\1\]"),
    ("int *f(void); *f();", r"\tscall  L\[\d+\]=f\n"),
    ("int n; switch (n) { case 1: n = 0; }", r"switch  L\[\d+\]=\S+ labels: \(L\[(\d+)\] if 0\) \(L\[\d+\] if 1\)\n"
                                             r"T\[\d+\] \tlabeldef  L\[\1\]="),
    ("int n; switch (n) { case 3: case 1: case 2: default: ; }",
     r"labels: \(L\[\d+\] if 0\) \(L\[\d+\] if 1\) \(L\[\d+\] if 2\) \(L\[\d+\] if 3\)\n"),
]


@pytest.mark.parametrize("body,pattern", MAPPING_ROWS)
def test_mapping(tmp_path, body, pattern):
    out = dump_of(tmp_path, "int g(int);\nvoid m(void) { %s }\n" % body)
    assert re.search(pattern, triples_text(out)), triples_text(out)


def test_int_function_without_result_is_void(tmp_path):
    assert "Function: f     proc_type: void \n" in dump_of(tmp_path, "int f(void) { }\n")


def test_duplicate_case(tmp_path):
    r = cpass(tmp_path, "void f(int n) { switch (n) { case 2: case 2: ; } }\n", "-Xa", "-r", "t.ir")
    assert r.returncode == 2
    assert "duplicate case in switch: 2" in r.stderr


def test_void_pointer_access(tmp_path):
    r = cpass(tmp_path, "void f(void *vp) { *vp; }\n", "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 0
    assert 'warning: access through "void" pointer ignored' in r.stderr
    assert "ifetch" not in r.stderr


def test_nothing_compiled_after_error(tmp_path):
    r = cpass(tmp_path, "void f(int n) { n = ; n = n + 1; }\n", "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 2
    assert " plus " not in r.stderr


def quarn_trace(tmp_path, source):
    r = cpass(tmp_path, source, "-Xa", "-y", "-asmx", "-y", "as", "-y", "-v")
    return r, [l for l in r.stderr.splitlines() if l.startswith(("yInit", "Entered"))]


def test_hand_over_to_quarn(tmp_path):
    r, calls = quarn_trace(tmp_path, "int f(int a) { return a; }\nint g(void) { return 1; }\n")
    assert r.returncode == 0, r.stderr
    assert calls == ["yInit(3, {-asmx, as, -v})", "Entered yIR() for f", "Entered yIR() for g",
                     "Entered yShutDown()"]
    assert not (tmp_path / "ir.out").exists()


def test_no_hand_over_after_error(tmp_path):
    r, calls = quarn_trace(tmp_path, "int f(int a) { return a +; }\n")
    assert r.returncode == 2
    assert calls == ["yInit(3, {-asmx, as, -v})"]


def test_full_device(tmp_path):
    r = cpass(tmp_path, "int f(int a) { return a; }\n", "-Xa", "-r", "/dev/full")
    assert r.returncode == 10
    assert "write_irfile: No space left on device" in r.stderr


@pytest.mark.parametrize("body,loops", [
    ("for (i = 0; i < n; i++) ;", 1),
    ("for (;;) break;", 1),
    ("for (i = 0; 0; i++) ;", 0),
    ("while (i < n) i++;", 0),
])
def test_loop_records(tmp_path, body, loops):
    (p,) = ir_of(tmp_path, "void f(int n) { int i; i = 0;\n%s }\n" % body)
    assert len(p["loops"]) == loops
    for loop in p["loops"]:
        assert loop["type"] == 1 and p["leaves"][loop["file"]]["text"] == "t.c"
        assert p["leaves"][loop["line"]]["value"] == 2


def loop_shape(dump):
    """0: test at the top, 1: a jump to the test at the bottom, 2: the test before and after."""
    body = [l for l in triples_text(dump).split("\n") if l.startswith("T[")]
    ops = [re.search(r"\t?(\w+) ", l.split("] ", 1)[1]).group(1) for l in body]
    # after the entry's labeldef, goto and the second block's labeldef
    ops = [o for o in ops[3:] if o in ("goto", "labeldef", "cbranch")]
    if ops[:2] == ["goto", "labeldef"]:
        return 1
    if ops[0] == "cbranch":
        return 2
    return 0


@pytest.mark.parametrize("condition,args,shape", [
    ("~" + "+".join(["a"] * 15) + " < b", [], 2),   # 32 nodes
    ("+".join(["a"] * 16) + " < b", [], 1),         # 33 nodes
    ("a < b", ["-Lt,w"], 0),
    ("+".join(["a"] * 16) + " < b", ["-Lt,w"], 0),
])
def test_while_loop_shapes(tmp_path, condition, args, shape):
    out = dump_of(tmp_path, "void f(int a, int b) { while (%s) b--; }\n" % condition, *args)
    assert loop_shape(out) == shape
    assert out.count(" minus ") == 1


def test_described_parameters_read_back(tmp_path):
    (p,) = ir_of(tmp_path, "int f(int a, int b) { return a + b; }\n", "-fparam_ir")
    uses = [i for i, t in enumerate(p["triples"]) if t["op"] == "implicit_use"]
    (entry,) = [i for i, t in enumerate(p["triples"]) if t["op"] == "implicit_def"]
    assert len(uses) == 2 and uses == [entry - 2, entry - 1]


@pytest.mark.parametrize("args,shared", [([], False), (["-y", "-asmx", "-y", "as"], True)])
def test_sibling_blocks_share_frame_only_with_quarn(tmp_path, args, shared):
    out = dump_of(tmp_path, "void f(void) { { int a; a = 1; } { int b; b = 2; } }\n", *args)
    places = re.findall(r"^L\[\d+\] [ab] int VAR (\S+)", out, re.M)
    assert (len(set(places)) == 1) == shared


def test_structure_call(tmp_path):
    out = dump_of(tmp_path, "struct s { int a[4]; } v; struct s mk(void);\nvoid f(void) { v = mk(); mk(); }\n")
    assert re.search(r"PTR strty size 16 align 4 fcall  L\[\d+\]=mk \[is_stcall\]\n"
                     r"T\[\d+\] strty size 16 align 4 ifetch ", out)
    assert re.search(r"\tscall  L\[\d+\]=mk \[is_stcall\]\n", out)


OPTIMISED_SHAPES_PRELUDE = """
struct s { int a; char c:3; unsigned u:5; int b[3]; } g, h;
struct s mk(int);
void take(struct s, int);
char *strcpy(char *, const char *);
char buf[20];
"""

# Trees as the optimiser leaves them (structure operations on addresses, members as address
# arithmetic, bit-fields as FLD, built-in copies, literals by address) and the IR they map to.
@pytest.mark.parametrize("body,expected", [
    # a structure result: the result variable holds the source's address
    ("struct s f(void) { return g; }",
     [r"\tassign  L\[\d+\]=\[%ebp-4\] L\[\d+\]=g\+0 \n",
      r"strty size 20 align 4 ifetch  L\[\d+\]=\[%ebp-4\]\nT\[\d+\] strty size 20 align 4 fval "]),
    ("struct s f(struct s *p) { return *p; }", [r"\tassign  L\[\d+\]=\[%ebp-4\] L\[\d+\]=\[%ebp\+8\]\n"]),
    ("struct s f(void) { return mk(1); }",
     [r"T\[(\d+)\] PTR strty size 20 align 4 fcall  L\[\d+\]=mk \[is_stcall\].*\n(.*\n)*"
      r"T\[\d+\] \tassign  L\[\d+\]=\[%ebp-4\] T\[\1\]\n"]),
    # structure assignments: variables by name, other destinations through their address
    ("void f(void) { struct s l; l = g; }", [r"\tassign  L\[\d+\]=\[%ebp-20\] L\[\d+\]=g\+0 \n"]),
    ("void f(struct s *p) { struct s l; *p = l; }", [r"\tistore  L\[\d+\]=\[%ebp\+8\] L\[\d+\]=\[%ebp-20\]\n"]),
    ("void f(struct s *p) { g = *p; }",
     [r"T\[(\d+)\] strty size 20 align 4 ifetch  L\[\d+\]=\[%ebp\+8\]\n"
      r"T\[\d+\] \tassign  L\[\d+\]=g\+0  T\[\1\]\n"]),
    ("void f(void) { g = h = mk(2); }",
     [r"\tassign  L\[\d+\]=h\+0  T\[\d+\]\n", r"strty size 20 align 4 ifetch  L\[\d+\]=h\+0 \n"]),
    ("void f(volatile struct s *v) { *v = g; }", [r"\tistore  L\[\d+\]=\[%ebp\+8\] L\[\d+\]=g\+0  is_volatile\n"]),
    # a volatile right operand makes the store volatile, converted or not
    ("volatile char vc; volatile int vi; int x; void f(void) { x = vc; x = vi; }",
     [r"T\[(\d+)\] int conv  L\[\d+\]=vc\+0 \nT\[\d+\] \tassign  L\[\d+\]=x\+0  T\[\1\] is_volatile\n",
      r"\tassign  L\[\d+\]=x\+0  L\[\d+\]=vi\+0  is_volatile\n"]),
    # structure arguments: the variable itself, or the structure fetched through the address
    ("void f(struct s *p) { take(g, 1); take(*p, 2); take(mk(0), 3); }",
     [r"strty size 20 align 4 param  L\[\d+\]=g\+0  T",
      r"T\[(\d+)\] strty size 20 align 4 ifetch  L\[\d+\]=\[%ebp\+8\]\n(.*\n)*.*strty size 20 align 4 param  T\[\1\] ",
      r"T\[(\d+)\] strty size 20 align 4 ifetch  T\[\d+\]\n(.*\n)*.*strty size 20 align 4 param  T\[\1\] "]),
    # a member of a called function's structure: address arithmetic on the call's value
    ("int f(void) { return mk(1).b[1]; }",
     [r"T\[(\d+)\] PTR strty size 20 align 4 fcall .*\n(.*\n)*T\[\d+\] PTR int plus  T\[\1\] L\[\d+\]=12\n"]),
    # bit-fields: the offset inside the unit that holds them
    ("void f(struct s *p) { p->c = 3; g.u += 2; }",
     [r"\tibfins <0:3>  T\[\d+\] L\[\d+\]='\\003'\n", r"\tbfins <3:5>  L\[\d+\]=g\+4  T\[\d+\]\n"]),
    # a signed field is read signed; a plain one is unsigned and converted to its type
    ("struct t { signed int s:5; int p:5; } v; int f(void) { return v.s + v.p; }",
     [r"T\[\d+\] int bfext <0:5>  L\[\d+\]=v\+0 \n",
      r"T\[(\d+)\] unsigned bfext <5:5>  L\[\d+\]=v\+0 \nT\[\d+\] int conv  T\[\1\]\n"]),
    # the built-in copy of a literal: its bytes stored as one structure
    ("void f(void) { __builtin_strcpy(buf, \"hello\"); }",
     [r"T\[(\d+)\] strty size 6 align 1 ifetch  L\[\d+\]=\.L\d+\+0 \nT\[\d+\] \tistore  L\[\d+\]=buf\+0  T\[\1\]\n"]),
    # a literal whose address is taken keeps the address's type
    ("char (*f(void))[4] { return &\"abc\"; }", [r"PTR ARY char fval "]),
])
def test_optimised_shapes(tmp_path, body, expected):
    out = dump_of(tmp_path, OPTIMISED_SHAPES_PRELUDE + body + "\n")
    for pattern in expected:
        assert re.search(pattern, out), (pattern, out)


def test_benchmark_input_reads_back(tmp_path):
    bench = BUILD / "bench" / "cpass_front" / "cpass_front"
    assert bench.exists(), "bench/cpass_front is not built"
    subprocess.run([str(bench), "--write", str(tmp_path / "gen.c"), "40"], check=True)
    r = subprocess.run([str(CPASS), "-Xa", "-r", "gen.ir", "gen.c"], cwd=tmp_path, capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert len(irread.read(tmp_path / "gen.ir")) == 40


@pytest.mark.parametrize("source", parser_corpus.CORPUS)
def test_differential_corpus_reads_back(tmp_path, source):
    if not parser_corpus.gcc_accepts(tmp_path, source):
        pytest.skip("gcc rejects it")
    r = cpass(tmp_path, source, "-Xc", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    irread.read(tmp_path / "t.ir")


@pytest.mark.parametrize("decl,value", [
    ("float", "0x3FC00000"),
    ("double", "0x0,0x3FF80000"),
    ("long double", "0x0,0xC0000000,0x3FFF,ox0"),
])
def test_floating_constants(tmp_path, decl, value):
    out = dump_of(tmp_path, "void f(void) { %s x; x = 1.5; }\n" % decl)
    assert re.search(r"CONST %s\n" % re.escape(value), out), out


@pytest.mark.parametrize("args,names", [
    (["-xintrinsic", "-O2"], ["r_abs", "d_abs"]),
    (["-xintrinsic"], ["fabs", "fabs"]),
    ([], ["fabs", "fabs"]),
])
def test_intrinsic_fabs(tmp_path, args, names):
    src = "double fabs(double); float g(float y) { return fabs(y); }\ndouble f(double x) { return fabs(x); }\n"
    procs = ir_of(tmp_path, src, *args)
    for p, name in zip(procs, names):
        (leaf,) = [l for l in p["leaves"] if l.get("text") == name]
        assert leaf["flags"][0] & 0xF == (1 if name != "fabs" else 0)


def test_function_pragmas_reach_the_calls(tmp_path):
    source = """void die(const char *);
void *grab(int);
int pure(int);
void cold(void);
int both(int);
int plain(int);
#pragma does_not_return(die)
#pragma returns_new_memory(grab)
#pragma does_not_read_global_data(pure)
#pragma does_not_write_global_data(pure)
#pragma rarely_called(cold)
#pragma inline(both)
#pragma no_inline(plain)
int f(int a) { void *p = grab(a); cold(); if (!p) die("x"); both(a); plain(a); return pure(a); }
"""
    (p,) = ir_of(tmp_path, source)
    calls = [(t["op"], t["attrs"][0], t["attrs"][2]) for t in p["triples"] if t["op"] in ("fcall", "scall")]
    # byte 20: 1 inline, 2 don't-inline; byte 22: 4 rarely executed, 8 never returns, 16 new
    # memory, 32 no global reads, 64 no global writes
    assert calls == [("fcall", 0, 16), ("scall", 0, 4), ("scall", 0, 8), ("scall", 1, 0), ("scall", 2, 0),
                     ("fcall", 0, 32 | 64)]


def statement_lines(p):
    return [p["leaves"][t["right"][1]]["value"] for t in p["triples"] if t["op"] == "stmt"]


def test_for_loop_statement_marks(tmp_path):
    # the iteration is marked with the loop's first line; the statement after the loop on the
    # body's line gets its mark again
    (p,) = ir_of(tmp_path, "int f(int n)\n{\n    int i, s = 0;\n    for (i = 0;\n         i < n;\n"
                           "         i++)\n        s += i; s -= 1;\n    return s;\n}\n")
    assert statement_lines(p) == [3, 4, 5, 7, 4, 7, 8, 9]


# A function name's leaf carries its symbol's call attributes; a call that may return twice
# ("regs?") takes the procedure's optimisation away.
@pytest.mark.parametrize("source,leaf,opt_level", [
    ("int g(int);\n#pragma unknown_control_flow(g)\nint f(int x) { return g(x); }\n",
     '"" PTR FTN int  CONST g [unk_ctrl_flow]\n', 2),
    ("int g(int);\n#pragma no_side_effect(g)\nint f(int x) { return g(x); }\n",
     '"" PTR FTN int  CONST g [no_side_eff]\n', 2),
    ("int g(int);\n#pragma unknown_control_flow(g)\n#pragma no_side_effect(g)\nint f(int x) { return g(x); }\n",
     '"" PTR FTN int  CONST g [unk_ctrl_flow] [no_side_eff]\n', 2),
    ("typedef int jmp_buf[6];\nint setjmp(jmp_buf);\njmp_buf b;\nint f(void) { return setjmp(b); }\n",
     '"" PTR FTN int  CONST setjmp [regs?]\n', 0),
    ("#include <setjmp.h>\njmp_buf b;\nint f(void) { if (setjmp(b)) return 1; return 0; }\n",
     '"" PTR FTN int  CONST _setjmp [regs?]\n', 0),
    ("int g(int);\nint f(int x) { return g(x); }\n", '"" PTR FTN int  CONST g\n', 2),
])
def test_function_name_leaf_attributes(tmp_path, source, leaf, opt_level):
    out = dump_of(tmp_path, source, "-O2")
    assert leaf in out, out
    assert re.search(r"^opt_level %d " % opt_level, out, re.M), out
