"""asmx's command line: usage, inputs, the output name, options, diagnostics and exit statuses."""
import pytest

from asmx_util import ASMX, USAGE, VERSION, assemble, diag, header


@pytest.mark.parametrize("args", [[], ["-n"], ["-o", "x.o"], ["-Kpic", "-T"]])
def test_usage_without_input(run, args):
    r = run([ASMX, *args])
    assert (r.stderr, r.returncode) == (USAGE % ASMX, 1)


def test_nonexistent_input(run):
    r = run([ASMX, "nosuch.s"])
    assert (r.stderr, r.returncode) == ("Nonexistent file : nosuch.s\n", 1)


@pytest.mark.parametrize("output", ["x.s", "./x.s"])
def test_o_never_overwrites_an_input(run, workdir, output):
    (workdir / "x.s").write_text(".long 1\n")
    r = run([ASMX, "-o", output, "x.s"])
    assert (r.stderr, r.returncode) == ('Assembler: -o would overwrite input file "x.s"\n', 1)
    assert (workdir / "x.s").read_text() == ".long 1\n"


def test_default_output_that_is_the_input(run, workdir):
    (workdir / "x.s").write_text(".long 1\n")
    (workdir / "x.o").hardlink_to(workdir / "x.s")
    r = run([ASMX, "x.s"])
    assert (r.stderr, r.returncode) == ('Assembler: Input file is the same as output file "x.o"\n', 1)
    assert (workdir / "x.s").read_text() == ".long 1\n"


def test_version_then_assembly_goes_on(run, workdir):
    r = assemble(run, workdir, ".long 1\n", "-V")
    assert (r.stderr, r.returncode) == (f"as: {VERSION}\n", 0)


@pytest.mark.parametrize("opts, text, status", [
    (["-Kfoo"], "Unknown -K option", 0),
    (["-K", "foo"], "Unknown -K option", 0),
    (["-Yq,d"], "Unknown -Y suboption", 0),
    (["-dl"], "-dl option is ignored", 0),
    (["-w"], "Illegal flag (w) - ignored", 0),
    (["-Qx"], "Unknown -Q suboption", 127),
    (["-Sz"], "-Sz unknown option", 127),
    (["-xq"], "-xq unknown option", 127),
    (["-dq"], "-dq unknown option", 127),
])
def test_option_diagnostics(run, workdir, opts, text, status):
    r = assemble(run, workdir, ".long 1\n", *opts)
    assert r.returncode == status
    assert r.stderr == header() + f'\t"", line 0 : {"Warning: " if status == 0 else ""}{text}\n'


@pytest.mark.parametrize("opts", [["-Kpic"], ["-K", "pic"], ["-KPIC"], ["-Qy"], ["-Qn"], ["-xF"], ["-Q", "y", "-n", "-L", "-T", "-s", "-u", "-M", "-R", "-F"]])
def test_accepted_options(run, workdir, opts):
    r = assemble(run, workdir, ".long 1\n", *opts)
    assert (r.stderr, r.returncode) == ("", 0)


@pytest.mark.parametrize("opts, message", [
    (["-b", "-m"], "M4 does not have browser support, turning off browser (-b) option\n"),
    (["-m", "-b"], "M4 does not have browser support, disabling browser (-b) option\n"),
])
def test_browser_and_m4_exclude_each_other(run, workdir, opts, message):
    (workdir / "cm4defs").write_text("")
    r = assemble(run, workdir, ".long 1\n", *opts, "-Ym,/usr/bin", f"-Yd,{workdir}")
    assert (r.stderr, r.returncode) == (message, 0)


def test_i_is_ignored_with_the_preprocessor(run, workdir):
    r = assemble(run, workdir, ".long 1\n", "-P", "-i")
    assert r.stderr == "Option -i ignored when preprocessor (option -P) or browser (-b option) are used\n"
    assert r.returncode == 0


def test_standard_input_is_named_stdin(run):
    r = run([ASMX, "-"], input=".long 1\nMOVL\n")
    assert r.returncode == 127
    assert r.stderr.startswith(header() + diag("Illegal mnemonic", "<stdin>", 2))


def test_header_names_the_first_file_directive(run, workdir):
    r = assemble(run, workdir, '.file "first.s"\n.file "second.s"\nMOVL\n')
    assert r.stderr.startswith(header("second.s") + diag("Illegal mnemonic", line=3))
    r = assemble(run, workdir, 'MOVL\n.file "late.s"\nMOVL\n')
    assert r.stderr.startswith(header() + diag("Illegal mnemonic"))


def test_warning_keeps_status_zero(run, workdir):
    r = assemble(run, workdir, ".section .data\n", "-T")
    assert r.stderr == header() + diag(".section has obsolete semantics in transition mode", warning=True)
    assert r.returncode == 0


def test_error_removes_an_old_output(run, workdir):
    (workdir / "t.o").write_text("old")
    r = assemble(run, workdir, "MOVL\n")
    assert r.returncode == 127
    assert not (workdir / "t.o").exists()
    (workdir / "t.o").write_text("old")
    r = assemble(run, workdir, ".long 1\n")
    assert (r.stderr, r.returncode) == ("", 0)


@pytest.mark.parametrize("errors, goodbye", [(30, False), (31, True)])
def test_thirty_errors_finish_the_pass(run, workdir, errors, goodbye):
    r = assemble(run, workdir, "eax\n" * (errors + 5 if goodbye else errors))
    lines = r.stderr.splitlines(keepends=True)
    assert lines[0] == header()
    assert lines[1:31] == [diag("syntax error", line=n) for n in range(1, 31)]
    assert lines[31:] == (["Too many errors - Goodbye\n"] if goodbye else [])
    assert r.returncode == 127


def test_inputs_share_one_run(run, workdir):
    (workdir / "a.s").write_text(".globl x\nx: .long 1\n")
    (workdir / "b.s").write_text("\n\nx: .long 2\n")
    r = run([ASMX, "a.s", "b.s"])
    assert r.stderr == header() + diag("multiply defined label", "b.s", 3)
    assert r.returncode == 127
