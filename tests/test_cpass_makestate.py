"""cpass's makestate record and the global-name prefix of statics made global under -dg."""
import os
import re
import socket
import struct
import subprocess

import pytest

from cpass_util import CPASS

PREFIX = r"\.XA[A-Za-z0-9_$]{13}\."


def run(tmp_path, source, *args, env=None):
    (tmp_path / "t.c").write_text(source)
    (tmp_path / "inc.h").write_text("int i;\n")
    return subprocess.run([str(CPASS), "-Xa", *args, "t.c"], cwd=tmp_path, capture_output=True, text=True,
                          timeout=60, env=env)


@pytest.fixture
def with_deps(env):
    def _with(value):
        e = dict(env)
        e["MORVANE_DEPENDENCIES"] = value
        return e
    return _with


def test_dependency_line_is_appended(tmp_path, with_deps):
    (tmp_path / "deps").write_text("old: line\n")
    r = run(tmp_path, '#include "inc.h"\nint x;\n', env=with_deps("deps prog.o"))
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "deps").read_text() == "old: line\nprog.o:  t.c ./inc.h\n"


@pytest.mark.parametrize("value,source", [
    ("deps", "int x;\n"),
    ("deps prog.o", "int x = ;\n"),
])
def test_nothing_is_written(tmp_path, with_deps, value, source):
    run(tmp_path, source, env=with_deps(value))
    assert not (tmp_path / "deps").exists()


def test_unwritable_record(tmp_path, with_deps):
    r = run(tmp_path, "int x;\n", env=with_deps("/nonexistent/deps prog.o"))
    assert r.returncode == 1
    assert r.stderr == "Error opening /nonexistent/deps\n.make.state information for target prog.o not written\n"


def test_statics_made_global_under_dg(tmp_path):
    names = []
    for _ in range(2):
        r = run(tmp_path, "static int s = 1;\nint f(void) { return s; }\n", "-dg")
        assert r.returncode == 0, r.stderr
        m = re.search(r"^\t\.globl\t(%ss)$" % PREFIX, r.stdout, re.M)
        assert m, r.stdout
        assert "\n%s:\n" % m.group(1) in r.stdout
        subprocess.run(["as", "--32", "-o", str(tmp_path / "t.o")], input=r.stdout, text=True, check=True)
        names.append(m.group(1))
    assert names[0] != names[1]


def test_no_prefix_with_noglobal(tmp_path):
    r = run(tmp_path, "static int s = 1;\n", "-dg", "-noglobal")
    assert r.returncode == 0, r.stderr
    assert ".XA" not in r.stdout


ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_$"


def test_prefix_holds_the_resolvers_host_address(tmp_path):
    """The five characters after ".XA" code bits 0-29 of the host's first address as the resolver
    gives it (the bytes in network order read as a little-endian word)."""
    try:
        address = struct.unpack("<I", socket.inet_aton(socket.gethostbyname(os.uname().nodename)))[0]
    except OSError:
        address = 0
    r = run(tmp_path, "static int s = 1;\n", "-dg")
    assert r.returncode == 0, r.stderr
    prefix = re.search(r"G=(%s)" % PREFIX, r.stdout).group(1)
    coded = sum(ALPHABET.index(c) << (6 * i) for i, c in enumerate(prefix[3:8]))
    assert coded == address & 0x3FFFFFFF
