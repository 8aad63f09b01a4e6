"""cpass's stabs: the index stabs of every compilation and the -dg debugging information."""
import random
import re
import subprocess

import pytest

from cpass_util import CPASS, RELEASE


def run(tmp_path, source, *args):
    (tmp_path / "t.c").write_text(source)
    r = subprocess.run([str(CPASS), *args, "t.c"], cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    return r.stdout


def index(text, stab_type):
    """The texts of the index stabs of STAB_TYPE, with their desc and value."""
    return re.findall(r'^\t\.xstabs\t"\.stab\.index","(.*)",%d,0,(-?\d+),(-?\d+)$' % stab_type, text, re.M)


def stabs(text, stab_type):
    """The texts of the stabs of STAB_TYPE, with their desc and value (a number or a symbol)."""
    return re.findall(r'^\t\.stabs\t"(.*)",%d,0,(-?\d+),([^,\n]+)$' % stab_type, text, re.M)


@pytest.mark.parametrize("mode,label", [("-Xa", "Xa"), ("-Xt", "Xt"), ("-Xc", "Xa")])
def test_options_index_stab(tmp_path, mode, label):
    out = run(tmp_path, "int x;\n", mode)
    assert index(out, 60) == [(f"{label} ; V=3.1 ; R={RELEASE}", "0", "0")]


def test_options_under_Xs(tmp_path):
    out = run(tmp_path, '# 1 "t.c"\nint x;\n', "-Xs")
    assert index(out, 60) == [(f"Xs ; V=3.1 ; R={RELEASE}", "0", "0")]


@pytest.mark.parametrize("args,command", [
    (["-g", "cc -c"], "cc -c t.c -W0,-xp"),
    (["-b", "-g", "cc -c"], "cc -c t.c -Qoption cpass -xp"),
    (["-g", "cc -D$(X) -E'$(Y)'"], r"cc -D\\$\\(X\\) -E'$(Y)' t.c -W0,-xp"),
])
def test_recompile_line(tmp_path, args, command):
    out = run(tmp_path, "int x;\n", "-Xa", *args)
    assert index(out, 52) == [(f"{tmp_path}; {command}", "0", "0")]


def test_main_index_stab_and_assembly(tmp_path):
    out = run(tmp_path, "int main(void) { return 0; }\n", "-Xa")
    assert index(out, 42) == [("main", "0", "0")]
    subprocess.run(["as", "--32", "-o", str(tmp_path / "t.o")], input=out, text=True, check=True)


def test_file_stabs_and_basic_types(tmp_path):
    out = run(tmp_path, "int x;\n", "-Xa", "-dg")
    assert index(out, 100) == [(f"{tmp_path}/", "0", "0"), ("t.c", "3", "0")]
    assert stabs(out, 100) == [(f"{tmp_path}/", "0", "0"), ("t.c", "3", "0")]
    assert len(index(out, 56)) == 2 and len(stabs(out, 56)) == 2
    (options, _, _), = index(out, 60)
    assert re.fullmatch(r"Xa ; g ; V=3\.1 ; R=%s ; G=\.XA[A-Za-z0-9_$]{13}\." % re.escape(RELEASE), options)
    types = [t for t, _, _ in stabs(out, 128)]
    wanted = ["char:t(0,1)=bsc1;0;8;", "int:t(0,3)=bs4;0;32;", "unsigned int:t(0,14)=bu4;0;32;",
              "double:t(0,18)=R2;8;", "long double:t(0,19)=R6;12;", "void:t(0,20)=bs0;0;0"]
    assert [t for t in types if t in wanted] == wanted
    assert "char:t(0,1)=buc1;0;8;" in [t for t, _, _ in stabs(run(tmp_path, "int x;\n", "-Xa", "-dg", "-xuc"), 128)]
    subprocess.run(["as", "--32", "-o", str(tmp_path / "t.o")], input=out, text=True, check=True)


def test_file_stab_of_a_preprocessed_file_under_xC(tmp_path):
    out = run(tmp_path, '# 1 "t.c"\nint x;\n', "-Xs", "-xC", "-dg")
    assert index(out, 100)[1] == stabs(out, 100)[1] == ("t.c", "4", "0")


def test_prefixes_differ_between_runs(tmp_path):
    options = {index(run(tmp_path, "int x;\n", "-Xa", "-dg"), 60)[0][0] for _ in range(2)}
    assert len(options) == 2


STRUCT = "struct s {char c; int i; char d;} v;\n"


@pytest.mark.parametrize("source,wanted", [
    (STRUCT, [r"s:T\(0,\d+\)=s12c:\(0,1\),0,8;i:\(0,3\),32,32;d:\(0,1\),64,8;;"]),
    ("#pragma pack(1)\n" + STRUCT, [r"s:T\(0,\d+\)=s6c:\(0,1\),0,8;i:\(0,3\),8,32;d:\(0,1\),40,8;;"]),
    ("struct s {char a,b,c,d,e,f,g,h,i;} v;\n",
     [r"s:T\(0,\d+\)=s9a:\(0,1\),0,8;b.*h:\(0,1\),56,8;\\\\", r"i:\(0,1\),64,8;;"]),
    ("struct {int q;} w;\n", [r":T\(0,\d+\)=s4q:\(0,3\),0,32;;"]),
    ("enum e { A, B = 5, C } x;\n", [r"e:T\(0,\d+\)=eC:6,B:5,A:0,;"]),
    # an unnamed union member as gcc writes it: no name
    ("struct m { int a; union { short s; long l; }; } v;\n",
     [r":T\(0,\d+\)=u4s:\(0,2\),0,16;l:\(0,4\),0,32;;", r"m:T\(0,\d+\)=s8a:\(0,3\),0,32;:\(0,\d+\),32,32;;"]),
])
def test_structure_stabs(tmp_path, source, wanted):
    out = run(tmp_path, source, "-Xa", "-dg")
    found = [t for t, _, _ in stabs(out, 128) if ":t(" not in t]
    assert len(found) == len(wanted), found
    for text, rx in zip(found, wanted):
        assert re.fullmatch(rx, text), text


@pytest.mark.parametrize("source,args,stab_type,wanted", [
    # functions and statics carry their addresses; no parameter types follow the result type
    ("int f(int a, ...) { return a; }\n", [], 36, ("f:F(0,3)", "0", "f+0")),
    ("static int z;\n", ["-noglobal"], 40, ("z:S(0,3)", "4", "z+0")),
    ("int g = 1;\n", [], 32, ("g:G(0,3)", "4", "0")),
    ("typedef int T;\n", [], 128, ("T:t(0,3)", "4", "0")),
    ("int f(int a) { int l = a; return l; }\n", [], 160, ("a:p(0,3)", "4", "8")),
    ("int f(int a) { int l = a; return l; }\n", [], 128, ("l:(0,3)", "4", "-8")),
    ("int puts(const char *);\nint f(void) { return puts(\"x\"); }\n", [], 36, ("puts:P(0,3)", "0", "0")),
    # a pointer to a typedef of void (as in the C library's headers)
    ("typedef void V;\nV *p;\n", [], 128, ("V:t(0,20)", "0", "0")),
    ("#pragma redefine_extname old new\nint old(void);\nint f(void) { return old(); }\n", [], 108,
     ("new:Rold", "0", "0")),
])
def test_symbol_stabs(tmp_path, source, args, stab_type, wanted):
    out = run(tmp_path, source, "-Xa", "-dg", *args)
    assert wanted in stabs(out, stab_type), out


def test_high_line_part_in_process(tmp_path):
    (tmp_path / "t.c").write_text("int f(void) {\n" + "\n" * 69998 + "return 1; }\n")
    r = subprocess.run([str(CPASS), "-Xa", "-dg", "-y", "-asmx", "-y", "-dtr", "-o", "side.s", "t.c"],
                       cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    text = (tmp_path / "side.s").read_text()
    high = text.index("\t.stabn\t69,0,1,0\n")
    assert text.index("\t.stabn\t68,0,70000,") > high
    assert text.endswith('\t.stabs\t"",98,0,0,0\n'), text[-200:]  # the end of the module


def layout_corpus(count=30, seed=7):
    """Structures of random members with #pragma pack(1), pack(2) and pack() between them."""
    rng = random.Random(seed)
    kinds = ["char", "short", "int", "long", "long long", "double", "long double", "float", "char *",
             "unsigned char", "short"]
    packs = ["#pragma pack(1)", "#pragma pack(2)", "#pragma pack()"]
    text, members = [], {}
    for n in range(count):
        if n % 3 == 0:
            text.append(packs[(n // 3) % 3])
        names = [f"m{i}" for i in range(rng.randint(1, 7))]
        decls = []
        for name in names:
            kind = rng.choice(kinds)
            decls.append(f"{kind} {name}[{rng.randint(2, 3)}];" if rng.random() < 0.2 else f"{kind} {name};")
        text.append(f"struct s{n} {{ {' '.join(decls)} }} v{n};")
        members[f"s{n}"] = names
    return "\n".join(text) + "\n", members


def test_layouts_against_gcc(tmp_path):
    source, members = layout_corpus()
    out = run(tmp_path, source, "-Xa", "-dg")
    mine = {}
    for text, _, _ in stabs(out, 128):
        m = re.match(r"(s\d+):T\(0,\d+\)=s(\d+)(.*);$", text)
        if m:
            fields = re.findall(r"(m\d+):.*?,(\d+),(\d+);(?=m\d+:|$)", m.group(3))
            mine[m.group(1)] = [int(m.group(2))] + [int(off) // 8 for _, off, _ in fields]
    probe = ["#include <stdio.h>", "#include <stddef.h>", source, "int main(void) {"]
    for tag, names in members.items():
        args = ", ".join([f"(int)sizeof(struct {tag})"] + [f"(int)offsetof(struct {tag}, {n})" for n in names])
        probe.append(f'printf("{tag}' + " %d" * (len(names) + 1) + f'\\n", {args});')
    (tmp_path / "probe.c").write_text("\n".join(probe) + "\nreturn 0; }\n")
    subprocess.run(["gcc", "-m32", "-o", "probe", "probe.c"], cwd=tmp_path, check=True)
    ref = {}
    for line in subprocess.run(["./probe"], cwd=tmp_path, capture_output=True, text=True, check=True).stdout.split("\n"):
        if line:
            tag, *numbers = line.split()
            ref[tag] = [int(x) for x in numbers]
    assert mine == ref


@pytest.mark.parametrize("source,args,wanted", [
    ("const int c = 1;\n", [], "c:G(0,21)=k(0,3)"),
    ("struct fwd *fr;\n", [], "fr:G(0,21)=*(0,22)=xsfwd:"),
    ("int a[3];\n", [], "a:G(0,21)=ar(0,3);0;2;(0,3)"),
    # without the file directive from the driver the basic types still come first
    ('# 1 "t.c"\nint x;\n', ["-xC"], "x:G(0,3)"),
])
def test_type_strings(tmp_path, source, args, wanted):
    out = run(tmp_path, source, "-Xa", "-dg", *args)
    assert wanted in [t for t, _, _ in stabs(out, 32)], out
    subprocess.run(["as", "--32", "-o", str(tmp_path / "t.o")], input=out, text=True, check=True)


def test_prototype_keeps_the_typedef_of_the_result(tmp_path):
    """The typedef a declaration used names its type in the -xP prototype."""
    (tmp_path / "t.c").write_text("typedef long T;\nT f(a) int a; { return a; }\nlong g(a) int a; { return a; }\n")
    r = subprocess.run([str(CPASS), "-Xa", "-xP", "t.c"], cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert (r.returncode, r.stdout) == (0, "T f(int a);\nlong g(int a);\n"), r.stderr
