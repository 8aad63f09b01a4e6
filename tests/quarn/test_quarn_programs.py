"""Programs compiled by cpass through quarn's assembly text: the text of a routine, the order of
routines and data, the corpus run against its gcc -m32 -O0 build in both assembler modes and as
objects quarn writes itself, links that mix cpass and gcc objects over every call shape, and both
side-door modes."""
import re
import shutil
from pathlib import Path

import pytest

from conftest import STAGE
from objnorm import normalised
from programs import (checked, cpass_object, gcc_object, gcc_outcome, link, outcome, readable, run,
                      symbols)
from quarn_util import RECORDING, assembler, i386rt_archive, quarn

CORPUS = Path(__file__).parent / "corpus"
PROGRAMS = sorted(p.stem for p in CORPUS.glob("*.c"))



def text_of(tmp_path, source, *yargs, args=("-Xa",)):
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", "-S", "t.s", *yargs, args=args)
    assert (r.returncode, r.stdout, r.stderr) == (0, "", ""), r.stderr
    return (tmp_path / "t.s").read_text()


def in_order(text, parts):
    at = 0
    for p in parts:
        found = text.find(p, at)
        assert found >= 0, f"{p!r} missing after offset {at} in:\n{text}"
        at = found + len(p)


def test_empty_routine(tmp_path):
    text = text_of(tmp_path, "void f(void) {}\n")
    in_order(text, ["\n\t.section\t.text,\"ax\"\n", "\t.align\t4\n", "\n\t.globl\tf\n", "\t.type\tf,@function\n",
                    "\t.align\t16\n", "f:\n", "\tpushl\t%ebp\n", "\tmovl\t%esp,%ebp\n", "\tmovl\t%ebp,%esp\n",
                    "\tpopl\t%ebp\n", "\tret\n", "\t.size\tf,.-f\n"])
    assert "\tsubl\t" not in text


def test_source_lines_with_S(tmp_path):
    text = text_of(tmp_path, "int f(int a)\n{\n    return a + 1;\n}\n")
    in_order(text, ["f:\n", "\n/ File t.c:\n", "/ Line 3\n", "8(%ebp)", "\tret\n"])


def test_routines_before_data(tmp_path):
    text = text_of(tmp_path, "int x = 5;\nstatic int f(void) { return x; }\nint g(void) { return f(); }\n")
    in_order(text, ["\t.section\t.text", "\nf:\n", "\t.size\tf,.-f\n", "\ng:\n", "\t.section\t.data", "x:\n"])
    assert "\t.globl\tf\n" not in text  # a static routine stays local
    checked("as", "--32", "-o", "t.o", "t.s", cwd=tmp_path)


def test_dense_switch_prints_its_table_after_the_routine(tmp_path):
    text = text_of(tmp_path, "int f(int x) { switch (x) { case 0: return 4; case 1: return 5; case 2: return 6;"
                             " case 3: return 7; } return 0; }\n")
    size = text.index("\t.size\tf,.-f\n")
    table = re.search(r"((?:\t\.4byte \t\.L\w+\n){4})(\.L\w+):\n", text[size:])
    assert table, text
    assert re.search(r"\tjmp\t\*", text[:size]) and text.count(f"{table.group(2)}:\n") == 1


def test_embedding_only_with_S(tmp_path):
    assembler(tmp_path)
    r = quarn(tmp_path, "int f(int a) {\n  return a + 1;\n}\n", "-asmx", "./as32", "-a", "-k", "-td", ".",
              "-o", "t.o")
    assert r.returncode == 0, r.stderr
    kept = list(tmp_path.glob("quarn*"))
    assert len(kept) == 1
    text = kept[0].read_text()
    assert "/ File t.c:" in text and "/ Line" not in text


PRAGMAS = """int printf(const char *, ...);
#pragma init (first, second)
#pragma fini (last)
#pragma weak w = f
static void first(void) { printf("first\\n"); }
static void second(void) { printf("second\\n"); }
static void last(void) { printf("last\\n"); }
int f(int x) { return x * 3; }
int main(void) { printf("main %d\\n", f(2)); return 4; }
"""


def test_pragmas_init_fini_weak(tmp_path):
    obj = cpass_object(tmp_path, PRAGMAS)
    assert outcome(link(tmp_path, [obj])) == ("first\nsecond\nmain 6\nlast\n", 4)
    table = symbols(tmp_path, obj)
    assert table["w"][0] == "WEAK" and table["w"][2] == table["f"][2]
    # a caller built by gcc reaches the weak name
    caller = gcc_object(tmp_path, "int printf(const char *, ...);\nint w(int);\n"
                                  "int main(void) { printf(\"%d\\n\", w(5)); return 0; }\n", "caller")
    callee = cpass_object(tmp_path, "#pragma weak w = f\nint f(int x) { return x * 3; }\n", name="callee")
    assert outcome(link(tmp_path, [caller, callee], name="mixed")) == ("15\n", 0)


def test_ident_with_Qy(tmp_path):
    text = text_of(tmp_path, "int f(void) { return 1; }\n", args=("-Xa", "-Qy"))
    assert "\t.ident\t\"cpass: Forgebay Compilers 5.0 98/12/15 C 5.0\"\n" in text


def assembler_messages(stderr):
    """GNU as's messages other than its warnings on the bare x87 forms."""
    return [l for l in stderr.splitlines()
            if l and not re.search(r"Assembler messages:|Warning: translating to `f\w+p'", l)]


@pytest.mark.parametrize("pic", [(), ("-pic",)], ids=["plain", "pic"])
@pytest.mark.parametrize("mode", ["text", "asmx"])
@pytest.mark.parametrize("name", PROGRAMS)
def test_corpus_runs_as_gcc_builds_it(tmp_path, name, mode, pic):
    source = (CORPUS / f"{name}.c").read_text()
    if mode == "text":
        assembler(tmp_path)
        r = quarn(tmp_path, source, "-asmx", "./as32", *pic, "-S", "t.s")
        assert (r.returncode, r.stdout, r.stderr) == (0, "", ""), r.stderr[-3000:]
        r = run("as", "--32", "-o", "t.o", "t.s", cwd=tmp_path)
        assert r.returncode == 0 and assembler_messages(r.stderr) == [], r.stderr
        obj = tmp_path / "t.o"
    else:
        obj = cpass_object(tmp_path, source, mode=mode, yargs=pic)
    readable(tmp_path, obj)
    got = outcome(link(tmp_path, [obj]))
    assert got[0] == (CORPUS / f"{name}.out").read_text()
    assert got == gcc_outcome(tmp_path, {f"{name}.c": source})


@pytest.mark.parametrize("name", PROGRAMS)
def test_corpus_objects_written_directly(tmp_path, name):
    """One run writes the text and the object: the object runs as the gcc build, and its code is
    the code GNU as makes of the text; asmx's object of the same unit runs and reads the same."""
    source = (CORPUS / f"{name}.c").read_text()
    assembler(tmp_path, RECORDING, "rec")
    r = quarn(tmp_path, source, "-asmx", "./rec", "-S", "t.s", "-o", "direct.o")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", ""), r.stderr[-3000:]
    assert not (tmp_path / "as.args").exists()
    direct = tmp_path / "direct.o"
    readable(tmp_path, direct)
    expected = gcc_outcome(tmp_path, {f"{name}.c": source})
    assert outcome(link(tmp_path, [direct], name="direct")) == expected
    checked("as", "--32", "-o", "gnu.o", "t.s", cwd=tmp_path)
    assert normalised(direct) == normalised(tmp_path / "gnu.o")

    r = quarn(tmp_path, source, "-asmx", str(STAGE / "bin" / "asmx"), "-a", "-o", "asmx.o")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", ""), r.stderr[-3000:]
    assert outcome(link(tmp_path, [tmp_path / "asmx.o"], name="asmx")) == expected
    assert normalised(tmp_path / "asmx.o") == normalised(direct)


# The routine options in the direct object, against GNU as's object of the same text.
OPTIONS = {"p": ("-p",), "b": ("-b",), "F": ("-F",), "xanew": ("-xanew", "t.o"), "pic": ("-pic",),
           "pic-p": ("-pic", "-p"), "F-pic": ("-F", "-pic")}
# The base-relative jump tables are resolved differences that the normaliser reads as code.
UNREADABLE = {"control": {"pic", "pic-p", "F-pic"}}


@pytest.mark.parametrize("option", OPTIONS)
def test_options_in_the_direct_object_encode_as_the_text(tmp_path, option):
    for name in PROGRAMS:
        if option in UNREADABLE.get(name, ()):
            continue
        d = tmp_path / name
        d.mkdir()
        assembler(d, RECORDING, "rec")
        r = quarn(d, (CORPUS / f"{name}.c").read_text(), *OPTIONS[option], "-asmx", "./rec", "-S", "t.s", "-o",
                  "direct.o")
        assert (r.returncode, r.stderr) == (0, ""), r.stderr[-3000:]
        assert not (d / "as.args").exists()
        checked("as", "--32", "-mrelax-relocations=no", "-o", "gnu.o", "t.s", cwd=d)
        assert normalised(d / "direct.o") == normalised(d / "gnu.o"), name


def test_bare_x87_forms_assemble_as_chosen(tmp_path):
    """GNU as warns on the bare forms and encodes them as the object walk does."""
    (tmp_path / "x.s").write_text("\tfsub\n\tfsubrp\t%st,%st(2)\n")
    r = run("as", "--32", "-o", "x.o", "x.s", cwd=tmp_path)
    assert r.returncode == 0 and "translating to `fsubp'" in r.stderr
    dump = checked("objdump", "-d", "x.o", cwd=tmp_path).stdout
    assert re.search(r"\bde e1\b", dump) and re.search(r"\bde ea\b", dump), dump


# Every call shape of the corpus, with callee and caller in separate units.
CALLEE = r"""
#include <stdarg.h>
struct s1 { char a; };
struct s3 { char a, b, c; };
struct s8 { int a, b; };
struct s12 { int a, b, c; };
struct s20 { int a[5]; };
float ff(float x, float y) { return x * y + 0.5f; }
double fd(double x, int i) { return x / 4 + i; }
long double fx(long double x, double y) { return x * 3 - y; }
int fch(char c, short h, unsigned char uc, unsigned short uh) { return c * 1000 + h + uc + uh; }
int fst(struct s8 s, struct s3 t, struct s20 u) { return s.a - s.b + t.c + u.a[4]; }
struct s1 r1(int x) { struct s1 s; s.a = (char)x; return s; }
struct s3 r3(int x) { struct s3 s; s.a = (char)x; s.b = (char)(x + 1); s.c = (char)(x + 2); return s; }
struct s8 r8(int x) { struct s8 s; s.a = x; s.b = -x; return s; }
struct s12 r12(int x) { struct s12 s; s.a = x; s.b = x * 2; s.c = x * 3; return s; }
struct s20 r20(int x) { struct s20 s; int i; for (i = 0; i < 5; i++) s.a[i] = x + i; return s; }
int apply(int (*fp)(int), int x) { return fp(fp(x)); }
int callee_twice(int x) { return 2 * x + 1; }
long long fll(long long a, unsigned long long b) { return a * 3 + (long long)(b >> 2); }
int sum(int n, ...)
{
    va_list ap;
    int t = 0;
    va_start(ap, n);
    while (n-- > 0)
        t += va_arg(ap, int);
    va_end(ap);
    return t;
}
double vmix(int n, ...)
{
    va_list ap;
    double t = 0;
    va_start(ap, n);
    t += va_arg(ap, double);
    t += va_arg(ap, int);
    t += va_arg(ap, double);
    va_end(ap);
    return t + n;
}
"""

CALLER = r"""
int printf(const char *, ...);
struct s1 { char a; };
struct s3 { char a, b, c; };
struct s8 { int a, b; };
struct s12 { int a, b, c; };
struct s20 { int a[5]; };
float ff(float, float);
double fd(double, int);
long double fx(long double, double);
int fch(char, short, unsigned char, unsigned short);
int fst(struct s8, struct s3, struct s20);
struct s1 r1(int);
struct s3 r3(int);
struct s8 r8(int);
struct s12 r12(int);
struct s20 r20(int);
int apply(int (*)(int), int);
int callee_twice(int);
long long fll(long long, unsigned long long);
int sum(int, ...);
double vmix(int, ...);
static int caller_inc(int x) { return x + 7; }
int main(void)
{
    struct s8 v = {9, 4};
    struct s3 t = {1, 2, 3};
    struct s20 u = {{1, 2, 3, 4, 5}};
    struct s3 a3 = r3(10);
    struct s12 a12 = r12(3);
    struct s20 a20 = r20(7);
    int (*fp)(int) = callee_twice;
    printf("%g %g %Lg\n", ff(1.5f, 3.0f), fd(10.0, 3), fx(2.5L, 0.25));
    printf("%d %d\n", fch(-3, -300, 200, 60000), fst(v, t, u));
    printf("%d %d %d %d %d %d %d %d\n", r1(65).a, a3.a, a3.c, r8(4).b, a12.b, a12.c, a20.a[0], a20.a[4]);
    printf("%d %d %d\n", apply(caller_inc, 1), apply(fp, 3), fp(4));
    printf("%lld\n", fll(-5000000000LL, 0xf000000000000000ULL));
    printf("%d %d %g\n", sum(3, 1, 2, 3), sum(0), vmix(2, 0.5, 3, 1.25));
    return 0;
}
"""


@pytest.mark.parametrize("cpass_side", ["callee", "caller"])
def test_mixed_links_agree(tmp_path, cpass_side):
    sources = {"callee.c": CALLEE, "caller.c": CALLER}
    expected = gcc_outcome(tmp_path, sources)
    objects = [cpass_object(tmp_path, text, name=Path(n).stem) if Path(n).stem == cpass_side
               else gcc_object(tmp_path, text, Path(n).stem) for n, text in sources.items()]
    assert outcome(link(tmp_path, objects)) == expected


# Narrow results as other compilers' callees leave them: gcc's may zero-extend a signed value
# (movzbl of a signed char), clang's at -O2 leave the upper bits of %eax as they were.
NARROW_CALLEE = r"""
signed char m1 = -1; short m2 = -1; char c1 = -3;
signed char rsc(void) { return m1; }
short rs(void) { return m2; }
char rc(void) { return c1; }
unsigned char tuc(int x) { return x; }
unsigned short tus(int x) { return x; }
signed char tsc(int x) { return x; }
short ts(int x) { return x; }
"""

NARROW_CALLER = r"""
int printf(const char *, ...);
signed char rsc(void); short rs(void); char rc(void);
unsigned char tuc(int); unsigned short tus(int); signed char tsc(int); short ts(int);
int main(void)
{
    int a = rsc(), b = rs();
    long long c = rsc();
    unsigned d = rs(), u = tuc(0x12345);
    unsigned long long v = tus(0x7654321);
    rsc();
    printf("%d %d %d %lld %u %d %u %llu\n", rsc(), rs(), rc(), c, d, a + b, u, v);
    printf("%d %d %d %d %d\n", tuc(0x1ff), tus(0x1ffff), tsc(0x1ff), ts(0x1ffff), tsc(0x2f0) + ts(0x3fff0));
    printf("%d %d %d\n", tuc(0x100) == 0, tsc(0x180) < 0, rs() == -1);
    return 0;
}
"""


@pytest.mark.parametrize("level", ["-O0", "-O2"])
@pytest.mark.parametrize("mode", ["text", "direct", "asmx"])
@pytest.mark.parametrize("callee", ["gcc", "clang"])
def test_narrow_results_of_other_compilers_extended_by_the_caller(tmp_path, callee, mode, level):
    expected = gcc_outcome(tmp_path, {"callee.c": NARROW_CALLEE, "caller.c": NARROW_CALLER})
    (tmp_path / "callee.c").write_text(NARROW_CALLEE)
    compiler = ["gcc", "-m32", "-O0"] if callee == "gcc" else ["clang", "-m32", "-O2"]
    if not shutil.which(compiler[0]):
        pytest.skip(f"no {compiler[0]}")
    checked(*compiler, "-w", "-c", "-o", "callee.o", "callee.c", cwd=tmp_path)
    obj = cpass_object(tmp_path, NARROW_CALLER, name="caller", mode=mode, args=("-Xa", level))
    assert outcome(link(tmp_path, [obj, tmp_path / "callee.o"])) == expected


SIDE_DOOR = r"""
int printf(const char *, ...);
static const char *names[] = {"zero", "one", "two"};
int counter;
static double scale = 2.5;
struct pair { short a; long long b; } pairs[2] = {{1, 2}, {3, 4}};
static int bump(void) { return ++counter; }
int main(void)
{
    bump();
    printf("%s %d %g %lld\n", names[bump()], counter, scale * pairs[1].a, pairs[0].b + pairs[1].b);
    return counter;
}
"""


def test_side_door_modes_agree(tmp_path):
    assembler(tmp_path)
    queued = quarn(tmp_path, SIDE_DOOR, "-asmx", "./as32", "-S", "q.s")
    through_text = quarn(tmp_path, SIDE_DOOR, "-asmx", "./as32", "-S", "s.s", args=("-Xa", "-o", "side.s"))
    for r in (queued, through_text):
        assert (r.returncode, r.stderr) == (0, ""), r.stderr
    runs, tables = [], []
    for name in ("q", "s"):
        checked("as", "--32", "-o", f"{name}.o", f"{name}.s", cwd=tmp_path)
        runs.append(outcome(link(tmp_path, [tmp_path / f"{name}.o"], name=name)))
        tables.append(symbols(tmp_path, tmp_path / f"{name}.o"))
    assert runs[0] == runs[1] == ("two 2 7.5 6\n", 2)
    assert tables[0] == tables[1]


def test_fragments_give_each_routine_its_section(tmp_path):
    text_of(tmp_path, "int f(void) { return 1; }\nint g(void) { return f() + 1; }\n", "-F")
    checked("as", "--32", "-o", "t.o", "t.s", cwd=tmp_path)
    table = symbols(tmp_path, tmp_path / "t.o")
    sections = checked("readelf", "-SW", "t.o", cwd=tmp_path).stdout
    assert ".text%f" in sections and ".text%g" in sections
    assert table["f"][2] != table["g"][2]


def test_frame_trashing_fills_only_the_frame(tmp_path):
    """-x: every prologue fills its frame with the pattern; the program still runs."""
    source = (CORPUS / "calls.c").read_text()
    obj = cpass_object(tmp_path, source, mode="asmx", args=("-Xa", "-y", "-x", "-y", "-k", "-y", "-td", "-y", "."))
    text = next(tmp_path.glob("quarn*")).read_text()
    assert "\tcall\t__trash\n" in text and "\tmovl\t$0xdeadbeef,(%ebp,%eax)\n" in text
    got = outcome(link(tmp_path, [obj]))
    assert got[0] == (CORPUS / "calls.out").read_text()
