"""The data of a unit as quarn prints it: the text itself, and objects that GNU as makes of it
and gcc links, which print what the same unit compiled by gcc prints."""
import re
import subprocess

import pytest

from quarn_util import assembler, quarn


def data_text(tmp_path, source, *yargs, args=("-Xa",)):
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", "-S", "d.s", *yargs, args=args)
    assert r.returncode == 0, r.stderr
    return (tmp_path / "d.s").read_text()


def test_initialised_int(tmp_path):
    text = data_text(tmp_path, "int d = 5;\n")
    expected = ["\n\t.section\t.data ,\"aw\"\n", "\t.globl\td\n", "\t.align\t4\n", "d:\n", "\t.type\td,@object\n",
                "\t.size\td,4\n", "\t.align\t4\n", "\t.4byte\t0x5\n"]
    assert "".join(expected) in text


@pytest.mark.parametrize("source,line", [
    ("int x;\n", "\t.comm\tx,4,4\n"),
    ("short h[4] = {1, 2, 3};\n", "\t.2byte\t0x1,0x2,0x3\n\t.set\t.,.+2\n"),
    ("char c[] = \"abcdefghijk\";\n", "\t.byte\t0x61,0x62,0x63,0x64,0x65,0x66,0x67,0x68,0x69,0x6a\n\t.byte\t0x6b,0x0\n"),
])
def test_data_lines(tmp_path, source, line):
    assert line in data_text(tmp_path, source)


def test_read_only_data(tmp_path):
    text = data_text(tmp_path, "int d = 5;\n", "-R")
    assert "\t.section\t.rodata ,\"a\"\n\t.globl\td\n" in text and ".data" not in text


def test_fsr_init_value_with_main(tmp_path):
    text = data_text(tmp_path, "int main(void) { return 0; }\n", "-ftrap=%all")
    assert text.endswith("\n\t.globl\t__fsr_init_value\n__fsr_init_value = 0x3e\n")


UNITS = {
    "ints": ("int i = -7; unsigned u = 4000000000u; long l = 123456;",
             'extern int i; extern unsigned u; extern long l; P("%d %u %ld", i, u, l);'),
    "chars": ("char c = 'x'; signed char sc = -3; unsigned char uc = 250; char s[] = \"hello, world\";",
              'extern char c, s[]; extern signed char sc; extern unsigned char uc; P("%c %d %u %s", c, sc, uc, s);'),
    "shorts": ("short s = -2; unsigned short us = 65000; short a[5] = {1, 2, 3};",
               'extern short s, a[5]; extern unsigned short us; P("%d %u %d %d %d %d", s, us, a[0], a[2], a[3], a[4]);'),
    "long long": ("long long ll = -0x123456789LL; unsigned long long ull = 0xfedcba9876543210ULL;",
                  'extern long long ll; extern unsigned long long ull; P("%lld %llx", ll, ull);'),
    "floating": ("float f = 1.25f; double d = -2.5e100; long double ld = 3.0L;",
                 'extern float f; extern double d; extern long double ld; P("%g %g %Lg", f, d, ld);'),
    "structs": ("struct in { char c; double d; }; struct out { short s; struct in i[2]; char t; } o = {1, {{'a', 2.0}, {'b', 3.0}}, 'z'};",
                'struct in { char c; double d; }; struct out { short s; struct in i[2]; char t; }; extern struct out o;'
                ' P("%d %c %g %c %g %c %u", o.s, o.i[0].c, o.i[0].d, o.i[1].c, o.i[1].d, o.t, (unsigned)sizeof o);'),
    "bit-fields": ("struct b { unsigned a:3; int b:5; unsigned c:12; } bf = {5, -3, 1000};",
                   'struct b { unsigned a:3; int b:5; unsigned c:12; }; extern struct b bf; P("%u %d %u", bf.a, bf.b, bf.c);'),
    "pointers": ("static int hidden = 42; int *hp = &hidden; char *msg = \"text\"; int arr[3] = {7, 8, 9}; int *mid = &arr[1];",
                 'extern int *hp, *mid; extern char *msg; P("%d %s %d", *hp, msg, *mid);'),
    "commons and zero fill": ("int cm; char big[100]; int z[4] = {0}; static int zs; int *zp = &zs;",
                              'extern int cm, z[4], *zp; extern char big[100]; P("%d %d %d %d", cm, big[99], z[3], *zp);'),
    "const": ("const int k = 3; const char ks[] = \"ro\";",
              'extern const int k; extern const char ks[]; P("%d %s", k, ks);'),
}


def build_and_run(tmp_path, obj, prints):
    main = tmp_path / "main.c"
    main.write_text('#include <stdio.h>\n#define P(...) printf(__VA_ARGS__)\nint main(void) { %s\nputchar(10); return 0; }\n'
                    % prints)
    exe = tmp_path / "a.out"
    subprocess.run(["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-w", "-o", str(exe), str(main), str(obj)],
                   check=True, cwd=tmp_path)
    return subprocess.run([str(exe)], check=True, stdout=subprocess.PIPE, text=True).stdout


def check_object(obj):
    for tool in (["readelf", "-a"], ["objdump", "-d", "-s"]):
        r = subprocess.run([*tool, str(obj)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        assert (r.returncode, r.stderr) == (0, "")


@pytest.mark.parametrize("unit", UNITS)
def test_against_gcc(tmp_path, unit):
    source, prints = UNITS[unit]
    assembler(tmp_path)
    (tmp_path / "g.c").write_text(source + "\n")
    subprocess.run(["gcc", "-m32", "-O0", "-c", "-w", "-o", "g.o", "g.c"], check=True, cwd=tmp_path)
    expected = build_and_run(tmp_path, tmp_path / "g.o", prints)
    r = quarn(tmp_path, source + "\n", "-asmx", "./as32", "-S", "u.s")
    assert r.returncode == 0, r.stderr
    subprocess.run(["as", "--32", "-o", "u.o", "u.s"], check=True, cwd=tmp_path)
    r = quarn(tmp_path, source + "\n", "-asmx", "./as32", "-a", "-o", "v.o")
    assert r.returncode == 0, r.stderr
    # the same data read back from the side door's text
    r = quarn(tmp_path, source + "\n", "-asmx", "./as32", "-S", "w.s", args=("-Xa", "-o", "side.s"))
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "w.s").read_text() == (tmp_path / "u.s").read_text()
    for obj in ("u.o", "v.o"):
        check_object(tmp_path / obj)
        assert build_and_run(tmp_path, tmp_path / obj, prints) == expected


def line_and_block_stabs(tmp_path, obj):
    """(type, desc, value) of the N_SLINE, N_LBRAC, N_RBRAC and N_FUN entries of OBJ, as objdump -G reads
    them (the index left out)."""
    out = subprocess.run(["objdump", "-G", obj], cwd=tmp_path, stdout=subprocess.PIPE, text=True, check=True).stdout
    out = re.sub(r"(?s)Contents of \.stab\.index section:.*?(?=Contents of|\Z)", "", out)
    rows = [line.split() for line in out.splitlines()]
    return [(r[1], int(r[3]), r[4]) for r in rows if len(r) >= 6 and r[0].isdigit()
            and r[1] in ("SLINE", "LBRAC", "RBRAC", "FUN")]


UNIT = 'int g = 3;\nint f(int a)\n{\n    if (a > g)\n        a = g;\n    return a + g;\n}\n#ident "x"\n'


def test_stabs_of_a_unit(tmp_path):
    """-dg stabs reach the text and every form of the object, the line and block stabs of a routine
    at labels of its code."""
    text = data_text(tmp_path, UNIT, args=("-Xa", "-dg"))
    assert '\n\t.file\t"t.c"\n' in text
    assert '\t.stabs\t"g:G(0,3)",0x20,0,4,0\n' in text
    assert '\t.xstabs\t".stab.index","g",0x20,0,0,0\n' in text
    assert '\t.stabs\t"f:F(0,3)",0x24,0,0,f\n' in text and text.endswith('\t.ident\t"x"\n')
    lines = re.findall(r"(?m)^\t\.stabn\t0x44,0,(\d+),(\.L\d+)-f$", text)
    assert [int(n) for n, _ in lines] == [4, 5, 6, 7]
    assert all(re.search(rf"(?m)^{label}:$", text) for _, label in lines)
    subprocess.run(["as", "--32", "-o", "d.o", "d.s"], check=True, cwd=tmp_path)
    for obj, yargs in (("v.o", ["-a", "-o", "v.o"]), ("w.o", ["-o", "w.o"]), ("x.o", ["-s", "-o", "x.o"])):
        r = quarn(tmp_path, UNIT, "-asmx", "./as32", *yargs, args=("-Xa", "-dg"))
        assert r.returncode == 0, r.stderr
        check_object(tmp_path / obj)
    for obj in ("d.o", "v.o", "w.o", "x.o"):
        found = line_and_block_stabs(tmp_path, obj)
        # the entry's line at offset 0, then the block and its statements after the prologue
        assert [(t, d) for t, d, _ in found] == [("FUN", 0), ("SLINE", 3), ("LBRAC", 1), ("SLINE", 4), ("SLINE", 5),
                                                 ("SLINE", 6), ("SLINE", 7), ("RBRAC", 1)], (obj, found)
        offsets = [int(v, 16) for _, _, v in found[1:]]  # into f, in code order
        assert offsets == sorted(offsets) and offsets[0] == 0 < offsets[1], (obj, found)
    sections = subprocess.run(["readelf", "-S", "w.o", "x.o"], cwd=tmp_path, stdout=subprocess.PIPE,
                              text=True).stdout
    assert ".stab.index" in sections and ".stab.exclstr" in sections and ".stabstr" in sections


def test_init_fini_weak_and_idents_both_ways(tmp_path):
    """Pragmas reach quarn as records and as text lines (a quoted .pushsection name) alike; an
    ident's escapes are the literal's, not doubled."""
    source = ('void f(void);\nvoid g(void);\n#pragma init(f)\n#pragma fini(g)\n#pragma weak w = d\nint d = 1;\n'
              '#ident "one"\n#ident "t\\"wo\\\\"\n')
    text = data_text(tmp_path, source)
    assert ('\t.section\t.init ,"ax"\n\tcall\tf\n\tnop\n\t.section\t.fini ,"ax"\n\tcall\tg\n\tnop\n'
            '\t.ident\t"one"\n\t.ident\t"t\\"wo\\\\"\n\n\t.weak\tw\nw\t=\td\n') in text
    r = quarn(tmp_path, source, "-asmx", "./as32", "-S", "e.s", args=("-Xa", "-o", "side.s"))
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "e.s").read_text() == text
    subprocess.run(["as", "--32", "-o", "d.o", "d.s"], check=True, cwd=tmp_path)
    check_object(tmp_path / "d.o")
    relocs = subprocess.run(["readelf", "-r", "d.o"], cwd=tmp_path, stdout=subprocess.PIPE, text=True).stdout
    assert ".rel.init" in relocs and ".rel.fini" in relocs
    comment = subprocess.run(["readelf", "-p", ".comment", "d.o"], cwd=tmp_path, stdout=subprocess.PIPE,
                             text=True).stdout
    assert 't"wo\\' in comment
