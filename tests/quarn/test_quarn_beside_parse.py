"""quarn translates on a thread of its own while the front end parses on: the messages of both
sides keep the order of the program's steps, and a fatal error of quarn's ends the run before
anything the front end found further on is reported."""
import pytest

from quarn_util import assembler, quarn

MALFORMED = "#pragma redefine_extname 1\n"
WARNING = '"t.c", line %d: warning: ignoring malformed #pragma redefine_extname'


def steps(stderr):
    """The trace lines of the side door and of the entry points, and the front end's messages."""
    wanted = ("sdGlobal", "sdWordN", "Entered yIR", "Exited yIR", '"t.c"')
    return [l for l in stderr.splitlines() if l.startswith(wanted)]


def test_messages_of_both_sides_in_order(tmp_path):
    source = ("int d = 5;\n" + MALFORMED + "int e = 6;\nint f(void) { return e; }\n" + MALFORMED +
              "int g(void) { return d; }\nint h(void) { return 1 }\n")
    r = quarn(tmp_path, source, "-asmx", "./as32", "-di", "-v", "-S", "t.s")
    assert r.returncode == 2
    assert steps(r.stderr) == [
        'sdGlobal(0, "d")', "sdWordN(0, 5)", WARNING % 2, 'sdGlobal(0, "e")', "sdWordN(0, 6)",
        "Entered yIR() for f", "Exited yIR() for f", WARNING % 5, "Entered yIR() for g", "Exited yIR() for g",
        '"t.c", line 7: syntax error before or at: }']


# A routine named like the offset table that -pic declares with the first routine is fatal in
# quarn; the front end has parsed on by then, into warnings and an error that must not show.
REDEFINED = "Bad redefinition of _GLOBAL_OFFSET_TABLE_ in yDefineEntry()\n"


@pytest.mark.parametrize("later", [
    "",
    "".join("int f%d(int a) { return a + %d; }\n" % (i, i) for i in range(3000)),
    "".join("int f%d(int a) { return a + %d; }\n%s" % (i, i, MALFORMED) for i in range(300)),
], ids=["error-next", "many-routines", "warnings"])
@pytest.mark.parametrize("output", [("-o", "t.o"), ("-S", "t.s"), ("-a", "-o", "t.o")],
                         ids=["object", "text", "assembler"])
def test_fatal_error_of_quarn_ends_the_run_there(tmp_path, later, output):
    assembler(tmp_path)
    source = ("int a(void) { return 1; }\nint _GLOBAL_OFFSET_TABLE_(void) { return 2; }\n" + later +
              "int z(void) { return 3 }\n")
    r = quarn(tmp_path, source, "-asmx", "./as32", "-pic", *output)
    assert (r.returncode, r.stderr, r.stdout) == (1, REDEFINED, "")
    assert sorted(p.name for p in tmp_path.iterdir()) == ["as32", "t.c"]


def test_verbose_trace_stops_at_the_fatal_error(tmp_path):
    source = "int a(void) { return 1; }\nint _GLOBAL_OFFSET_TABLE_(void) { return 2; }\n" + MALFORMED * 3
    r = quarn(tmp_path, source + "int b(void) { return 3; }\n", "-asmx", "./as32", "-pic", "-v", "-o", "t.o")
    assert r.returncode == 1
    assert r.stderr.splitlines()[2:] == ["Entered yIR() for a", "Exited yIR() for a",
                                         "Entered yIR() for _GLOBAL_OFFSET_TABLE_", REDEFINED.rstrip("\n")]


def outcome_of(tmp_path, source, yargs, args):
    """Status, output streams and the files a run leaves (then removed), quarn's CPU time left out."""
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, args=args)
    stderr = [l for l in r.stderr.splitlines() if not l.startswith("Quarn consumed")]
    files = {}
    for p in sorted(tmp_path.iterdir()):
        files[p.name] = p.read_bytes()
        p.unlink()
    return r.returncode, r.stdout, stderr, files


UNIT = "".join("static int t%d[2] = { %d, 1 };\nint c%d;\nint f%d(int a) { c%d = a; return t%d[a & 1] * 2.5; }\n"
               % ((i,) * 6) for i in range(200))
FATAL = "int a(void) { return 1; }\nint _GLOBAL_OFFSET_TABLE_(void) { return 2; }\n" + UNIT


# -H (the include list on standard error) keeps quarn on the compiling thread: each run must
# leave what that one leaves, byte for byte.
@pytest.mark.parametrize("source, yargs, args", [
    (UNIT + 'asm(".globl marker");\n', ("-o", "t.o"), ("-Xa",)),
    (UNIT, ("-S", "t.s", "-v"), ("-Xa",)),
    (UNIT, ("-a", "-o", "t.o"), ("-Xa", "-o", "side.s")),
    (UNIT + MALFORMED + UNIT.replace("int f", "int g").replace("t", "u").replace("c", "d") + "int z(void) {",
     ("-S", "t.s", "-v"), ("-Xa",)),
    (FATAL, ("-pic", "-o", "t.o"), ("-Xa",)),
    (FATAL, ("-pic", "-v", "-S", "t.s"), ("-Xa", "-o", "side.s")),
], ids=["object", "text", "side-door-text", "warning-and-error", "fatal", "fatal-side-door-text"])
def test_same_as_in_one_thread(tmp_path, source, yargs, args):
    # the same directory for both: the stabs name it
    beside = outcome_of(tmp_path, source, yargs, args)
    assert outcome_of(tmp_path, source, yargs, ("-H", *args)) == beside
