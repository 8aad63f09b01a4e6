"""sfilemeld's command line: usage, option values, version, and errors that leave the output
untouched."""
import pathlib
import re
import shutil
import subprocess
import tempfile

import pytest

from conftest import other_user  # noqa: F401
from sfilemeld_util import SFILEMELD, add_delta, fork, lines, meld, no_locks, restamp, sccs

USAGE = ("Usage: sfilemeld [-s] [-S] [-r] [-l] [-o output] [-p pwsname] "
         "[-C fromclrname toclrname] fromfile tofile\n")
BASE = [lines("a", "b"), lines("a", "b", "c")]


@pytest.mark.parametrize("args, rc, err", [
    (["-x", "A", "B"], 100, USAGE),
    (["-", "A", "B"], 100, USAGE),
    (["A"], 100, USAGE),
    (["A", "B", "C"], 100, USAGE),
    (["-r", "A", "B"], 100, USAGE),
    (["-o"], 1, "no output filename\n"),
    (["-p"], 1, "no parent workspace name\n"),
    (["-C"], 1, "missing first clear-file name\n"),
    (["-C", "x"], 1, "missing second clear-file name\n"),
    (["-A"], 1, "no ancestor filename\n"),
    (["-M"], 1, "no mergefile filename\n"),
    (["-c"], 1, "no clearfile filename\n"),
])
def test_usage_and_missing_values(tmp_path, args, rc, err):
    r = meld(*args, cwd=tmp_path)
    assert (r.returncode, r.stderr, r.stdout) == (rc, err, "")


def test_version(tmp_path):
    r = meld("-s", "-V", cwd=tmp_path)
    assert (r.returncode, r.stdout) == (0, f"{SFILEMELD}: Crewline 2.1 12/16/98\n")


def test_report_without_names(tmp_path):
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b", "c", "d"), "a side")
    r = meld("-l", "-s", a, b, cwd=tmp_path)
    assert r.returncode == 1
    assert r.stdout == 'Contents change in fromfile, ""\nNo renames\nNeither file currently in conflict\n'


def test_not_an_sfile(tmp_path):
    a, b = fork(tmp_path, BASE)
    junk = tmp_path / "s.junk"
    junk.write_text("hello\n")
    before = b.read_bytes()
    r = meld(junk, b, cwd=tmp_path)
    assert r.returncode == 100
    assert r.stderr.startswith("sfilemeld: ") and str(junk) in r.stderr
    assert b.read_bytes() == before
    no_locks(b.parent)


def test_missing_source(tmp_path):
    a, b = fork(tmp_path, BASE)
    r = meld(tmp_path / "s.none", b, cwd=tmp_path)
    assert r.returncode == 100 and "s.none" in r.stderr
    no_locks(b.parent)


def test_text_against_binary(tmp_path):
    a, b = fork(tmp_path, BASE)
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "f.c").write_text(BASE[0])
    sccs("admin", "-b", "-if.c", "-ybinary", "s.f.c", cwd=bin_dir)
    (bin_dir / "f.c").unlink()
    add_delta(bin_dir, lines("a", "b", "binary"), "bin side")
    before = b.read_bytes()
    r = meld(bin_dir / "s.f.c", b, cwd=tmp_path)
    assert r.returncode == 100
    assert (f'File "{bin_dir / "s.f.c"}" has incompatible type with file "{b}"(text/binary)'
            in r.stderr)
    assert b.read_bytes() == before
    no_locks(b.parent)


def test_output_in_missing_directory(tmp_path):
    """The lock beside an output in a missing directory cannot be made: an error at once, not
    minutes of waiting, and nothing changed or left behind."""
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b", "c", "d"), "a side")
    before = b.read_bytes()
    r = meld("-o", tmp_path / "no" / "s.f.c", a, b, cwd=tmp_path)
    assert r.returncode == 100
    assert f'SCCS error for file "{b}" - cannot create lock file (cm4)' in r.stderr
    assert b.read_bytes() == before
    assert not (tmp_path / "no").exists()
    no_locks(a.parent, b.parent, tmp_path)


@pytest.mark.parametrize("output", [[], ["-o", "out/s.f.c"]], ids=["in place", "-o"])
@pytest.mark.parametrize("damage", [
    lambda d, at: d[:at + 3] + b"9" + d[at + 4:],  # a statistics digit changed
    lambda d, at: restamp(d[:at + 3] + b"-1   " + d[at + 8:]),  # a count no line has, the sum made right
], ids=["digit", "negative count"])
@pytest.mark.parametrize("damaged", ["from", "to"])
def test_a_damaged_input_changes_no_file(tmp_path, damaged, damage, output):
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b", "c", "d"), "a side")
    (tmp_path / "out").mkdir()
    bad = a if damaged == "from" else b
    data = bad.read_bytes()
    bad.chmod(0o644)
    bad.write_bytes(damage(data, data.index(b"\x01s ")))
    assert sccs("val", bad, cwd=tmp_path, check=False).returncode != 0
    before = {p: p.read_bytes() for p in (a, b)}
    r = meld(*output, a, b, cwd=tmp_path)
    assert r.returncode == 100
    assert f'SCCS file "{bad}" is corrupted' in r.stderr
    assert {p: p.read_bytes() for p in (a, b)} == before
    assert list((tmp_path / "out").iterdir()) == []
    no_locks(a.parent, b.parent)


# Flag lines in place of an input's "^Af e 0": CSSC's val is the judge of each.
FLAG_LINES = [
    b"\x01f\x7f e 0", b"\x01f\x01e 0", b"\x01f \x00\x000", b"\x01fe 0", b"\x01f\te 0", b"\x01f", b"\x01f ",
    b"\x01f  e 0", b"\x01f e0", b"\x01f e", b"\x01f e 2", b"\x01f e  0", b"\x01f e 0\x00", b"\x01f E 0",
    b"\x01f a", b"\x01f \x01 0", b"\x01f d", b"\x01f d x", b"\x01f d .1", b"\x01f d 1..1", b"\x01f d 1.0.1",
    b"\x01f d 1.1.1.1.1", b"\x01f d 32768", b"\x01f c 0", b"\x01f c -1", b"\x01f f 32768", b"\x01f f 1x",
    # taken by CSSC
    b"\x01f e 0 ", b"\x01f e 01", b"\x01f z 0", b"\x01f q ", b"\x01f b \x00", b"\x01f d 1.1.", b"\x01f d 1.1.0",
    b"\x01f d 32767", b"\x01f c 32767", b"\x01f f 1",
    # the lock list, whose negative numbers are ranges
    b"\x01f l 1-3", b"\x01f l -1", b"\x01f l 1,-1", b"\x01f l 1 2-3", b"\x01f l 1,\t-1", b"\x01f l 1", b"\x01f l 1,2",
    b"\x01f l a", b"\x01f l 1-", b"\x01f l 1,,2-3", b"\x01f l 1x-2", b"\x01f l 99999999999", b"\x01f l",
    # numbers as the commands keep them (32 bits, a release in 16) and zeros that end a default SID
    b"\x01f d 1.0.0.0", b"\x01f d 1.0.0", b"\x01f d 1.1.0.0", b"\x01f d 1.0.1", b"\x01f d 1..", b"\x01f d 1.0.",
    b"\x01f d 65536", b"\x01f d 1.1.1.1.0", b"\x01f d 1.1.1.0", b"\x01f d 1.1.1.1.", b"\x01f d 65537",
    b"\x01f d 1.0", b"\x01f d 1.99999", b"\x01f c 65537", b"\x01f f 0001",
    b"\x01f f 99999999999", b"\x01f c 98304",
]


@pytest.mark.parametrize("output", [[], ["-o", "out/s.f.c"]], ids=["in place", "-o"])
@pytest.mark.parametrize("flag", FLAG_LINES, ids=[repr(f)[2:-1] for f in FLAG_LINES])
@pytest.mark.parametrize("damaged", ["to", "from"])
def test_a_flag_line_cssc_rejects_is_damage(tmp_path, damaged, flag, output):
    """A merge is written only from inputs whose flag lines CSSC takes, and CSSC takes the
    merge; any other input is refused as damaged (its checksum made right)."""
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b", "c", "d"), "a side")
    (tmp_path / "out").mkdir()
    bad = b if damaged == "to" else a
    data = bad.read_bytes()
    assert data.count(b"\n\x01f e 0\n") == 1
    bad.chmod(0o644)
    bad.write_bytes(restamp(data.replace(b"\n\x01f e 0\n", b"\n" + flag + b"\n")))
    taken = sccs("val", bad, cwd=tmp_path, check=False).returncode == 0
    before = {p: p.read_bytes() for p in (a, b)}
    r = meld(*output, a, b, cwd=tmp_path)
    if taken and r.returncode == 100:
        # A default SID that names no delta: CSSC's get cannot use that file either.
        assert "could not find a leaf delta for default SID" in r.stderr, r.stderr
        assert sccs("get", "-p", bad, cwd=tmp_path, check=False).returncode != 0
        assert {p: p.read_bytes() for p in (a, b)} == before
        assert list((tmp_path / "out").iterdir()) == []
    elif taken:
        assert 0 <= r.returncode <= 4, r.stderr
        merged = tmp_path / "out/s.f.c" if output else b
        v = sccs("val", merged, cwd=tmp_path, check=False)
        assert v.returncode == 0, v.stdout + v.stderr
    else:
        assert r.returncode == 100 and f'SCCS file "{bad}" is corrupted' in r.stderr, (r.returncode, r.stderr)
        assert {p: p.read_bytes() for p in (a, b)} == before
        assert list((tmp_path / "out").iterdir()) == []
    no_locks(a.parent, b.parent)


@pytest.mark.parametrize("field, value", [
    ("date", b"-2147483648/12/27"),
    ("date", b"99/99/99 99:99:9x"),
    ("sid", b"1.2147483647"),
    ("sid", b"2147483647.1"),
])
@pytest.mark.parametrize("args", [[], ["-s"]])
def test_numbers_out_of_range_are_malformed_entries(tmp_path, field, value, args):
    """The newest delta entry of a/s.f.c with a field no int holds, checksum made right."""
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b", "c", "d"), "a side")
    data = a.read_bytes()
    start = data.index(b"\x01d D ") + 5
    words = data[start:data.index(b"\n", start)].split(b" ")
    sid, date = words[0], b" ".join(words[1:3])
    old = sid if field == "sid" else date
    a.chmod(0o644)
    a.write_bytes(restamp(data[:start] + data[start:].replace(old, value, 1)))
    before = {p: p.read_bytes() for p in (a, b)}
    r = meld(*args, a, b, cwd=tmp_path)
    assert r.returncode != 0
    # CSSC rejects some of these too: then the error says the file is corrupted.
    assert re.search(f'(Malformed delta entry at line 3 of file|SCCS file) "{re.escape(str(a))}".*'
                     r'\(Error (2039|2043)\)', r.stderr), r.stderr
    assert {p: p.read_bytes() for p in (a, b)} == before
    no_locks(a.parent, b.parent)


def test_an_unwritable_directory_fails_at_once_not_as_a_busy_lock(other_user):
    """The lock cannot be made where its user may not write: an error, not ten waits."""
    base = pathlib.Path(tempfile.mkdtemp(prefix="meld_"))  # a place the other user reaches
    try:
        a, b = fork(base, [lines("a", "b")])
        add_delta(a.parent, lines("a", "b", "c"), "a side")
        for p in (base, a.parent, b.parent):
            p.chmod(0o755)
        for s in (a, b):
            s.chmod(0o644)
        kept = b.read_bytes()
        r = subprocess.run([str(other_user.program("sfilemeld")), str(a), str(b)], cwd=str(base),
                           capture_output=True, text=True, timeout=60, **other_user.kw)
        assert r.returncode == 100 and "(Error 2068)" in r.stderr, r.stderr  # within the hang guard
        assert b.read_bytes() == kept
    finally:
        shutil.rmtree(base, ignore_errors=True)
