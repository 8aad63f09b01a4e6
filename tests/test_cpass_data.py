"""cpass's data output: the assembly text of a unit's objects, initialisers and their messages,
checked against GNU as and, byte for byte, against gcc -m32."""
import re
import subprocess

import pytest

import test_cpass_ir as ir_corpus
from cpass_util import CPASS, data_text


def cpass(tmp_path, source, *args, name="t.c", stdout=subprocess.PIPE):
    src = tmp_path / name
    src.parent.mkdir(parents=True, exist_ok=True)
    src.write_text(source)
    return subprocess.run([str(CPASS), *args, name], cwd=tmp_path, stdout=stdout,
                          stderr=subprocess.PIPE, text=True)


def asm_of(tmp_path, source, *args):
    r = cpass(tmp_path, source, "-Xa", *args)
    assert r.returncode == 0, r.stderr
    return r.stdout


def in_order(text, lines):
    """True when LINES appear in TEXT as whole lines, in this order."""
    pos = 0
    all_lines = text.split("\n")
    for want in lines:
        try:
            pos = all_lines.index(want, pos) + 1
        except ValueError:
            return False
    return True


ORDER_ROWS = [
    ("int d = 5;\n", [], ["\t.file\t\"t.c\"", "\t.data", "\t.align\t4", "\t.globl\td", "d:", "\t.long\t5",
                          "\t.type\td,@object", "\t.size\td,4"]),
    ("int x;\n", [], ["\t.comm\tx,4,4"]),
    ("static int y;\n", [], ["\t.local\ty", "\t.comm\ty,4,4"]),
    ("const int c = 5;\n", [], ["\t.section\t.rodata", "c:"]),
    ("int x; int *p = &x;\n", [], ["\t.long\tx+0"]),
    ('char s[] = "abc";\n', [], ["\t.byte\t0x61,0x62,0x63,0x00"]),
    ("struct { unsigned a:3, b:5; } v = {1, 2};\n", [], ["\t.long\t17"]),
    ("struct { unsigned char a:3, b:5; } v = {1, 2};\n", [], ["\t.byte\t17"]),
    ("int x; int * const cp = &x;\n", ["-2k"], ["\t.section\t.picdata,\"aw\""]),
    ("int x;\n", ["-Qy"], ["\t.ident\t\"cpass: Forgebay Compilers 5.0 98/12/15 C 5.0\""]),
    ('asm("nop");\n', ["-1m"], ["/ASM", "nop", "/ASMEND"]),
    # a procedure's code comes between: the data after it names its section again
    ("int a = 1;\nint f(void) { return 0; }\nint b = 2;\n", [], ["\t.data", "a:", "\t.data", "b:"]),
]


@pytest.mark.parametrize("source,args,lines", ORDER_ROWS)
def test_output_lines_in_order(tmp_path, source, args, lines):
    out = asm_of(tmp_path, source, *args)
    assert in_order(out, lines), out
    assert data_text(out).index("\t.file") == 0


def test_file_directive_names_the_base_name(tmp_path):
    r = cpass(tmp_path, "int x;\n", "-Xa", name="dir/t.c")
    assert data_text(r.stdout).startswith('\t.file\t"t.c"\n')


def test_ident_comes_before_the_end_of_file_scope(tmp_path):
    # the data written as the unit went stand before it, the tentative definitions after it
    lines = asm_of(tmp_path, "int x = 1; int y;\n", "-Qy").split("\n")
    ident = next(i for i, l in enumerate(lines) if l.startswith("\t.ident\t"))
    assert lines.index("\t.long\t1") < ident < lines.index("\t.comm\ty,4,4")


def test_shared_string_literals(tmp_path):
    src = 'char *a = "same"; char *b = "same";\n'
    shared = asm_of(tmp_path, src, "-s", "trconst")
    assert shared.count("0x73,0x61,0x6d,0x65,0x00") == 1
    labels = re.findall(r"\.long\t(\.L\d+)\+0", shared)
    assert len(labels) == 2 and labels[0] == labels[1]
    separate = asm_of(tmp_path, src)
    assert separate.count("0x73,0x61,0x6d,0x65,0x00") == 2


@pytest.mark.parametrize("source,message", [
    ('asm("nop");\n', '"t.c", line 1: asm statement illegal outside function\n'),
    ('void f(void) { asm(L"nop"); }\n', '"t.c", line 1: asm() argument must be normal string literal\n'),
    ('void f(void) { asm("n\\0op"); }\n', '"t.c", line 1: embedded NUL not permitted in asm()\n'),
])
def test_asm_errors(tmp_path, source, message):
    r = cpass(tmp_path, source, "-Xa")
    assert (r.stderr, r.returncode) == (message, 2)


INIT_ROWS = [
    # (declarations, mode, messages, lines that must be in the output)
    ('char s[] = "abc";', "-Xa", "", ["\t.size\ts,4"]),
    ('char s[3] = "abc";', "-Xa", "", ["\t.byte\t0x61,0x62,0x63", "\t.size\ts,3"]),
    ('char s[2] = "abc";', "-Xa", "warning: 1 extra byte(s) in string literal initializer ignored", ["\t.size\ts,2"]),
    ("int a[2] = {1, 2, 3};", "-Xa", "too many array initializers", []),
    ("int x = {1, 2};", "-Xa", "too many initializers for scalar", []),
    ("union { int i; char c; } u = {1, 2};", "-Xa", "too many struct/union initializers", []),
    ("struct {int a; int b;} x = {1};", "-Xa", "", ["\t.long\t1", "\t.zero\t4"]),
    ("int m[2][2] = {1, 2, 3};", "-Xa", "", ["\t.long\t1", "\t.long\t2", "\t.long\t3", "\t.zero\t4"]),
    ("unsigned char c = -1;", "-Xa", "warning: initializer does not fit or is out of range: -1", ["\t.byte\t255"]),
    ("unsigned int u = -1;", "-Xa", "warning: initializer does not fit or is out of range: -1", []),
    ("unsigned int u = -1;", "-Xc", "warning: initializer does not fit or is out of range: -1", []),
    ("unsigned int u = -1;", "-Xt", "", []),
    ("struct { int b:3; } s = {-1};", "-Xa", "warning: initializer does not fit or is out of range: -1", []),
    ("struct s { int a; } y; static struct s x = 1;", "-Xa", "warning: {}-enclosed initializer required", []),
    ("void f(void) { unsigned char c = 256; }", "-Xa", "warning: initializer does not fit or is out of range: 256", []),
    ("void f(void) { signed char c = 1.5e3; }", "-Xa", "warning: initializer does not fit or is out of range: 1500", []),
    ("void f(void) { short s = 60000 + 10000; }", "-Xa", "warning: initializer does not fit or is out of range: 70000", []),
    ("void f(void) { unsigned u = -1; }", "-Xa", "warning: initializer does not fit or is out of range: -1", []),
    ("void f(void) { unsigned u = -1; }", "-Xt", "", []),
    ("void f(void) { unsigned char c = 255; char k = -1; }", "-Xa", "", []),
    ("int x; static int j = x;", "-Xa", 'non-constant initializer: op "NAME"', []),
    ("int x; static int j = x += 2;", "-Xa", 'non-constant initializer: op "+="', []),
    ("int x; static int j = ++x;", "-Xa", 'non-constant initializer: op "++"', []),
    ("int x; static int j = -(--x);", "-Xa", 'non-constant initializer: op "--"', []),
    ("int x; static int j = x++ + 1;", "-Xa", 'non-constant initializer: op "++"', []),
    ("int x; static char c = (char)&x;", "-Xa",
     "an address is not allowed in a constant initializer for an integral type whose size is smaller "
     "than the size of a pointer", []),
    ("int x; static short h = (short)x;", "-Xa", "non-constant initializer involving a cast", []),
    ("static int y = 1 / 0;", "-Xa", "division by 0", ["\t.long\t0"]),
    # an assignment operator dropped from the value of static storage
    ("int a; int n = sizeof(a += 1);", "-Xa", 'warning: non-constant initializer: op "+="', ["\t.long\t4"]),
    ("int a; int n = sizeof(++a) + sizeof(a -= 1);", "-Xa", 'warning: non-constant initializer: op "++"',
     ["\t.long\t8"]),
    ("int a; int n = sizeof(a = 1) + sizeof(a++);", "-Xa", "", ["\t.long\t8"]),
    ("int a; static int n = 0 && (a *= 2);", "-Xa", 'warning: non-constant initializer: op "*="', ["\t.long\t0"]),
    ("int a; void f(void) { static int z = sizeof(--a); }", "-Xa", 'warning: non-constant initializer: op "--"',
     []),
    ("int a; void f(void) { int y = sizeof(a += 1); y = sizeof(a *= 2); }", "-Xa", "", []),
]


@pytest.mark.parametrize("decls,mode,message,lines", INIT_ROWS)
def test_initialisers(tmp_path, decls, mode, message, lines):
    r = cpass(tmp_path, decls + "\n", mode)
    msgs = [l.split(": ", 1)[1] for l in r.stderr.splitlines()]
    assert msgs == ([message] if message else []), r.stderr
    assert in_order(r.stdout, lines), r.stdout


def test_automatic_struct_value_needs_a_struct(tmp_path):
    r = cpass(tmp_path, "struct s { int a; }; void f(void) { struct s x = 1; }\n", "-Xa")
    assert r.stderr.splitlines() == ['"t.c", line 1: warning: {}-enclosed initializer required',
                                     '"t.c", line 1: struct/union-valued initializer required']
    assert r.returncode == 2


def test_automatic_array_copies_a_static_image(tmp_path):
    r = cpass(tmp_path, "void f(void) { int a[3] = {1}; a[0] = 2; }\n", "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    image = re.search(r"\t\.section\t\.rodata\n(?:\t\.align\t4\n)?(\.L\d+):\n\t\.long\t1\n\t\.zero\t8\n", r.stdout)
    assert image, r.stdout
    assert re.search(r"\tassign  L\[\d+\]=\[%ebp-12\] L\[\d+\]=" + re.escape(image.group(1)) + r"\+0 ", r.stderr)


@pytest.mark.parametrize("decl,volatile", [
    ("struct s { int a; int b; } x = {1, 2};", False),
    ("volatile struct s { int a; int b; } x = {1, 2};", True),
    ("struct s { volatile int a; int b; } x = {1, 2};", True),
    ("struct s { struct { volatile char c; } in; int b; } x = {{1}, 2};", True),
])
def test_copy_of_a_static_image_is_volatile_with_its_object(tmp_path, decl, volatile):
    r = cpass(tmp_path, "void f(void) { %s }\n" % decl, "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    copy = re.search(r"\tassign  L\[\d+\]=\[%ebp-8\] L\[\d+\]=\.L\d+\+0 .*", r.stderr)
    assert copy, r.stderr
    assert copy.group().endswith(" is_volatile") == volatile, copy.group()


def test_automatic_struct_from_struct_is_an_assignment(tmp_path):
    r = cpass(tmp_path, "struct s { int a, b; } y; void f(void) { struct s x = y; }\n", "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    assert re.search(r"\tassign  L\[\d+\]=\[%ebp-8\] L\[\d+\]=y\+0 ", r.stderr)
    assert ".rodata" not in r.stdout


# Fixtures of one initialised object each.
GAS_CORPUS = {
    "int": "int i = 7;\n",
    "short": "short s = -2;\n",
    "char": "char c = 'x';\n",
    "llong": "long long ll = 0x123456789LL;\n",
    "array": "int a[5] = {1, 2, 3};\n",
    "string": "char b[8] = \"hi\";\n",
    "matrix": "short m[2][3] = {{1}, {2, 3}};\n",
    "nested": "struct in { char c; int i; }; struct out { char a; struct in x; short t; } o = {1, {2, 3}, 4};\n",
    "bitfields": "struct { unsigned a:3, b:5, c:10; int d:4; } f = {1, 2, 300, -3};\n",
    "double": "double d = 1.0 / 3.0;\n",
    "float": "float f = 2.5f;\n",
    "doubles": "double z[3] = {1.5};\n",
    "ldouble": "long double l = 3.25L;\n",
    "wide": "typedef long wchar_t; wchar_t w[] = L\"ab\";\n",
    "elision": "struct p { int x, y; } ps[3] = {1, 2, 3, 4, 5};\n",
    "zero": "int z[100] = {5};\n",
    "padding": "struct { char c; double d; } g = {1};\n",
    "rodata": "const char msg[] = \"read only\";\n",
    "packed": "#pragma pack(1)\nstruct { char c; double d; float f; long double l; short s; int i; }"
              " p = {1, 2.5, 1.5f, 3.25L, 7, -9};\n",
    "packed_nested": "#pragma pack(1)\nstruct in { char c; double d; int i; short s; long long q; };\n"
                     "#pragma pack()\nstruct { int k; char c; struct in x; float f; } n = {5, 1, {2, 2.5, 9, 7, 11}, 0.5f};\n",
    "packed_bitfields": "#pragma pack(1)\nstruct { char c; unsigned a:3, b:13; int i; unsigned char e:4, f:4; unsigned g:5, h:11; }"
                        " pb = {1, 5, 100, 7, 9, 3, 17, 1000};\n",
    "const_pointer_typedef": "typedef const char *P; typedef char *Q;\nconst P p = (P)16; const Q q = (Q)32; P r = (P)48;\n",
    "packed_wide": "typedef long wchar_t;\n#pragma pack(1)\nstruct { char c; wchar_t w[3]; short s; } pw = {1, L\"ab\", 3};\n",
}


def section_dump(obj, section):
    r = subprocess.run(["objdump", "-s", "-j", section, str(obj)], capture_output=True, text=True)
    if r.returncode != 0:
        return ""
    return "\n".join(l for l in r.stdout.splitlines() if l.startswith(" "))


@pytest.mark.parametrize("name", sorted(GAS_CORPUS))
def test_data_matches_gcc(tmp_path, name):
    source = GAS_CORPUS[name]
    r = cpass(tmp_path, source, "-Xa")
    assert r.returncode == 0, r.stderr
    (tmp_path / "t.s").write_text(r.stdout)
    subprocess.run(["as", "--32", "-o", "mine.o", "t.s"], cwd=tmp_path, check=True)
    subprocess.run(["gcc", "-m32", "-std=c89", "-c", "-o", "ref.o", "t.c"], cwd=tmp_path, check=True,
                   capture_output=True)
    for section in (".data", ".rodata"):
        assert section_dump(tmp_path / "mine.o", section) == section_dump(tmp_path / "ref.o", section), section


@pytest.mark.parametrize("args", [[], ["-o", "/dev/full"]])
def test_full_device_is_fatal(tmp_path, args):
    with open("/dev/full", "w") as full:
        r = cpass(tmp_path, "int d = 5;\n", "-Xa", *args, stdout=full)
    assert r.returncode == 10
    assert "temporary file write failed: file system full" in r.stderr


def test_preprocessing_to_a_full_device_keeps_its_status(tmp_path):
    with open("/dev/full", "w") as full:
        r = cpass(tmp_path, "int d = 5;\n", "-E", stdout=full)
    assert r.returncode == 2
    assert "temporary file write failed" not in r.stderr


def test_quarn_in_process_executes_queued_records(tmp_path):
    r = cpass(tmp_path, "int d = 5;\nint x;\n", "-Xa", "-y", "-asmx", "-y", "as", "-y", "-dtr", "-y", "-di")
    assert r.returncode == 0, r.stderr
    calls = [l for l in r.stderr.splitlines() if l.startswith("sd") and not l.startswith("sdXstabsN")]
    assert calls == ["sdOpen(null) returned 0", 'sdFile(0, "t.c")', 'sdSection(0, ".data", 0)', "sdAlign(0, 4)",
                     'sdGlobal(0, "d")', 'sdLabel(0, "d")', "sdWordN(0, 5)", 'sdType(0, "d", "object")',
                     'sdSize(0, "d", 4)', 'sdCommon(0, "x", 4, 4)', "sdClose(0, 0)"]
    assert r.stderr.count("Result ok\n") == 11  # with the two index stabs
    assert r.stdout == ""


def test_quarn_in_process_reads_the_output_text(tmp_path):
    r = cpass(tmp_path, "int d = 5;\n", "-Xa", "-y", "-asmx", "-y", "as", "-y", "-v", "-o", "t.s")
    assert r.returncode == 0, r.stderr
    assert "Entered ySideDoor() for t.s\n" in r.stderr
    assert in_order((tmp_path / "t.s").read_text(), ["\t.section\t.data", "d:", "\t.long\t5"])


def test_no_records_run_after_errors(tmp_path):
    r = cpass(tmp_path, "int d = 5;\nint e = ;\n", "-Xa", "-y", "-asmx", "-y", "as", "-y", "-dtr")
    assert r.returncode == 2
    assert "Result" not in r.stderr


def test_browser_stab(tmp_path):
    r = cpass(tmp_path, "int x;\n", "-Xa", "-sb")
    assert r.returncode == 0, r.stderr
    assert re.search(r'^\t\.xstabs\t"\.stab\.xrfocus","t\.c\.[\w-]{6}\.bd",72,0,0,0$', r.stdout, re.M), r.stdout
    subprocess.run(["as", "--32", "-o", str(tmp_path / "t.o")], input=r.stdout, text=True, check=True)


def test_block_statics_are_local_commons_named_by_their_labels(tmp_path):
    r = cpass(tmp_path, "int f(void) { static int k; k++; return k; }\n", "-Xa", "-1I", "-r", "t.ir")
    assert r.returncode == 0, r.stderr
    m = re.search(r"^\t\.local\t(\.L\d+)\n\t\.comm\t\1,4,4$", r.stdout, re.M)
    assert m, r.stdout
    assert re.search(r"^L\[\d+\] k int VAR %s\+0 " % re.escape(m.group(1)), r.stderr, re.M)


@pytest.mark.parametrize("body,args,level,warned", [
    ('asm("nop");', ["-O2", "-v"], 0, True),
    ('asm("nop");', ["-O2"], 0, False),
    ("int x; x = 1;", ["-O2"], 2, False),
])
def test_asm_in_a_function(tmp_path, body, args, level, warned):
    r = cpass(tmp_path, "void f(void) { %s }\n" % body, "-Xa", "-1I", "-r", "t.ir", *args)
    assert r.returncode == 0
    assert ("opt_level %d  " % level) in r.stderr
    assert ("asm() statement disables optimization within function" in r.stderr) == warned
    if "asm" in body:
        assert re.search(r"pass  L\[\d+\]='/ASM'\n.*pass  L\[\d+\]='nop'\n.*pass  L\[\d+\]='/ASMEND'\n", r.stderr)


def test_statics_made_global_with_a_prefix(tmp_path):
    src = "static int y = 1;\nstatic int t;\nint f(void) { static int k = 2; return y + k + t; }\n"
    out = asm_of(tmp_path, src, "-xp.XAtest.")
    assert in_order(out, ["\t.globl\t.XAtest.y", ".XAtest.y:", "\t.long\t1"])
    assert in_order(out, ["\t.globl\t.XBtest.f.k", ".XBtest.f.k:", "\t.long\t2"])
    assert in_order(out, ["\t.bss", "\t.globl\t.XAtest.t", ".XAtest.t:", "\t.zero\t4", "\t.size\t.XAtest.t,4",
                          "\t.type\t.XAtest.t,@object"])
    assert ".comm" not in out
    subprocess.run(["as", "--32", "-o", str(tmp_path / "t.o")], input=out, text=True, check=True)


def test_functions_units_assemble(tmp_path):
    """Units with functions, string literals and statics: their data text is what GNU as reads."""
    for name, source in sorted(ir_corpus.CORPUS.items()):
        r = cpass(tmp_path, source, "-Xa", "-r", "t.ir")
        assert r.returncode == 0, (name, r.stderr)
        subprocess.run(["as", "--32", "-o", str(tmp_path / "t.o")], input=r.stdout, text=True, check=True)
