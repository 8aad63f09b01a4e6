"""cpass without the in-process code generator: the IR file and the side-door text on standard
output, given to quarn as a separate back end (build-tree quarn_irfile), make the object that
quarn makes in process. The programs write data while a function is being built (literals,
initialised block statics, images of automatic aggregates, switch tables, floating constants,
asm text), so the section switches among a routine's code are checked: objdump -d and -s,
readelf -S and -s of both objects compare equal, and the program runs as gcc's build. The
self-checking programs pass through the IR file too."""
import subprocess

import pytest

from conftest import BUILD
from cpass_util import CPASS
from programs import checked, gcc_outcome, link, outcome, readable, run
from quarn_util import assembler, i386rt_archive, quarn
from test_quarn_selfcheck import LINK, PROGRAMS as SELFCHECK, run_program, units

BACK_END = BUILD / "cc" / "codegen" / "quarn_irfile"

HEAD = "int printf(const char *, ...);\n"

PROGRAMS = {
    "literals": HEAD + r"""
static const char *greet(int i) { return i ? "hello" : "world"; }
char buffer[] = "file scope";
int main(void)
{
    char local[12] = "abc";
    const char *p = "const text";
    printf("%s %s %s %s %s\n", greet(0), greet(1), local, p, buffer);
    printf("%d\n", (int)sizeof "twelve chars");
    return 0;
}
""",
    "block_statics": HEAD + r"""
int next(void)
{
    static int counter = 5;
    static const int steps[3] = {1, 10, 100};
    static const char *names[] = {"one", "two"};
    static double scale = 2.5;
    static int zeros[4];
    zeros[counter % 4] += steps[counter % 3];
    counter++;
    printf("%s %g %d\n", names[counter & 1], scale * counter, zeros[0] + zeros[1] + zeros[2] + zeros[3]);
    return counter;
}
int main(void)
{
    int i, sum = 0;
    for (i = 0; i < 5; i++)
        sum += next();
    return sum == 45 ? 0 : 1;
}
""",
    "images": HEAD + r"""
struct point { int x; short y; const char *label; double w; };
int main(void)
{
    struct point p = {1, 2, "pt", 0.5};
    int a[6] = {1, 2, 3};
    char s[] = "image";
    const char *t[3] = {"x", "yy"};
    printf("%d %d %s %g %d %d %s %s %s\n", p.x, p.y, p.label, p.w, a[2], a[5], s, t[0], t[1]);
    return t[2] != 0;
}
""",
    "switch_and_floats": HEAD + r"""
static int pick(int x)
{
    switch (x) {
    case 0: return 4;
    case 1: return 5;
    case 2: return 6;
    case 3: return 7;
    case 4: return 9;
    case 7: return 11;
    }
    return -1;
}
static double area(double r) { return 3.14159 * r * r + 0.25f; }
int main(void)
{
    int i;
    for (i = 0; i < 9; i++)
        printf("%d ", pick(i));
    printf("%.5f %s\n", area(1.5), "done");
    return 0;
}
""",
    "asm_statement": HEAD + r"""
int twice(int x)
{
    asm("nop");
    return 2 * x;
}
int main(void)
{
    printf("%d %s\n", twice(21), "asm");
    return 0;
}
""",
}

# (name, cpass options, quarn arguments after -asmx)
CASES = [(name, (), ()) for name in PROGRAMS] + [
    ("literals", ("-strconst",), ()),
    ("images", ("-strconst",), ()),
]


def in_process(tmp_path, source, args, yargs):
    r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, "-o", "in.o", args=("-Xa", *args))
    assert (r.returncode, r.stdout) == (0, ""), r.stderr[-3000:]
    return tmp_path / "in.o"


def through_ir_file(tmp_path, args, yargs, unit="t.c", obj="ir.o"):
    """UNIT through cpass writing its IR file and the side-door text, then the separate back end."""
    stem = unit[:-2]
    with open(tmp_path / f"{stem}.side", "w") as side:
        r = subprocess.run([str(CPASS), "-Xa", *args, "-r", f"{stem}.ir", unit], cwd=tmp_path, stdout=side,
                           stderr=subprocess.PIPE, text=True)
    assert r.returncode == 0, r.stderr[-3000:]
    assert (tmp_path / f"{stem}.ir").stat().st_size > 0
    checked(BACK_END, f"{stem}.ir", f"{stem}.side", "-asmx", "./as32", *yargs, "-o", obj, cwd=tmp_path)
    return tmp_path / obj


def views(tmp_path, obj):
    """What must agree between the two objects, the file name left out."""
    def out(*command):
        return checked(*command, obj, cwd=tmp_path).stdout.replace(obj.name, "OBJ")
    sections = [line.split("]", 1)[1] for line in out("readelf", "-SW").splitlines() if line.strip().startswith("[")]
    return {"objdump -dr": out("objdump", "-dr"), "objdump -s": out("objdump", "-s"),
            "readelf -S": sections, "readelf -s": out("readelf", "-sW")}


@pytest.mark.parametrize("name, args, yargs", CASES, ids=[f"{c[0]}{''.join(c[1])}" for c in CASES])
def test_ir_file_back_end_makes_the_in_process_object(tmp_path, name, args, yargs):
    assert BACK_END.is_file(), f"{BACK_END} is not built"
    source = PROGRAMS[name]
    assembler(tmp_path)
    direct = views(tmp_path, in_process(tmp_path, source, args, yargs))
    separate = views(tmp_path, through_ir_file(tmp_path, args, yargs))
    for view in direct:
        assert separate[view] == direct[view], view
    readable(tmp_path, tmp_path / "ir.o")
    expected = gcc_outcome(tmp_path, {"t.c": source})
    assert outcome(link(tmp_path, [tmp_path / "ir.o"], name="ir")) == expected
    assert outcome(link(tmp_path, [tmp_path / "in.o"], name="in")) == expected


def test_section_switches_stay_beside_their_data(tmp_path):
    """Every data item that a function writes follows a section switch on the side-door text;
    none of them reaches the procedure."""
    (tmp_path / "t.c").write_text(PROGRAMS["images"])
    assembler(tmp_path)
    through_ir_file(tmp_path, (), ())
    side = (tmp_path / "t.side").read_text()
    data = [line for line in side.splitlines() if not line.startswith("\t.stab") and not line.startswith("\t.xstabs")]
    assert data[0] == '\t.file\t"t.c"'
    assert data[1] in ("\t.section\t.rodata", "\t.section\t.data1"), data
    text = run(BACK_END, "t.ir", "t.side", "-asmx", "./as32", "-S", "ir.s", cwd=tmp_path)
    assert text.returncode == 0, text.stderr
    assert "cheater" not in (tmp_path / "ir.s").read_text()


# -pic: the back end's own argument, withholding %ebx.
@pytest.mark.parametrize("yargs", [(), ("-pic",)], ids=["plain", "pic"])
@pytest.mark.parametrize("name", SELFCHECK)
def test_self_checking_programs_through_the_ir_file(tmp_path, name, yargs):
    assert BACK_END.is_file(), f"{BACK_END} is not built"
    assembler(tmp_path)
    objects = []
    for unit in units(name):
        (tmp_path / unit.name).write_text(unit.read_text())
        objects.append(through_ir_file(tmp_path, (), yargs, unit=unit.name, obj=f"{unit.stem}.o"))
    checked(*LINK, *objects, i386rt_archive(), "-o", name, cwd=tmp_path)
    r = run_program(tmp_path / name)
    assert (r.returncode, r.stdout) == (0, "ok\n"), r.stdout


def test_damaged_ir_file_is_refused(tmp_path):
    (tmp_path / "t.c").write_text(PROGRAMS["literals"])
    assembler(tmp_path)
    through_ir_file(tmp_path, (), ())
    record = (tmp_path / "t.ir").read_bytes()
    bad_left = bytearray(record)
    bad_left[104 + 32:104 + 36] = (0x7ffffff0).to_bytes(4, "little")  # the first triple's left operand
    for damaged, message in ((record[:50], "IR file: a record of 50 bytes is shorter than its header\n"),
                             (bytes(bad_left), "IR file: node reference 2147483632 lies in no node area\n")):
        (tmp_path / "bad.ir").write_bytes(damaged)
        r = run(BACK_END, "bad.ir", "t.side", "-asmx", "./as32", "-S", "bad.s", cwd=tmp_path)
        assert (r.returncode, r.stderr) == (1, message)
        assert not (tmp_path / "bad.s").exists()
