"""The grist that quarn makes of small C units, as its -dtr dump shows it."""
import re

import pytest

from quarn_util import assembler, quarn


# The trace of a routine's first expansion and register allocation, through the icode dump
# that ends it.
EXPANSION = re.compile(r"\n\*{5}.*?After register allocation:\n\n\n\w+:\n(?:(?:\t[^\n]*)?\n)*", re.S)


def run(tmp_path, source, *yargs, **kw):
    """The -dtr trace without the translation into icode; KW go to quarn."""
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", "-dtr", *yargs, **kw)
    assert r.returncode == 0, r.stderr
    return EXPANSION.sub("\n\n", r.stderr)


def grist(tmp_path, source, *yargs, markers=False, **kw):
    """The instructions of each routine, one normalised line each, File and Line only with
    MARKERS."""
    routines, current = {}, None
    for line in run(tmp_path, source, *yargs, **kw).split("\n"):
        m = re.fullmatch(r"(\w+):", line)
        if m:
            current = routines.setdefault(m.group(1), [])
            continue
        m = re.fullmatch(r"\t\[\d+\]\t(.*)", line)
        if m and current is not None:
            text = " ".join(m.group(1).split())
            if markers or not text.startswith(("File ", "Line ")):
                current.append(text)
        elif line.startswith("."):
            current = None
    return routines


def contains(lines, expected):
    n = len(expected)
    return any(lines[i:i + n] == expected for i in range(len(lines) - n + 1))


def check(tmp_path, source, expected, routine="f"):
    lines = grist(tmp_path, source)[routine]
    assert contains(lines, expected), "\n".join(lines)


def test_dump_format(tmp_path):
    text = run(tmp_path, "int g;\nvoid f(int x)\n{\n    g = x;\n}\n")
    assert text.startswith(
        "\n\nf:\n"
        "\n\tBlk 0:\n\t[0]\tf:\n"
        "\n\tBlk 1:\n\t[0]\t.L3:\n\t[1]\t\tFile\t \tt.c\n\t[2]\t\tLine\t \t4\n"
        "\t[3]\t\tLdic\tr0  <-\tebp\t8\n\t[4]\t\tEda\tr1  <-\tg\t0\n\t[5]\t\tStic\t \tr0\tr1\t0\n"
        ""
        "\n\tBlk 2:\n\t[0]\t.L2:\n\t[1]\t\tRet\t \n")


def test_statements_lines_and_files(tmp_path):
    text = run(tmp_path, "int g;\nvoid f(void)\n{\n    g = 1; g = 2;\n    g = 3;\n}\n")
    markers = re.findall(r"\t\t(File|Line)\t \t(\S+)", text)
    assert markers == [("File", "t.c"), ("Line", "4"), ("Line", "5")]


def test_no_grist_without_dtr(tmp_path):
    assembler(tmp_path)
    r = quarn(tmp_path, "int f(void) { return 1; }\n", "-asmx", "./as32")
    assert r.returncode == 0 and "Blk" not in r.stderr


# Multiplication by constants, division and remainder, shifts, comparisons as values.
ARITHMETIC = [
    ("int f(int x) { return x * 10; }", ["Ldic r0 <- ebp 8", "Shlic r1 <- r0 1", "Shlic r2 <- r0 3", "Addi r3 <- r1 r2"]),
    ("int f(int x) { return x * 7; }", ["Ldic r0 <- ebp 8", "Shlic r1 <- r0 3", "Subi r2 <- r1 r0", "Stic r2 ebp -4"]),
    ("int f(int x) { return x * -3; }", ["Ldic r0 <- ebp 8", "Negi r1 <- r0", "Shlic r2 <- r1 1", "Addi r3 <- r1 r2"]),
    ("int f(int x) { return x * 1 + 1 * x; }", ["Ldic r0 <- ebp 8", "Ldic r1 <- ebp 8", "Addi r2 <- r0 r1"]),
    ("int f(int x) { return x * 1431655765; }", ["Ldic r0 <- ebp 8", "Mulic r1 <- r0 1431655765"]),
    ("int f(int x) { return x * (-2147483647 - 1); }", ["Ldic r0 <- ebp 8", "Mulic r1 <- r0 -2147483648"]),
    ("unsigned f(unsigned x) { return x / 16; }", ["Ldic r0 <- ebp 8", "Srlic r1 <- r0 4", "Stic r1 ebp -4"]),
    ("unsigned f(unsigned x) { return x % 16; }", ["Ldic r0 <- ebp 8", "Andic r1 <- r0 15", "Stic r1 ebp -4"]),
    ("unsigned f(unsigned x) { return x / 12; }", ["Ldic r0 <- ebp 8", "Udivic r1 <- r0 12"]),
    ("int f(int x) { return x / 16; }", ["Ldic r0 <- ebp 8", "Divic r1 <- r0 16"]),
    ("int f(int x) { return x % 5; }", ["Ldic r0 <- ebp 8", "Remic r1 <- r0 5"]),
    ("int f(int x, int y) { return x >> 3 << y; }", ["Ldic r0 <- ebp 8", "Sraic r1 <- r0 3", "Ldic r2 <- ebp 12", "Shli r3 <- r1 r2"]),
    ("unsigned f(unsigned x) { return x >> 3; }", ["Ldic r0 <- ebp 8", "Srlic r1 <- r0 3"]),
    ("int f(int a, unsigned b) { return a < b; }", ["Ldic r0 <- ebp 8", "Ldic r1 <- ebp 12", "Urlti r2 <- r0 r1"]),
    ("int f(int a, unsigned b) { return a == b; }", ["Ldic r0 <- ebp 8", "Ldic r1 <- ebp 12", "Reqi r2 <- r0 r1"]),
    ("int f(int a, int b) { return (a & b) | (a ^ 12); }",
     ["Ldic r0 <- ebp 8", "Ldic r1 <- ebp 12", "Andi r2 <- r0 r1", "Ldic r3 <- ebp 8", "Xoric r4 <- r3 12", "Ori r5 <- r2 r4"]),
    ("int f(int a) { return ~a; }", ["Ldic r0 <- ebp 8", "Noti r1 <- r0"]),
    ("int f(int a) { return -a; }", ["Ldic r0 <- ebp 8", "Negi r1 <- r0"]),
    ("float f(float a) { return -a; }", ["Ldfc r0 <- ebp 8", "Negf r1 <- r0"]),
    ("long long f(long long a, long long b) { return a * b / a % b; }",
     ["Ldlc r0 <- ebp 8", "Ldlc r1 <- ebp 16", "Mull r2 <- r0 r1", "Ldlc r3 <- ebp 8", "Divl r4 <- r2 r3",
      "Ldlc r5 <- ebp 16", "Reml r6 <- r4 r5", "Stlc r6 ebp -8"]),
    ("unsigned long long f(unsigned long long a, int n) { return a >> n; }",
     ["Ldlc r0 <- ebp 8", "Ldic r1 <- ebp 16", "Srll r2 <- r0 r1"]),
    ("double f(double a, double b) { return a * b - a / b; }",
     ["Lddc r0 <- ebp 8", "Lddc r1 <- ebp 16", "Muld r2 <- r0 r1", "Lddc r3 <- ebp 8", "Lddc r4 <- ebp 16",
      "Divd r5 <- r3 r4", "Subd r6 <- r2 r5"]),
]


@pytest.mark.parametrize("source,expected", ARITHMETIC, ids=[s for s, _ in ARITHMETIC])
def test_arithmetic(tmp_path, source, expected):
    check(tmp_path, source, expected)


CONVERSIONS = [
    ("unsigned f(double d) { return d; }", ["Lddc r0 <- ebp 8", "Ucnvdi r1 <- r0"]),
    ("unsigned long long f(int i) { return i; }", ["Ldic r0 <- ebp 8", "Cnvil r1 <- r0"]),
    ("double f(unsigned u) { return u; }", ["Ldic r0 <- ebp 8", "Ucnvid r1 <- r0"]),
    ("int g; void f(long long l) { g = l + 1; }", ["Ldlc r0 <- ebp 8", "Eda r1 <- .L_cseg0 0", "Ldlc r2 <- r1 0",
                                                  "Addl r3 <- r0 r2", "Cnvli r4 <- r3"]),
    ("float f(double d) { return d; }", ["Lddc r0 <- ebp 8", "Cnvdf r1 <- r0"]),
    ("long double f(float x) { return x; }", ["Ldfc r0 <- ebp 8", "Cnvfx r1 <- r0"]),
    ("double f(char c) { return c; }", ["Ldbc r0 <- ebp 8", "Sextb r1 <- r0", "Cnvid r2 <- r1"]),
    ("double f(unsigned short h) { return h; }", ["Uldhc r0 <- ebp 8", "Zexth r1 <- r0", "Ucnvid r2 <- r1"]),
    ("char c; void f(double d) { c = d; }", ["Lddc r0 <- ebp 8", "Cnvdi r1 <- r0", "Eda r2 <- c 0", "Stbc r1 r2 0"]),
    ("void f(void) { char c = 127; c += 1; }", ["Ldbc r0 <- ebp -1", "Sextb r1 <- r0", "Addic r2 <- r1 1", "Stbc r2 ebp -1"]),
]


@pytest.mark.parametrize("source,expected", CONVERSIONS, ids=[s for s, _ in CONVERSIONS])
def test_conversions(tmp_path, source, expected):
    check(tmp_path, source, expected)


BRANCHES = [
    ("int g; void f(int x) { if (x < 10) g = 1; }", ["Ldic r0 <- ebp 8", "Cbrgeic r0 10 .L4", ".L5:"]),
    ("int g; void f(int x) { if (10 < x) g = 1; }", ["Ldic r0 <- ebp 8", "Cbrleic r0 10 .L4", ".L5:"]),
    ("int g; void f(unsigned x) { if (x < 10) g = 1; }", ["Ldic r0 <- ebp 8", "Cbrgeuic r0 10 .L4", ".L5:"]),
    ("int g; void f(int *p) { if (p) g = 1; }", ["Ldic r0 <- ebp 8", "Cbreqic r0 0 .L4", ".L5:"]),
    ("int g; void f(int a, int b) { if (a == b) g = 1; }", ["Ldic r0 <- ebp 8", "Ldic r1 <- ebp 12", "Cbrnei r0 r1 .L4"]),
    ("int g; void f(long long a, long long b) { if (a < b) g = 1; }",
     ["Ldlc r0 <- ebp 8", "Ldlc r1 <- ebp 16", "Cbrgel r0 r1 .L4"]),
    ("int g; void f(double a, double b) { if (a < b) g = 1; }",
     ["Lddc r0 <- ebp 8", "Lddc r1 <- ebp 16", "Cbrnltd r0 r1 .L4"]),
    ("int g; void f(double d) { if (d) g = 1; }",
     ["Lddc r0 <- ebp 8", "Eda r1 <- .L_cseg0 0", "Lddc r2 <- r1 0", "Cbreqd r0 r2 .L4"]),
    ("int g; void f(char c) { if (c) g = 1; }", ["Ldbc r0 <- ebp 8", "Sextb r1 <- r0", "Cbreqic r1 0 .L4"]),
]


@pytest.mark.parametrize("source,expected", BRANCHES, ids=[s for s, _ in BRANCHES])
def test_branches(tmp_path, source, expected):
    check(tmp_path, source, expected)


OPERANDS = [
    ("int f(void) { char c = 'a'; return c; }", ["Ei r0 <- 97", "Stbc r0 ebp -5"]),
    ("int f(void) { unsigned char c = 200; return c; }", ["Ei r0 <- 200", "Stbc r0 ebp -5"]),
    ("int f(void) { signed char c = 200; return c; }", ["Ei r0 <- -56", "Stbc r0 ebp -5"]),
    ("float g; void f(void) { g = 1.5; }", ["Eda r0 <- .L_cseg0 0", "Ldfc r1 <- r0 0", "Eda r2 <- g 0", "Stfc r1 r2 0"]),
    ("long long g; void f(void) { g = 0x123456789LL; }", ["Eda r0 <- .L_cseg0 0", "Ldlc r1 <- r0 0"]),
    ("struct s { short a, b, c; } x, y; void f(void) { x = y; }", ["Eda r0 <- y 0", "Eda r1 <- x 0", "Mov1 r1 r0 6"]),
    ("struct s { int a[3]; } x, y; void f(void) { x = y; }", ["Eda r0 <- y 0", "Eda r1 <- x 0", "Mov2 r1 r0 12"]),
    ("int *f(void) { static int s; return &s; }", ["Eda r0 <- .L4 0"]),
    ("int g[4]; int f(int i) { return g[i]; }",
     ["Ldic r0 <- ebp 8", "Shlic r1 <- r0 2", "Eda r2 <- g 0", "Addi r3 <- r1 r2", "Ldic r4 <- r3 0"]),
    ("int f(int *p) { return *p + p[2]; }", ["Ldic r0 <- ebp 8", "Ldic r1 <- r0 0", "Ldic r2 <- ebp 8", "Addic r3 <- r2 8",
                                             "Ldic r4 <- r3 0"]),
    ("void f(int *p, int v) { *p = v; }", ["Ldic r0 <- ebp 12", "Ldic r1 <- ebp 8", "Stic r0 r1 0"]),
    ("struct b { unsigned a:3, :26, c:3; } v; int f(void) { return v.c; }", ["Eda r0 <- v 0", "Ldic r1 <- r0 0", "Srlic r2 <- r1 29"]),
    ("struct b { unsigned a:4, c:3; } v; int f(void) { return v.c; }",
     ["Eda r0 <- v 0", "Ldic r1 <- r0 0", "Srlic r2 <- r1 4", "Andic r3 <- r2 7"]),
    ("struct b { unsigned a:8, c:8; } v; void f(void) { v.c = 5; }", ["Eda r0 <- v 0", "Ei r1 <- 5", "Stbc r1 r0 1"]),
    ("struct b { unsigned a:4, c:8; } v; void f(void) { v.c = 5; }",
     ["Eda r0 <- v 0", "Ei r1 <- 5", "Zextb r2 <- r1", "Shlic r3 <- r2 4", "Ldic r4 <- r0 0", "Andic r5 <- r4 -4081",
      "Ori r6 <- r5 r3", "Stic r6 r0 0"]),
    ("struct b { unsigned a:16, c:16; } v; void f(void) { v.c = 5; }", ["Eda r0 <- v 0", "Ei r1 <- 5", "Sthc r1 r0 2"]),
]


@pytest.mark.parametrize("source,expected", OPERANDS, ids=[s for s, _ in OPERANDS])
def test_operands(tmp_path, source, expected):
    check(tmp_path, source, expected)


CALLS = [
    ("int k(int, int); void f(int a, int b) { k(a, b); }",
     ["Ldic r0 <- ebp 8", "Ldic r1 <- ebp 12", "Passi r0", "Passi r1", "Call k 0"]),
    ("int g(int); int h(int); int f(int x) { return g(h(x)); }",
     ["Ldic r0 <- ebp 8", "Passi r0", "Calli r1 <- h", "Passi r1", "Calli r2 <- g"]),
    ("double d(double); void f(void) { d(1.5); }", ["Eda r0 <- .L_cseg0 0", "Lddc r1 <- r0 0", "Passd r1", "Call d 1"]),
    ("double d(double); double f(double x) { return d(x); }", ["Lddc r0 <- ebp 8", "Passd r0", "Calld r1 <- d"]),
    ("struct s { int a, b, c; }; struct s mk(void); int f(void) { return mk().b; }",
     ["Addic r0 <- ebp -16", "Call2 r0 mk 12", "Addic r1 <- r0 4", "Ldic r2 <- r1 0"]),
    ("struct s { char a, b, c; }; void take(struct s); struct s v; void f(void) { take(v); }",
     ["Eda r0 <- v 0", "Pass0 r0 3", "Call take 0"]),
    ("char c(char); int f(void) { return c('x'); }", ["Ei r0 <- 120", "Passi r0", "Calli r1 <- c"]),
    ("int (*fp)(int); int f(void) { return fp(3); }", ["Eda r0 <- fp 0", "Ldic r1 <- r0 0", "Ei r2 <- 3", "Passi r2",
                                                     "Icalli r3 <- r1"]),
    ("void *__builtin_alloca(unsigned); void *f(unsigned n) { return __builtin_alloca(n); }",
     ["Ldic r0 <- ebp 8", "Alloca r1 <- r0"]),
    ("int h(int); int (*f(void))(int) { return h; }", ["Era r0 <- h"]),
]


@pytest.mark.parametrize("source,expected", CALLS, ids=[s for s, _ in CALLS])
def test_calls(tmp_path, source, expected):
    check(tmp_path, source, expected)


def test_structure_result_moves_arguments(tmp_path):
    lines = grist(tmp_path, "struct s { int a, b; } v; struct s f(int x) { v.a = x; return v; }")["f"]
    assert "Ldic r0 <- ebp 12" in lines and "Ret2 r0 8" in lines


def switch_of(cases, selector="int"):
    body = " ".join(f"case {c}: return {i + 1};" for i, c in enumerate(cases))
    return f"int f({selector} x) {{ switch (x) {{ {body} }} return 0; }}"


def switch_lines(tmp_path, cases, selector="int"):
    lines = grist(tmp_path, switch_of(cases, selector))["f"]
    start = lines.index(".L5:")
    end = next(i for i in range(start + 1, len(lines)) if lines[i] == f".L{6 + len(cases)}:")
    return lines[start + 2:end]


SWITCHES = [
    ([], []),
    ([7], ["Cbreqic r0 7 .L6"]),
    ([1, 2, 3], ["Subic r1 <- r0 1", "Cbrgtuic r1 2 .L9", "Shlic r2 <- r1 2", "Eca r3 <- .L_y0 -12",
                 "Ldi r4 <- r3 r2", "Tjmp r4", "Targm .L6", "Targm .L7", "Targm .L8", ".L_y0:"]),
    ([0, 1, 2, 3, 4], ["Cbrgtuic r0 4 .L11", "Shlic r1 <- r0 2", "Eca r2 <- .L_y0 -20", "Ldi r3 <- r2 r1", "Tjmp r3",
                       "Targm .L6", "Targm .L7", "Targm .L8", "Targm .L9", "Targm .L10", ".L_y0:"]),
    ([1, 2, 4], ["Subic r1 <- r0 1", "Cbrgtuic r1 3 .L9", "Shlic r2 <- r1 2", "Eca r3 <- .L_y0 -16", "Ldi r4 <- r3 r2",
                 "Tjmp r4", "Targm .L6", "Targm .L7", "Targm .L9", "Targm .L8", ".L_y0:"]),
    ([1, 2, 5], ["Cbrgeic r0 5 .L_y0", "Cbreqic r0 1 .L6", "Cbreqic r0 2 .L7", "Jmp .L9", ".L_y0:",
                 "Cbreqic r0 5 .L8"]),
    ([1, 100, 200, 300], ["Cbrgeic r0 200 .L_y0", "Cbreqic r0 1 .L6", "Cbreqic r0 100 .L7", "Jmp .L10", ".L_y0:",
                          "Cbreqic r0 200 .L8", "Cbreqic r0 300 .L9"]),
    (list(range(10, 20)) + [1000],
     ["Cbrgeic r0 1000 .L_y0", "Subic r1 <- r0 10", "Cbrgtuic r1 9 .L17", "Shlic r2 <- r1 2", "Eca r3 <- .L_y1 -40",
      "Ldi r4 <- r3 r2", "Tjmp r4"] + [f"Targm .L{6 + i}" for i in range(10)] + [".L_y1:", ".L_y0:",
                                                                                 "Cbreqic r0 1000 .L16"]),
]


@pytest.mark.parametrize("cases,expected", SWITCHES, ids=[str(c) for c, _ in SWITCHES])
def test_switches(tmp_path, cases, expected):
    assert switch_lines(tmp_path, cases) == expected


def test_unsigned_switch_sorts_as_signed(tmp_path):
    assert switch_lines(tmp_path, ["4294967295u", "7"], "unsigned") == ["Cbreqic r0 -1 .L6", "Cbreqic r0 7 .L7"]


def test_long_long_switch_over_the_whole_range(tmp_path):
    cases = ["-9223372036854775807LL - 1", "0", "9223372036854775807LL"]
    assert switch_lines(tmp_path, cases, "long long") == [
        "Eda r1 <- .L_cseg0 0", "Ldlc r2 <- r1 0", "Cbreql r0 r2 .L6",
        "Eda r3 <- .L_cseg1 0", "Ldlc r4 <- r3 0", "Cbreql r0 r4 .L7",
        "Eda r5 <- .L_cseg2 0", "Ldlc r6 <- r5 0", "Cbreql r0 r6 .L8"]


def test_control_flow(tmp_path):
    text = run(tmp_path, "int f(int n) { int s = 0; while (n > 0) { if (n == 3) break; s += n--; } return s; }")
    # a branch ends its block
    assert not re.search(r"\t\t(Cbr\w+|Jmp)\t.*\n\t\[", text)
    # the return and the end of the routine both jump to .L2: the window drops the second,
    # which the label follows; the Ret of the end after Reti goes too
    tail = text[text.index("\t\tStic\t \tr0\tebp\t-4\n"):text.index("\n.")]
    assert tail.endswith("\t[4]\t\tJmp\t \t.L2\n\n\tBlk 6:\n\t[0]\t.L2:\n\t[1]\t\tLdic\tr0  <-\tebp\t-4\n"
                         "\t[2]\t\tReti\t \tr0\n")


def test_goto_and_labels(tmp_path):
    lines = grist(tmp_path, "int f(int n) { again: if (n-- > 0) goto again; return n; }")["f"]
    assert "Ret" not in lines and lines[-1].startswith("Reti ")


def test_pass_text(tmp_path):
    source = 'void f(void) { asm(".section .text"); asm("nop"); asm(".section .text"); }'
    lines = grist(tmp_path, source)["f"]
    assert lines[2:8] == ["Spoil", 'Cheat "/ASM"', "Spoil", "Spoil", 'Cheat ".section .text"', "Spoil"]
    assert [l for l in lines if l.startswith("Cheat")] == [
        'Cheat "/ASM"', 'Cheat ".section .text"', 'Cheat "/ASMEND"', 'Cheat "/ASM"', 'Cheat "nop"',
        'Cheat "/ASMEND"', 'Cheat "/ASM"', 'Cheat ".section .text"', 'Cheat "/ASMEND"']


def test_main_and_routines(tmp_path):
    routines = grist(tmp_path, "static int h(int x) { return x; } int main(void) { return h(2); }")
    assert list(routines) == ["h", "main"]
    assert "Calli r1 <- h" in routines["main"]


def test_orrelir_dump(tmp_path):
    source = "int g(int, double);\nint f(int x)\n{\n    if (x < 3)\n        x = g(x, 1.5);\n    return x;\n}\n"
    text = run(tmp_path, source, "-di")
    dump = text[text.index("\n==========\n"):text.index("==========\n\n") + 12]
    masked = re.sub(r"(?m)^[0-9a-f]{6,}\t", "@\t", dump)
    assert masked.startswith("\n==========\n@\tOrrelIR for f in t.c\n\tlang=C proc_type=int\n\n@\t(block)\n\tf: (global)\n")
    assert ("@\t   cbranch long true->.L5 false->.L4\n"
            "@\t      lt int\n"
            "@\t         var leaf x int x=8,l=4,a=4\n"
            "@\t            seg .ARG_SEG (l=0,a=0,x=0) arg,stg,builtin,lcl\n"
            "@\t         con leaf (anon) int 3\n"
            "@\t.L5:\n"
            "@\t   stmt t.c 5\n"
            "@\t   assign int\n") in masked
    assert ("@\t      fcall int\n"
            "@\t         ext fn g\n"
            "@\t         param int ParamDefault \n") in masked
    assert "@\t         param double(l=8,a=4) ParamDefault \n@\t            con leaf (anon) double(l=8,a=4) bin 1.5\n" in masked
    assert masked.endswith("@\t   goto end\n==========\n\n")
    # the grist follows the dump
    assert text.index("==========\n\n") < text.index("\n\nf:\n")
