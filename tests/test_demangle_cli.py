"""dem_cli, the test front end of the name demangler (build tree, not staged)."""
import subprocess

import pytest

from conftest import BUILD

DEM_CLI = BUILD / "analyzer" / "demangle" / "dem_cli"


def dem(*args, input=None):
    return subprocess.run([str(DEM_CLI), *args], input=input, capture_output=True, timeout=60)


@pytest.mark.parametrize("args, out", [
    (["main"], b"0\tmain\n"),
    (["f__FiPCc"], b"0\tf(int,const char*)\n"),
    (["foo.bar"], b"1\tfoo.bar\n"),
    (["__sti__foo_cc_Fv", "__ct__3FooFv"], b"0\tfoo_cc:__sti\n0\tFoo::Foo(void)\n"),
    (["__0oGRHostsctPCc"], b"0\tRHosts::RHosts(const char*)\n"),
    (["$pDFooIbar__x__T"], b"0\t+[Foo bar:x:]\n"),
    (["__0FBf6DVec76DVec7i__"], b"0\tf(Vec<Vec<int>>)\n"),
    (["A__pt__13_10B__pt__2_i"], b"0\tA<B<int> >\n"),
    (["f__FVi"], b"1\tf__FVi\n"),
    (["__sti____"], b"1\t__sti____\n"),
    (["-n", "f__FCPFi_v"], b"0\tf(void (*const)(int))\n"),
    (["-n", "__1x"], b"0\tx\n"),
    (["-l", "5", "f__Fi"], b"-1\tf(int\n"),
    (["-l", "6", "f__Fi"], b"-1\tf(int)\n"),
    (["-l", "7", "f__Fi"], b"0\tf(int)\n"),
    (["-l", "0", "f__Fi"], b"-1\t\n"),
    (["-l", "-4", "f__Fi"], b"-1\t\n"),
    (["-l", "4", "foo.bar"], b"1\tfoo.\n"),
    (["-l", "10", "__0FEmainv"], b"-1\tmain(void)\n"),
    (["-l", "11", "__0FEmainv"], b"0\tmain(void)\n"),
    (["--", "-x"], b"1\t-x\n"),
    (["__1cDfoo6Fi_v_"], b"0\tvoid foo(int)\n"),
    (["-n", "__1cDfoo6Fi_v_"], b"0\tfoo(int)\n"),
    (["__1cBA2G6Mrk0_r0_"], b"0\tA&A::operator=(const A&)\n"),
    (["__1cDa$b_"], b"0\ta$b\n"),
    (["__1cDfoo"], b"0\tcDfoo\n"),
    (["__1cBQhaaaaaA_", "__1cBQbaaaaaaA_"], b"1\t__1cBQhaaaaaA_\n1\t__1cBQbaaaaaaA_\n"),
    (["-l", "13", "__1cDfoo6Fi_v_"], b"-1\tvoid foo(int)\n"),
    ([""], b"1\t\n"),
])
def test_names_from_arguments(args, out):
    r = dem(*args)
    assert (r.returncode, r.stdout, r.stderr) == (0, out, b"")


@pytest.mark.parametrize("args, stdin, out", [
    ([], b"main\nf__Fi\n__0FEmainv\n", b"0\tmain\n0\tf(int)\n0\tmain(void)\n"),
    ([], b"f__Fi", b"0\tf(int)\n"),
    ([], b"x__\n\nf__F\n", b"1\tx__\n1\t\n1\tf__F\n"),
    (["-n", "-l", "3"], b"f__Fi\n", b"-1\tf(i\n"),
    ([], b"", b""),
])
def test_names_from_stdin(args, stdin, out):
    r = dem(*args, input=stdin)
    assert (r.returncode, r.stdout, r.stderr) == (0, out, b"")


def test_cxfe1_limits_do_not_end_the_process():
    big = b"__1cDfoo6F" + b"pi" * 600 + b"_v_"
    r = dem(input=big + b"\n__1cDfoo_\n")
    assert (r.returncode, r.stdout, r.stderr) == (0, b"1\t" + big + b"\n0\tfoo\n", b"")


@pytest.mark.parametrize("args", [["-x"], ["-l"], ["-l", "abc"], ["-l", "12x"], ["-l", "99999999999"]])
def test_usage_errors(args):
    r = dem(*args, "main")
    assert r.returncode == 2
    assert r.stdout == b""
    assert r.stderr == b"usage: dem_cli [-n] [-l LEN] [NAME...]\n"


def test_large_names_are_not_fatal():
    names = ["f__F" + "i" * 401, "f__F" + "P" * 150 + "i", "__0FBfiN0000000kB",
             "__0F" + "0" * 769 + "M" + "x" * 40000 + "v", "x" * 10005]
    r = dem(input=("\n".join(names) + "\n").encode())
    assert r.returncode == 0 and r.stderr == b""
    lines = r.stdout.split(b"\n")
    assert lines[0] == b"1\t" + names[0].encode()
    assert lines[1] == b"1\t" + names[1].encode()
    assert lines[2] == b"0\tf(int" + b", int" * 400 + b")"
    assert lines[3] == b"1\t" + names[3].encode()[:8192]
    assert lines[4] == b"-1\t" + b"x" * 8192
