"""The listing of -S: tokens printed back one statement per line, with line numbers,
addresses, file starts and comments as asked."""
import pytest

from asmx_util import assemble, header

SOURCE = "/ top\nx: .long 1+2 ; .byte 3 / tail\n\tjmp x\n"


@pytest.mark.parametrize("opts, expected", [
    (["-S"], "/ top\nx : \n\t.long\t1 + 2; \n\t.byte\t3\t/ tail\n\tjmp\tx\n"),
    (["-SC"], "x : \n\t.long\t1 + 2; \n\t.byte\t3\n\tjmp\tx\n"),
    (["-Sb"], "/\t.bof\t\"t.s\"\t/ [internal]\n/ top\nx : \n\t.long\t1 + 2; \n\t.byte\t3\t/ tail\n\tjmp\tx\n"),
    (["-Sl"], "/ top\t\t\t\t\t\t\t/ # 1\nx : \t\t\t\t\t\t\t/ # 2\n\t.long\t1 + 2; \t\t\t\t\t/ # 2\n"
              "\t.byte\t3\t/ tail\t\t\t\t/ # 2\n\tjmp\tx\t\t\t\t\t/ # 3\n"),
    (["-Sa"], "/ top\t\t\t\t\t\t\t/\nx : \t\t\t\t\t\t\t/\t.text @ 00000000\n\t.long\t1 + 2; \t\t\t\t\t/\n"
              "\t.byte\t3\t/ tail\t\t\t\t/\n\tjmp\tx\t\t\t\t\t/\t.text @ 00000005\n"),
    (["-Sa", "+Sa", "-S"], "/ top\nx : \n\t.long\t1 + 2; \n\t.byte\t3\t/ tail\n\tjmp\tx\n"),
])
def test_listing_layout(run, workdir, opts, expected):
    r = assemble(run, workdir, SOURCE, *opts)
    assert (r.stdout, r.stderr, r.returncode) == (expected, "", 0)
    assert not (workdir / "t.o").exists()


def test_tokens(run, workdir):
    source = '.section .d,"aw",@progbits\n.long a\\*2, <o>b, c@GOT, %eax\n.float -1.5\n.string "x\\n"\n'
    r = assemble(run, workdir, source, "-S")
    assert r.stdout.splitlines()[:4] == [
        '\t.section\t.d, "aw", @progbits ', "\t.long\ta \\* 2,  <o> b, c@GOT , %eax", "\t.float\t - 1.5",
        '\t.string\t"x\\n"']


def test_transition_names_in_listing(run, workdir):
    r = assemble(run, workdir, ".long _f, Lx, main, g\n", "-S", "-T")
    assert r.stdout == "\t.long\tf, .Lx, main, g._$_\n"


def test_listing_file_and_object_again(run, workdir):
    r = assemble(run, workdir, ".long 1\n", "-S", "-o", "t.lst")
    assert (r.stdout, r.stderr, r.returncode) == ("", "", 0)
    assert (workdir / "t.lst").read_text() == "\t.long\t1\n"
    r = assemble(run, workdir, ".long 1\n", "-S", "+S")
    assert (r.stdout, r.returncode) == ("", 0)
    assert (workdir / "t.o").exists()


def test_unopenable_listing_goes_to_stdout(run, workdir):
    r = assemble(run, workdir, ".long 1\n", "-S", "-o", "/nonexistent/t.lst")
    assert r.stderr == header() + '\t"", line 0 : Warning: disassembler file was not opened: /nonexistent/t.lst\n'
    assert (r.stdout, r.returncode) == ("\t.long\t1\n", 0)


def test_listing_errors_leave_no_file(run, workdir):
    r = assemble(run, workdir, "MOVL\n", "-S", "-o", "t.lst")
    assert r.returncode == 127
    assert not (workdir / "t.lst").exists()


def test_statement_ends_in_listing(run, workdir):
    r = assemble(run, workdir, "nop;nop ;\n;\n", "-S")
    assert (r.stdout, r.returncode) == ("\tnop\t; \n\tnop\t; \n; \n", 0)
