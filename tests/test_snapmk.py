"""snapmk on a workspace of CSSC s-files made at test time: snapmark files made, updated,
checked, extracted (clear files and rebuilt s-files) and compared."""
import os
import re
import shutil
import stat
import time

import pytest

from conftest import STAGE, sccs

SNAPMK = STAGE / "bin" / "snapmk"
WORKSPACE = STAGE / "bin" / "workspace"

LEGEND = """\
#
# This snapmark was created from the SCCS files located under
# the workspace (or directory):

{ws}

# To use this snapmark to extract the specified deltas for the files
# listed below you must have access to the above directory or some
# other directory that contains a copy of the same SCCS source hierarchy.
# The file names listed below are relative to the workspace.
#
# This file may be checked in to SCCS.
# Lines that begin with a # anywhere in the file are ignored.
#
# Format:
# sfilename (previously SID) date time user hex hex hex hex hex hex hex hex
#
# First four hex's are the SCCS Mergeable Id of the root delta of the
# containing delta tree.
# Last four hex's are the SMID of the desired delta.

"""


def checksum(data, end=None):
    """The weighted byte sum of the bytes before END (default: before the final "#CS=" line),
    folded to 16 bits."""
    if end is None:
        last = data.rstrip(b"\n").rfind(b"\n") + 1
        end = last if data.startswith(b"#CS=", last) else len(data)
    body = data[:end]
    total = 0
    for start in range(0, len(body), 65536):
        for pos in range(start, min(start + 65536, len(body))):
            total += body[pos] * (((pos + 1) % 8) + 3)
        for _ in range(2):
            total = (total >> 16) + (total & 0xFFFF)
    return total


def test_checksum_reference():
    assert checksum(b"abc") == 1472


def new_delta(d, name, text, comment, sid=None, branch=False, env=None):
    """A delta of D/SCCS/s.NAME with TEXT (from SID, on a new branch with BRANCH)."""
    args = ["-s", "-e"] + (["-b"] if branch else []) + ([f"-r{sid}"] if sid else []) + [f"SCCS/s.{name}"]
    sccs("get", *args, cwd=d, env=env)
    (d / name).write_text(text)
    sccs("delta", "-s", f"-y{comment}", f"SCCS/s.{name}", cwd=d, env=env)


def make_sfile(d, name, texts, env=None):
    (d / "SCCS").mkdir(parents=True, exist_ok=True)
    (d / name).write_text(texts[0])
    sccs("admin", f"-i{name}", "-fb", "-yfirst", f"SCCS/s.{name}", cwd=d, env=env)
    (d / name).unlink()
    for i, text in enumerate(texts[1:], 2):
        new_delta(d, name, text, f"delta {i}", env=env)


@pytest.fixture
def ws(run, tmp_path, env):
    """W/dir/a.c with 1.1, 1.2; W/dir/b.c with 1.1, 1.2 and a branch 1.1.1.1; data deltas."""
    w = tmp_path / "W"
    assert run([WORKSPACE, "create", w]).returncode == 0
    d = w / "dir"
    make_sfile(d, "a.c", ["one\n", "one\ntwo\n"], env)
    make_sfile(d, "b.c", ["uno\n", "uno\ndos\n"], env)
    new_delta(d, "b.c", "uno\nbranch\n", "on a branch", sid="1.1", branch=True, env=env)
    assert run([WORKSPACE, "updatenames", "-z", w]).returncode == 0
    return w


def snapmk(run, ws, *args, **kw):
    return run([SNAPMK, *args], cwd=kw.pop("cwd", ws), **kw)


def entries(path):
    return [line for line in path.read_text().splitlines()[1:] if line and not line.startswith("#") and
            not line.startswith("/")]


def test_create_writes_header_entries_and_checksum(run, ws):
    r = snapmk(run, ws, "create", "-c", "first", "dir")
    assert r.returncode == 0, r.stderr
    assert r.stdout == f"Workspace: {ws}\n\nsnapmark: dir/a.c 1.2\nsnapmark: dir/b.c 1.2\n\n\t  2 files snapmarked\n"
    data = (ws / "snapmark.out").read_bytes()
    text = data.decode()
    lines = text.splitlines(keepends=True)
    assert lines[:3] == ["VERSION 1\n", "# Snapmark File\n", "#\n"]
    assert re.fullmatch(r"# Created by \S+ \d\d/\d\d/\d\d \d\d:\d\d:\d\d\n", lines[3])
    assert lines[4] == "# COMMENT: first\n"
    assert "".join(lines[5:]).startswith(LEGEND.format(ws=ws))
    group = "".join(lines[5:])[len(LEGEND.format(ws=ws)):]
    assert re.fullmatch(
        r"#sdata=\d\d/\d\d/\d\d \d\d:\d\d:\d\d\n(#sdata=.*\n)+"
        r"dir/a\.c \(previously 1\.2\) \S+ \S+ \S+( [0-9a-f]+){8}\n"
        r"#sdata=\d\d/\d\d/\d\d \d\d:\d\d:\d\d\n(#sdata=.*\n)+#leaf=[0-9a-f]+ [0-9a-f]+ [0-9a-f]+ [0-9a-f]+\n"
        r"dir/b\.c \(previously 1\.2\) \S+ \S+ \S+( [0-9a-f]+){8}\n"
        r"#CS=[0-9a-f]{16}\n", group)
    assert int(text.rsplit("#CS=", 1)[1], 16) == checksum(data)


@pytest.mark.parametrize("umask", [0o022, 0o077, 0o002])
def test_the_snapmark_file_has_the_users_mode_bits(run, ws, umask):
    r = snapmk(run, ws, "create", "-c", "first", "dir", umask=umask)
    assert r.returncode == 0, r.stderr
    assert stat.S_IMODE(os.stat(ws / "snapmark.out").st_mode) == 0o666 & ~umask


def test_a_failed_update_leaves_no_temporary(run, ws):
    assert snapmk(run, ws, "create", "-c", "first", "dir").returncode == 0
    before = sorted(p.name for p in ws.iterdir())
    r = snapmk(run, ws, "update", "-c", "again", "dir", "nowhere.c")
    assert r.returncode == 1, r.stdout + r.stderr
    assert sorted(p.name for p in ws.iterdir()) == before

    r = snapmk(run, ws, "create", "-c", "again", "dir")
    assert r.returncode == 1
    assert f'File "{ws}/snapmark.out" already exists' in r.stderr and "5106" in r.stderr


def test_create_to_standard_output(run, ws):
    r = snapmk(run, ws, "create", "-c", "x", "-k", "-", "dir/a.c")
    assert r.returncode == 0, r.stderr
    out = r.stdout.encode()
    assert out.startswith(b"VERSION 1\n") and b"Workspace:" not in out and b"snapmarked" not in out
    assert int(r.stdout.rsplit("#CS=", 1)[1], 16) == checksum(out)
    assert not (ws / "-").exists()


def test_update_replaces_named_entries_and_keeps_a_backup(run, ws, env):
    assert snapmk(run, ws, "create", "-c", "first", "dir/a.c").returncode == 0
    new_delta(ws / "dir", "a.c", "one\ntwo\nthree\n", "later", env=env)
    r = snapmk(run, ws, "update", "-c", "again", "dir")
    assert r.returncode == 0, r.stderr
    assert "snapmark: dir/a.c 1.3\n" in r.stdout
    assert "\n\t  1 files updated\n\n" in r.stdout and "\n\t  1 files added\n" in r.stdout
    for name in ("snapmark.out", "snapmark.out.bak"):
        assert stat.S_IMODE(os.stat(ws / name).st_mode) == 0o444
    # the entry replaced keeps its name, the one added is written from the root
    assert [e.split()[:3] for e in entries(ws / "snapmark.out")] == [
        ["dir/a.c", "(previously", "1.3)"], ["./dir/b.c", "(previously", "1.2)"]]
    assert [e.split()[:3] for e in entries(ws / "snapmark.out.bak")] == [["dir/a.c", "(previously", "1.2)"]]
    assert not list(ws.glob("fr.*"))


def test_extract_clear_files_renamed_file_and_destination_rules(run, ws, tmp_path, env):
    assert snapmk(run, ws, "create", "-c", "c", "dir").returncode == 0
    new_delta(ws / "dir", "a.c", "changed later\n", "later", env=env)
    assert run([WORKSPACE, "filemv", "dir/b.c", "dir/moved.c"], cwd=ws).returncode == 0
    out = tmp_path / "out"
    r = snapmk(run, ws, "extract", "-d", out)
    assert r.returncode == 0, r.stderr
    assert "extract: dir/a.c 1.2\nextract: dir/b.c 1.2\n\n\t  2 files extracted\n" in r.stdout
    assert (out / "dir" / "a.c").read_text() == sccs("get", "-s", "-p", "-r1.2", "SCCS/s.a.c", cwd=ws / "dir", env=env).stdout
    assert (out / "dir" / "b.c").read_text() == "uno\ndos\n"

    r = snapmk(run, ws, "extract", "-d", out)
    assert r.returncode == 1 and f'Destination directory "{out}" is not empty' in r.stderr
    assert snapmk(run, ws, "extract", "-o", "-q", "-d", out).returncode == 0
    listfile = tmp_path / "list"
    listfile.write_text("./dir/none.c\n")
    r = snapmk(run, ws, "extract", "-o", "-f", listfile, "-d", out)
    assert r.returncode == 1 and "extract [-w workspace]" in r.stderr
    listfile.write_text("./dir/a.c\n")
    r = snapmk(run, ws, "extract", "-f", listfile, "-d", tmp_path / "only")
    assert r.returncode == 0 and os.listdir(tmp_path / "only" / "dir") == ["a.c"]


def test_exact_extraction_rebuilds_the_recorded_history(run, ws, tmp_path, env):
    assert snapmk(run, ws, "create", "-c", "c", "dir").returncode == 0
    d = ws / "dir"
    new_delta(d, "a.c", "one\n2\nthree\n", "after, trunk", env=env)
    new_delta(d, "b.c", "uno\nbranch\nmore\n", "after, branch", sid="1.1.1.1", env=env)
    new_delta(d, "b.c", "uno\nnew branch\n", "after, new branch", sid="1.2", branch=True, env=env)
    out = tmp_path / "out"
    r = snapmk(run, ws, "extract", "-x", "-d", out)
    assert r.returncode == 0, r.stderr
    assert r.stdout.endswith("\t  2 files extracted\nDone.\n")
    assert (out / "Keystow_wsdata").is_dir()
    for name, sids in (("a.c", {"1.1", "1.2"}), ("b.c", {"1.1", "1.2", "1.1.1.1"})):
        sfile = out / "dir" / "SCCS" / f"s.{name}"
        assert sccs("val", sfile, cwd=out, env=env, check=False).returncode == 0
        listed = set(sccs("prs", "-e", "-d:I:", sfile, cwd=out, env=env).stdout.split())
        assert sids <= listed and not any(c.startswith("after") for c in
                                           sccs("prs", "-e", "-d:C:", sfile, cwd=out, env=env).stdout.splitlines())
        for sid in sids:
            assert sccs("get", "-s", "-p", f"-r{sid}", sfile, cwd=out, env=env).stdout == \
                sccs("get", "-s", "-p", f"-r{sid}", d / "SCCS" / f"s.{name}", cwd=d, env=env).stdout
    newest = sccs("prs", "-r1.2", "-d:D: :T:", out / "dir" / "SCCS" / "s.a.c", cwd=out, env=env).stdout.strip()
    mtime = os.stat(out / "dir" / "SCCS" / "s.a.c").st_mtime
    assert time.strftime("%y/%m/%d %H:%M:%S", time.localtime(mtime)) == newest


BROKEN = [
    ("changed byte", lambda t: t.replace("COMMENT: c", "COMMENT: d"), 'Snapmaark file "{f}" is corrupted.'),
    ("version 2", lambda t: t.replace("VERSION 1", "VERSION 2"),
     'Version mismatch between this binary and file\n"{f}".\nThis binary is compatible with version 1, '
     'but the file is version 2.\nUpgrade to a release that is more recent than release 2.1.'),
    ("no version", lambda t: t.replace("VERSION 1", "VERSION"), 'No version number in file "{f}"'),
]


@pytest.mark.parametrize("what,damage,text", BROKEN, ids=[b[0] for b in BROKEN])
def test_damaged_snapmark_files_are_refused(run, ws, tmp_path, what, damage, text):
    assert snapmk(run, ws, "create", "-c", "c", "dir").returncode == 0
    f = ws / "snapmark.out"
    content = damage(f.read_text())
    if what != "changed byte":
        content = content[:content.index("#CS=")]
    f.chmod(0o644)
    f.write_text(content)
    r = snapmk(run, ws, "extract", "-d", tmp_path / "out")
    assert r.returncode == 1
    assert text.format(f=f) in r.stderr


def test_a_comment_may_hold_the_checksum_marker(run, ws, tmp_path):
    r = snapmk(run, ws, "create", "-c", "note #CS=0000000000000000 here", "dir")
    assert r.returncode == 0, r.stderr
    f = ws / "snapmark.out"
    data = f.read_bytes()
    assert int(data.rsplit(b"#CS=", 1)[1], 16) == checksum(data)
    r = snapmk(run, ws, "extract", "-d", tmp_path / "new")
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "new" / "dir" / "a.c").exists()
    # A file written when the first marker anywhere ended the summed bytes still reads.
    body = data[:data.rindex(b"#CS=")]
    f.chmod(0o644)
    f.write_bytes(body + b"#CS=%016x\n" % checksum(body, body.index(b"#CS=")))
    r = snapmk(run, ws, "extract", "-d", tmp_path / "old")
    assert r.returncode == 0, r.stderr
    assert "corrupted" not in r.stderr and "not protected" not in r.stdout


def unprotected(ws, edit):
    """snapmark.out without its checksum line, edited."""
    f = ws / "snapmark.out"
    text = f.read_text()
    f.chmod(0o644)
    f.write_text(edit(text.split("#CS=")[0]))
    return f


def test_unprotected_file_is_read_with_a_warning_and_bad_lines_are_named(run, ws, tmp_path, env):
    assert snapmk(run, ws, "create", "-c", "c", "dir").returncode == 0
    f = unprotected(ws, lambda t: t)
    r = snapmk(run, ws, "extract", "-d", tmp_path / "a")
    assert r.returncode == 0
    assert (f"\nWarning: Snapmark file {f} is not protected. \n"
            "Use the last version of Crewline to create correct snapmark files\n") in r.stdout
    unprotected(ws, lambda t: re.sub(r"#leaf=(\S+ \S+ \S+) \S+", r"#leaf=\1", t))
    r = snapmk(run, ws, "extract", "-d", tmp_path / "b")
    assert r.returncode == 1 and "Could not read snapmark line:\n#leaf=" in r.stderr
    assert "expected:\n#leaf=hex hex hex hex" in r.stderr
    r = snapmk(run, ws, "extract", "-k", tmp_path / "missing", "-d", tmp_path / "c")
    assert r.returncode == 1 and f'Open of "{tmp_path}/missing" for reading failed' in r.stderr


def test_removed_delta_and_unsafe_names_are_errors_of_their_entries(run, ws, tmp_path, env):
    d = ws / "dir"
    make_sfile(d, "a;b$(id).c", ["odd\n"], env)
    new_delta(d, "a.c", "one\ntwo\nthree\n", "to be removed", env=env)
    assert snapmk(run, ws, "create", "-c", "c", "dir").returncode == 0
    sccs("rmdel", "-r1.3", "SCCS/s.a.c", cwd=d, env=env)

    unsafe = ("../escaped.c", f"{tmp_path}/absolute.c")

    def add_unsafe(text):
        line = next(l for l in text.splitlines() if l.startswith("dir/b.c "))
        return text + "".join(line.replace("dir/b.c", n, 1) + "\n" for n in unsafe)

    unprotected(ws, add_unsafe)
    out = tmp_path / "out"
    r = snapmk(run, ws, "extract", "-d", out)
    assert r.returncode == 1
    assert (f'The delta specified in snapmark "{ws}/snapmark.out"\nfor file "dir/a.c"\n'
            f'does not exist in workspace "{ws}"') in r.stderr
    for bad in unsafe:
        assert f'The file name "{bad}" in snapmark' in r.stderr
    assert "The number of errors during extract is 3" in r.stderr
    assert (out / "dir" / "a;b$(id).c").read_text() == "odd\n"
    assert sorted(os.listdir(out / "dir")) == ["a;b$(id).c", "b.c"]
    assert not (tmp_path / "escaped.c").exists() and not (tmp_path / "absolute.c").exists()


def test_smid_and_sid_answers(run, ws):
    r = snapmk(run, ws, "smid", "-a", "dir/a.c")
    assert r.returncode == 0, r.stderr
    rows = re.findall(r'SID (\S+) = SMID "([0-9a-f ]+)"\n', r.stdout)
    assert {sid for sid, _ in rows} >= {"1.1", "1.2"}
    table = (ws / "Keystow_wsdata" / "nametable").read_text()
    root = dict(rows)["1.1"]
    assert f"dir/a.c {root}\n" in table
    one_two = dict(rows)["1.2"]
    r = snapmk(run, ws, "sid", "-m", one_two, "dir/a.c")
    assert (r.returncode, r.stdout) == (0, f'SMID "{one_two}" = SID 1.2\n')
    r = snapmk(run, ws, "smid", "dir/a.c")
    assert r.stdout == f'SID 1.2 = SMID "{one_two}"\n'
    r = snapmk(run, ws, "sid", "-m", "a b c", "dir/a.c")
    assert r.returncode == 1
    assert 'Illegal SmID format.  Should be "hex hex hex hex", not a b c' in r.stderr


def test_diff_of_two_snapmark_files(run, ws, env):
    assert snapmk(run, ws, "create", "-c", "one", "-k", "s1", "dir/a.c").returncode == 0
    new_delta(ws / "dir", "a.c", "one\ntwo\nthree\n", "later", env=env)
    assert snapmk(run, ws, "create", "-c", "two", "-k", "s2", "dir").returncode == 0
    r = snapmk(run, ws, "diff", "s1", "s2")
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith('======\nFound differencies for the file \n"dir/a.c":\n'
                               "Changes in the second snapmark file.\n")
    assert "D 1.3 " in r.stdout and "D 1.2 " in r.stdout
    assert f'======\nNew modules in the snapmark file \n"{ws}/s2":\ndir/b.c\n' in r.stdout
    assert r.stdout.endswith("====== end of snapmk diff ======\n")


@pytest.mark.parametrize("first,second", [(".", "dir"), ("dir", "."), ("dir/b.c", ".")])
def test_diff_pairs_a_file_however_its_entry_was_written(run, ws, env, first, second):
    """Made from the root an entry reads ./dir/a.c, from dir dir/a.c: the same file."""
    assert snapmk(run, ws, "create", "-c", "one", "-k", "s1", first).returncode == 0
    new_delta(ws / "dir", "a.c", "one\ntwo\nthree\n", "later", env=env)
    assert snapmk(run, ws, "create", "-c", "two", "-k", "s2", second).returncode == 0
    names = [sorted(e.split()[0] for e in entries(ws / s)) for s in ("s1", "s2")]
    assert names[0] != names[1] or first == second
    r = snapmk(run, ws, "diff", "s1", "s2")
    assert r.returncode == 0, r.stderr
    assert ("Found differencies for the file" in r.stdout) == (first != "dir/b.c"), r.stdout
    assert r.stdout.count("New modules") == (first == "dir/b.c"), r.stdout
    assert r.stdout.endswith("====== end of snapmk diff ======\n")


def test_plain_directory_with_duplicate_root_smids(run, tmp_path, env):
    plain = tmp_path / "plain"
    make_sfile(plain, "x.c", ["x\n"], env)
    (plain / "SCCS" / "s.y.c").write_bytes((plain / "SCCS" / "s.x.c").read_bytes())
    r = run([SNAPMK, "create", "-c", "c", "-w", plain, "-k", tmp_path / "snap", plain], cwd=plain)
    assert r.returncode == 1
    assert "Your directory contains SCCS files with duplicate smids." in r.stderr
    assert [e.split()[0] for e in entries(tmp_path / "snap")] == ["./x.c", "./y.c"]


@pytest.mark.parametrize("sub", ["create", "extract", "update"])
def test_an_empty_snapmark_file_name_is_a_usage_error(run, ws, sub):
    r = snapmk(run, ws, sub, "-k", "", *(["dir"] if sub != "extract" else []))
    assert r.returncode == 1 and f"snapmk {sub} [-w workspace] [-k snapmark-file]" in r.stderr, r.stderr
    assert "terminate" not in r.stderr


def test_command_line(run, tmp_path):
    r = run([SNAPMK])
    assert r.returncode == 0 and "snapmk create [-w workspace]" in r.stderr and "snapmk diff file1 file2" in r.stderr
    assert run([SNAPMK, "bogus"]).returncode == 1
    r = run([SNAPMK, "help", "bogus"])
    assert r.returncode == 1 and "Invalid subcommand - bogus" in r.stderr
    r = run([SNAPMK, "-V"])
    assert r.stdout == f"{SNAPMK}: Crewline 2.1 12/16/98\n"


@pytest.mark.parametrize("date", ["2147483648/99/99 99:99:99", "-2147483648/-1/-1 -1:-1:-1", "99999999999999999999"])
def test_damaged_dates_of_a_snapmark_file_end_cleanly(run, ws, tmp_path, date):
    """Dates as a damaged file may hold them (the checksum made right): extract and extract -x
    end with a status and no sanitizer report (scripts/check.d/sanitize replays this)."""
    assert snapmk(run, ws, "create", "-c", "first", "dir").returncode == 0
    snap = ws / "snapmark.out"
    data = re.sub(rb"(?m)^(\S+ \(previously [0-9.]+\) )\d\d/\d\d/\d\d \d\d:\d\d:\d\d",
                  lambda m: m.group(1) + date.encode(), snap.read_bytes())
    data = re.sub(rb"(?m)^#sdata=\d\d/\d\d/\d\d \d\d:\d\d:\d\d", b"#sdata=" + date.encode(), data)
    body = data[:data.rindex(b"#CS=")]
    snap.chmod(0o644)
    snap.write_bytes(body + b"#CS=%016x\n" % checksum(body))
    for n, extra in enumerate(([], ["-x"])):
        r = snapmk(run, ws, "extract", *extra, "-d", tmp_path / f"out{n}")
        assert r.returncode in (0, 1) and "runtime error" not in r.stderr and "Sanitizer" not in r.stderr, r.stderr


@pytest.mark.parametrize("date", ["26/12/28 14:2147483648:53", "98/13/01 00:00:00", "99/02/29 12:00:00",
                                  "98/12/16 24:00:00", "98/12/16 10:20:3"])
def test_an_exact_extraction_refuses_a_data_delta_date_that_is_no_date(run, ws, tmp_path, env, date):
    assert snapmk(run, ws, "create", "-c", "first", "dir").returncode == 0
    snap = ws / "snapmark.out"
    data = re.sub(rb"(?m)^#sdata=\d\d/\d\d/\d\d \d\d:\d\d:\d\d$", b"#sdata=" + date.encode(), snap.read_bytes())
    body = data[:data.rindex(b"#CS=")]
    snap.chmod(0o644)
    snap.write_bytes(body + b"#CS=%016x\n" % checksum(body))
    out = tmp_path / "out"
    r = snapmk(run, ws, "extract", "-x", "-d", out)
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'The data delta of "dir/a.c" in snapmark "{snap}" has no valid date: "{date}"' in r.stderr
    assert "The number of errors during extract is 2" in r.stderr
    assert [p for p in out.rglob("*") if p.is_file()] == []
    # The clear files do not need the date.
    r = snapmk(run, ws, "extract", "-d", tmp_path / "clear")
    assert r.returncode == 0, r.stderr
    for s in (ws / "dir" / "SCCS").iterdir():
        assert sccs("val", s, cwd=ws, env=env, check=False).returncode == 0


@pytest.mark.parametrize("subcommand", ["create", "update"])
def test_a_device_as_the_snapmark_file_is_never_replaced(run, ws, tmp_path, subcommand):
    node = tmp_path / "null"
    os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    before = sorted(os.listdir(tmp_path))
    r = snapmk(run, ws, subcommand, "-c", "x", "-k", node, "dir/a.c")
    assert r.returncode == 1, r.stdout + r.stderr
    assert stat.S_ISCHR(os.lstat(node).st_mode) and sorted(os.listdir(tmp_path)) == before


def test_update_leaves_a_fifo_in_the_place_of_the_backup_alone(run, ws):
    assert snapmk(run, ws, "create", "-c", "c", "dir").returncode == 0
    snap = ws / "snapmark.out"
    before = snap.read_bytes()
    os.mkfifo(ws / "snapmark.out.bak")
    r = snapmk(run, ws, "update", "-c", "again", "dir/a.c")
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'"{ws}/snapmark.out.bak" is not a regular file; it is left as it is  (Error 1018)' in r.stderr
    assert stat.S_ISFIFO(os.lstat(ws / "snapmark.out.bak").st_mode)
    assert snap.read_bytes() == before
    assert not list(ws.glob("fr.*"))


@pytest.mark.parametrize("calls,n", [("write", 4), ("rename,renameat,renameat2", 1), ("openat", 19), ("openat", 25),
                                     ("unlink,unlinkat", 4)])
def test_an_exact_extraction_killed_at_a_system_call_leaves_only_whole_sfiles(run, ws, tmp_path, env, calls, n):
    """Killed (strace's fault injection) while rebuilding: each s-file in the destination is the
    one a whole extraction makes; what was cut short is only a temporary."""
    strace = shutil.which("strace")
    if not strace:
        pytest.fail("strace is needed (Debian package strace)")
    assert snapmk(run, ws, "create", "-c", "first", "dir").returncode == 0
    whole, out = tmp_path / "whole", tmp_path / "out"
    assert snapmk(run, ws, "extract", "-x", "-d", whole).returncode == 0
    r = run([strace, "-o", "/dev/null", "-e", f"trace={calls}", "-e", f"inject={calls}:signal=SIGKILL:when={n}",
             SNAPMK, "extract", "-x", "-d", out], cwd=ws)
    assert r.returncode == -9, r.stdout + r.stderr
    left = [p for p in out.rglob("s.*")]
    for s in left:
        assert s.read_bytes() == (whole / s.relative_to(out)).read_bytes()
        assert sccs("val", s, cwd=ws, env=env, check=False).returncode == 0
