"""rcsfold: RCS files made with Debian's RCS at test time, converted into s-files of a
workspace and checked with the SCCS commands."""
import os
import re
import subprocess
import time

import pytest

from conftest import SCCS_DIR, STAGE, sccs

RCSFOLD = STAGE / "bin" / "rcsfold"


def ci(d, name, text, date, author, log, rev=None, env=None):
    """Checks TEXT in as D/NAME's first revision, its next trunk revision or, with REV, as
    REV (a branch "R.L.B" starts a branch at R.L; "R.L.B.S" follows S - 1 on that branch)."""
    if (d / (name + ",v")).exists():
        lock = []
        if rev:
            parts = rev.split(".")
            lock = ["-r" + (".".join(parts[:2]) if len(parts) == 3 else ".".join(parts[:3] + [str(int(parts[3]) - 1)]))]
        subprocess.run(["co", "-q", "-l", *lock, name], cwd=d, env=env, check=True, capture_output=True)
    (d / name).write_text(text)
    args = ["ci", "-q", "-t-description", f"-d{date}", f"-w{author}", f"-m{log}"] + ([f"-r{rev}"] if rev else [])
    subprocess.run(args + [name], cwd=d, env=env, check=True, capture_output=True, input="")


@pytest.fixture
def parent(tmp_path, env):
    """A parent directory holding f.c,v: 1.1 (1998), 1.2 and 1.3 (2024), branch 1.2.1.1."""
    p = tmp_path / "P"
    p.mkdir()
    ci(p, "f.c", "one\n", "1998-03-04 05:06:07", "joe", "first, it's quoted", env=env)
    ci(p, "f.c", "one\ntwo\n", "2024-01-02 03:04:05", "ann", "second", env=env)
    ci(p, "f.c", "one\ntwo\nthree\n", "2024-01-03 03:04:05", "bob", "third", env=env)
    ci(p, "f.c", "one\ntwo\nbranch\n", "2024-02-01 00:00:00", "cat", "on a branch", rev="1.2.1", env=env)
    return p


def deltas(sfile, env):
    """(SID, date, user, serial, comment) of every delta, newest first."""
    out = sccs("prs", "-e", "-d:I:|:D: :T:|:P:|:DS:|:C:@@", sfile, cwd=sfile.parent, env=env).stdout
    rows = []
    for entry in out.split("@@")[:-1]:
        sid, date, user, serial, comment = entry.lstrip("\n").split("|", 4)
        rows.append((sid, date, user, int(serial), comment))
    return rows


def sid_of(rows):
    """RCS revision -> SID, read from the comments."""
    return {re.search(r"<<RCS (\S+)>>", c).group(1): sid for sid, _, _, _, c in rows}


def test_conversion_keeps_revisions_authors_dates_and_logs(run, tmp_path, parent, env):
    ws = tmp_path / "W"
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 0, r.stderr
    assert r.stdout == (f"Parent Directory: {parent}\nChild Workspace:  {ws}\n\n"
                        "convert: f.c - 4 deltas\n\nSummary:\n\n\t1\tConverted - 4 deltas\n")
    sfile = ws / "SCCS" / "s.f.c"
    rows = deltas(sfile, env)
    by_rev = {re.search(r"<<RCS (\S+)>>", c).group(1): (sid, date, user, c) for sid, date, user, _, c in rows}
    assert {rev: v[1:3] for rev, v in by_rev.items()} == {
        "1.1": ("98/03/04 05:06:07", "joe"), "1.2": ("24/01/02 03:04:05", "ann"),
        "1.3": ("24/01/03 03:04:05", "bob"), "1.2.1.1": ("24/02/01 00:00:00", "cat")}
    assert by_rev["1.1"][3] == "first, it's quoted\n<<RCS 1.1>>\n"
    assert by_rev["1.2.1.1"][0] == "1.2.1.1"
    for rev, (sid, *_rest) in by_rev.items():
        got = sccs("get", "-s", "-p", f"-r{sid}", sfile, cwd=ws, env=env).stdout
        want = subprocess.run(["co", "-q", f"-p{rev}", str(parent / "f.c,v")], env=env,
                              capture_output=True, text=True, check=True).stdout
        assert got == want, rev
    assert sccs("val", sfile, cwd=ws, env=env, check=False).returncode == 0
    assert (ws / "f.c").read_text() == "one\ntwo\nthree\n"
    assert (ws / "Keystow_wsdata").is_dir()


def test_dry_run_then_real_run_then_already_converted(run, tmp_path, parent):
    ws = tmp_path / "W"
    r = run([RCSFOLD, "-n", "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 0 and "convert: f.c - 4 deltas\n" in r.stdout
    assert not ws.exists()
    assert run([RCSFOLD, "-g", "-p", parent, "-w", ws, "f.c"]).returncode == 0
    assert not (ws / "f.c").exists()
    before = (ws / "SCCS" / "s.f.c").read_bytes()
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 0
    assert f'rcsfold: file "{parent}/f.c" is being ignored because it is already under SCCS\n' in r.stderr
    assert r.stdout.endswith("\t0\tConverted - 0 deltas\n\t1\tAlready under SCCS\n")
    assert (ws / "SCCS" / "s.f.c").read_bytes() == before


def test_rcs_file_places_and_directory_operands(run, tmp_path, env):
    p = tmp_path / "P"
    other = tmp_path / "other"
    for d in (p / "src", other):
        d.mkdir(parents=True)
    ci(other, "a.c", "in RCS\n", "2024-01-01 00:00:00", "x", "log", env=env)
    ci(p, "a.c", "beside\n", "2024-01-01 00:00:00", "x", "log", env=env)
    ci(p / "src", "m.c", "module\n", "2024-01-01 00:00:00", "x", "log", env=env)
    (p / "RCS").mkdir()
    (other / "a.c,v").rename(p / "RCS" / "a.c,v")
    (p / "src" / "RCS").mkdir()
    (p / "src" / "m.c,v").rename(p / "src" / "RCS" / "m.c,v")
    ws = tmp_path / "W"
    r = run([RCSFOLD, "-p", p, "-w", ws, "a.c", "src"])
    assert r.returncode == 0, r.stderr
    assert (ws / "a.c").read_text() == "beside\n"
    assert (ws / "src" / "SCCS" / "s.m.c").exists()
    assert (ws / "src" / "m.c").read_text() == "module\n"
    assert "convert: src/RCS/m.c - 1 deltas\n" in r.stdout


def test_quoting_of_parent_directory_names(run, tmp_path, env):
    p = tmp_path / "a b$HOME"
    p.mkdir()
    ci(p, "f.c", "x\n", "2024-01-01 00:00:00", "x", "it's $HOME `date`", env=env)
    ws = tmp_path / "W"
    r = run([RCSFOLD, "-p", p, "-w", ws, p])
    assert r.returncode == 0, r.stderr
    assert "\t1\tConverted - 1 deltas\n" in r.stdout
    rows = deltas(ws / "SCCS" / "s.f.c", env)
    assert rows[0][4] == "it's $HOME `date`\n<<RCS 1.1>>\n"


def test_ignored_operands(run, tmp_path, parent):
    outside = tmp_path / "elsewhere.c"
    (parent / "plain.c").write_text("no history\n")
    r = run([RCSFOLD, "-n", "-p", parent, "-w", tmp_path / "W", outside, "plain.c"])
    assert r.returncode == 0
    assert (f'rcsfold: file "{outside}" is being ignored becaused it is not\n'
            f'underneath parent directory "{parent}"\n') in r.stderr
    assert f'rcsfold: file "{parent}/plain.c" is being ignored because it is not under RCS control\n' in r.stderr
    assert r.stdout.endswith("\t2\tIgnored\n")


DAMAGED = [
    ("missing semicolon", lambda t: t[:t.index(";")],
     'is corrupt - missing semicolon to terminate the "head" section'),
    ("wrong keyword", lambda t: t.replace("author", "writer", 1),
     'is corrupted - found "writer" when "author" expected'),
    ("open string", lambda t: t[:t.index("@", t.index("desc"))] + "@never closed\n",
     'is corrupted - unterminated string in the "desc" section'),
]


@pytest.mark.parametrize("what,damage,text", DAMAGED, ids=[d[0] for d in DAMAGED])
def test_damaged_rcs_files_are_counted_and_the_run_goes_on(run, tmp_path, env, what, damage, text):
    p = tmp_path / "P"
    p.mkdir()
    ci(p, "bad.c", "x\n", "2024-01-01 00:00:00", "x", "log", env=env)
    ci(p, "good.c", "y\n", "2024-01-01 00:00:00", "x", "log", env=env)
    bad = p / "bad.c,v"
    bad.chmod(0o644)
    bad.write_text(damage(bad.read_text()))
    r = run([RCSFOLD, "-p", p, "-w", tmp_path / "W", "bad.c", "good.c"])
    assert r.returncode == 1
    assert f'rcsfold: file "{bad}" {text}\n' in r.stderr
    assert r.stdout.endswith("\t1\tConverted - 1 deltas\n\t1\tErrors\n")
    assert not (tmp_path / "W" / "SCCS" / "s.bad.c").exists()


def test_empty_rcs_file_is_not_an_error(run, tmp_path):
    p = tmp_path / "P"
    p.mkdir()
    (p / "e.c,v").write_text("head\t;\naccess;\nsymbols;\nlocks; strict;\n\n\ndesc\n@@\n")
    r = run([RCSFOLD, "-n", "-p", p, "-w", tmp_path / "W", "e.c"])
    assert r.returncode == 0
    assert f'rcsfold: file "{p}/e.c,v" is empty\n' in r.stderr
    assert r.stdout.endswith("\t0\tConverted - 0 deltas\n")


def set_dates(rcs_file, dates):
    """Rewrites the date of each revision named in DATES (revision -> RCS date)."""
    text = rcs_file.read_text()
    for rev, date in dates.items():
        text = re.sub(rf"(\n{re.escape(rev)}\ndate\t)[0-9.]+;", rf"\g<1>{date};", text)
    rcs_file.chmod(0o644)
    rcs_file.write_text(text)


def test_order_of_equal_and_out_of_order_dates(run, tmp_path, parent, env):
    # 1.3 and the branch revision share a date: the branch's revision string sorts first.
    # 1.2 is dated before 1.1 and still follows it.
    set_dates(parent / "f.c,v", {"1.2": "1990.01.01.00.00.00", "1.3": "2024.05.05.05.05.05",
                                 "1.2.1.1": "2024.05.05.05.05.05"})
    ws = tmp_path / "W"
    assert run([RCSFOLD, "-p", parent, "-w", ws, "f.c"]).returncode == 0
    rows = deltas(ws / "SCCS" / "s.f.c", env)
    serial = {re.search(r"<<RCS (\S+)>>", c).group(1): s for _, _, _, s, c in rows}
    assert sorted(serial, key=serial.get) == ["1.1", "1.2", "1.2.1.1", "1.3"]
    assert sid_of(rows)["1.2.1.1"] == "1.2.1.1" and sid_of(rows)["1.3"] == "1.3"
    assert sccs("val", ws / "SCCS" / "s.f.c", cwd=ws, env=env, check=False).returncode == 0


def test_long_history_and_a_second_branch_revision(run, tmp_path, env):
    # 600 trunk revisions, written directly; only parsed and ordered.
    p = tmp_path / "P"
    p.mkdir()
    n = 600
    heads = ["head\t1.%d;\naccess;\nsymbols;\nlocks; strict;\ncomment\t@# @;\n\n" % n]
    for i in range(n, 0, -1):
        nxt = f"1.{i - 1}" if i > 1 else ""
        heads.append(f"\n1.{i}\ndate\t2024.01.01.00.{i // 60:02d}.{i % 60:02d};\tauthor a;\tstate Exp;\n"
                     f"branches;\nnext\t{nxt};\n")
    heads.append("\n\ndesc\n@@\n")
    for i in range(n, 0, -1):
        heads.append(f"\n\n1.{i}\nlog\n@r{i}\n@\ntext\n@@\n")
    (p / "big.c,v").write_text("".join(heads))
    r = run([RCSFOLD, "-n", "-p", p, "-w", tmp_path / "W", "big.c"])
    assert r.returncode == 0, r.stderr
    assert "convert: big.c - 600 deltas\n" in r.stdout
    # A branch of two revisions stays one branch.
    q = tmp_path / "Q"
    q.mkdir()
    ci(q, "b.c", "1\n", "2024-01-01 00:00:00", "x", "a", env=env)
    ci(q, "b.c", "1\n2\n", "2024-01-02 00:00:00", "x", "b", env=env)
    ci(q, "b.c", "1\nb1\n", "2024-01-03 00:00:00", "x", "c", rev="1.1.1", env=env)
    ci(q, "b.c", "1\nb1\nb2\n", "2024-01-04 00:00:00", "x", "d", rev="1.1.1.2", env=env)
    ws = tmp_path / "W2"
    assert run([RCSFOLD, "-p", q, "-w", ws, "b.c"]).returncode == 0
    assert sid_of(deltas(ws / "SCCS" / "s.b.c", env)) == {"1.1": "1.1", "1.2": "1.2",
                                                         "1.1.1.1": "1.1.1.1", "1.1.1.2": "1.1.1.2"}


@pytest.mark.parametrize("args,err", [
    ([], "usage: rcsfold -p parentdir [-w ws] [-n] [-g] files and dirs ...\n"),
    (["-p", "P"], "usage: rcsfold -p parentdir [-w ws] [-n] [-g] files and dirs ...\n"),
    (["-x", "-p", "P", "f"], "usage: rcsfold -p parentdir [-w ws] [-n] [-g] files and dirs ...\n"),
    (["-p", "missing", "f"], 'rcsfold: parent directory, "missing" does not exist\n'),
    (["-p", "file", "f"], 'rcsfold: "file" is not a directory\n'),
])
def test_command_line_errors(run, workdir, args, err):
    (workdir / "P").mkdir()
    (workdir / "file").write_text("")
    r = run([RCSFOLD, *args])
    assert (r.returncode, r.stderr) == (1, err)


def test_version(run):
    r = run([RCSFOLD, "-V"])
    assert (r.returncode, r.stdout) == (0, f"{RCSFOLD}: Crewline 2.1 02/02/99\n")


@pytest.mark.parametrize("date", ["2024.01.42.00.00.00", "2024.13.01.00.00.00", "2023.02.29.00.00.00",
                                  "2024.01.01.24.00.00", "2024.01.01.00.60.00", "2147483648.01.01.00.00.00",
                                  "2024.2147483648.01.00.00.00", "2070.01.01.00.00.00"])
def test_a_revision_with_an_impossible_date_is_an_error(run, tmp_path, parent, env, date):
    set_dates(parent / "f.c,v", {"1.2": date})
    ws = tmp_path / "W"
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'is corrupted - found "{date}" when "date" expected' in r.stderr
    assert "runtime error" not in r.stderr
    assert not (ws / "SCCS" / "s.f.c").exists()


def test_a_leap_day_and_non_strict_locking_convert(run, tmp_path, parent, env):
    set_dates(parent / "f.c,v", {"1.2": "2024.02.29.23.59.59"})
    subprocess.run(["rcs", "-q", "-U", "f.c"], cwd=parent, env=env, check=True, capture_output=True)
    ws = tmp_path / "W"
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 0, r.stdout + r.stderr
    assert sccs("val", ws / "SCCS" / "s.f.c", cwd=ws, env=env, check=False).returncode == 0
    assert ("1.2", "24/02/29 23:59:59") in {(sid, date) for sid, date, *_ in deltas(ws / "SCCS" / "s.f.c", env)}


def test_a_conversion_killed_midway_leaves_nothing_the_rerun_keeps(run, tmp_path, parent, env):
    ws = tmp_path / "W"
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"], env_extra={"FORGEBAY_TEST_KILL_AT": "rcs-revision"})
    assert r.returncode == -9
    assert not (ws / "SCCS" / "s.f.c").exists()
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 0 and "\t1\tConverted - 4 deltas\n" in r.stdout, r.stdout + r.stderr
    assert len(deltas(ws / "SCCS" / "s.f.c", env)) == 4
    assert sccs("val", ws / "SCCS" / "s.f.c", cwd=ws, env=env, check=False).returncode == 0
    assert [p.name for p in ws.iterdir() if p.name.startswith(".rcsfold.")] == []


@pytest.mark.parametrize("link", ["src/SCCS", "src"])
def test_a_directory_that_leads_out_of_the_workspace_is_refused(run, tmp_path, env, link):
    p = tmp_path / "P"
    (p / "src").mkdir(parents=True)
    ci(p / "src", "m.c", "module\n", "2024-01-01 00:00:00", "x", "log", env=env)
    ws = tmp_path / "W"
    assert run([RCSFOLD, "-n", "-p", p, "-w", ws, "src/m.c"]).returncode == 0
    assert run([STAGE / "bin" / "workspace", "create", ws]).returncode == 0
    outside = tmp_path / "outside"
    outside.mkdir()
    (ws / "src").mkdir()
    if link == "src":
        (ws / "src").rmdir()
    (ws / link).symlink_to(outside)
    r = run([RCSFOLD, "-p", p, "-w", ws, "src/m.c"])
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'Pathname "{link}" contains a symlink - ignored' in r.stderr
    assert r.stdout.endswith("\t0\tConverted - 0 deltas\n\t1\tErrors\n")
    assert list(outside.iterdir()) == []


@pytest.mark.parametrize("what", ["text", "fifo", "symlink"])
def test_a_file_at_the_working_path_is_never_replaced(run, tmp_path, parent, env, what):
    ws = tmp_path / "W"
    assert run([STAGE / "bin" / "workspace", "create", ws]).returncode == 0
    clear = ws / "f.c"
    if what == "text":
        clear.write_text("my own work\n")
    elif what == "fifo":
        os.mkfifo(clear)
    else:
        clear.symlink_to(tmp_path / "target")
    before = os.lstat(clear)
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'rcsfold: file "{parent}/f.c" is not converted because "{clear}" already exists\n' in r.stderr
    after = os.lstat(clear)
    assert (after.st_ino, after.st_mode, after.st_mtime_ns) == (before.st_ino, before.st_mode, before.st_mtime_ns)
    if what == "text":
        assert clear.read_text() == "my own work\n"
    assert not (tmp_path / "target").exists()
    assert not (ws / "SCCS" / "s.f.c").exists()


def test_a_failed_conversion_leaves_the_workspace_as_it_was(run, tmp_path, parent, env):
    rcs = parent / "f.c,v"
    text = rcs.read_text()
    at = text.index("text\n@", text.index("\n1.2.1.1\nlog\n"))
    rcs.chmod(0o644)
    rcs.write_text(text[:at] + re.sub(r"^text\n@a\d+", "text\n@a99", text[at:]))
    ws = tmp_path / "W"
    assert run([STAGE / "bin" / "workspace", "create", ws]).returncode == 0
    before = sorted(p.name for p in ws.iterdir())
    r = run([RCSFOLD, "-p", parent, "-w", ws, "f.c"])
    assert r.returncode == 1, r.stdout + r.stderr
    assert "Error 2012" in r.stderr and r.stdout.endswith("\t1\tErrors\n")
    assert sorted(p.name for p in ws.iterdir()) == before


def test_a_failed_file_in_a_new_directory_leaves_no_directory(run, tmp_path, env):
    p = tmp_path / "P"
    (p / "src" / "deep").mkdir(parents=True)
    ci(p / "src" / "deep", "m.c", "x\n", "2024-01-01 00:00:00", "x", "log", env=env)
    ci(p / "src" / "deep", "m.c", "y\n", "2024-01-02 00:00:00", "x", "log", env=env)
    rcs = p / "src" / "deep" / "m.c,v"
    rcs.chmod(0o644)
    rcs.write_text(re.sub(r"(\n1\.1\nlog\n@log\n@\ntext\n@)d1", r"\1d9", rcs.read_text()))
    ws = tmp_path / "W"
    assert run([STAGE / "bin" / "workspace", "create", ws]).returncode == 0
    r = run([RCSFOLD, "-p", p, "-w", ws, "src/deep/m.c"])
    assert r.returncode == 1 and "Error 2012" in r.stderr, r.stdout + r.stderr
    assert not (ws / "src").exists()


def held_by_users_admin(ws, env):
    """The user's own admin -i of W/src/m.c, holding SCCS/z.m.c while it waits for its text on
    a FIFO; returns the process and the FIFO."""
    src = ws / "src"
    (src / "SCCS").mkdir(parents=True)
    fifo = ws / "text"
    os.mkfifo(fifo)
    admin = subprocess.Popen([str(SCCS_DIR / "admin"), f"-i{fifo}", "-yusers", "SCCS/s.m.c"], cwd=src, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    z = src / "SCCS" / "z.m.c"
    deadline = time.monotonic() + 60
    while not (z.exists() and z.read_text()) and time.monotonic() < deadline:
        time.sleep(0.05)
    assert z.read_text() == str(admin.pid)
    # A lock this old is not aged again: the waits are the attempts alone.
    long_ago = time.time() - 3600
    os.utime(z, (long_ago, long_ago))
    return admin, fifo


@pytest.mark.parametrize("held", ["released", "kept"])
def test_the_users_sccs_lock_of_the_sfile_made_is_waited_for(run, tmp_path, env, held):
    """rcsfold converts src/m.c while the user's admin -i makes W/src/SCCS/s.m.c: it waits for
    admin's lock. Released, the s-file is admin's and rcsfold leaves it; kept, rcsfold fails with
    the lock's error. Either way admin's history is whole."""
    p = tmp_path / "P"
    (p / "src").mkdir(parents=True)
    for i, text in enumerate(["one\n", "one\ntwo\n", "one\ntwo\nthree\n"]):
        ci(p / "src", "m.c", text, f"2024-01-0{i + 1} 00:00:00", "x", f"log {i}", env=env)
    ws = tmp_path / "W"
    assert run([STAGE / "bin" / "workspace", "create", ws]).returncode == 0
    admin, fifo = held_by_users_admin(ws, env)
    # Kept, the lock's waits are cut short: the error is the same.
    wait = {"FORGEBAY_TEST_LOCK_WAIT": "2 100 0"} if held == "kept" else {}
    fold = subprocess.Popen([str(RCSFOLD), "-p", str(p), "-w", str(ws), "src/m.c"], cwd=tmp_path, env={**env, **wait},
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    sfile = ws / "src" / "SCCS" / "s.m.c"
    if held == "released":
        # While the lock is held, nothing is put in its place.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            assert fold.poll() is None and not sfile.exists(), fold.communicate()
            time.sleep(0.1)
        fifo.write_text("the user's own\n")
    out, err = fold.communicate(timeout=300)
    if held == "kept":
        assert fold.returncode == 1, out + err
        assert 'SCCS error for file "SCCS/s.m.c" - cannot create lock file (cm4)' in err, out + err
        assert "(Error 2068)" in err and "\t0\tConverted - 0 deltas\n" in out, out + err
        fifo.write_text("the user's own\n")
    else:
        assert fold.returncode == 0, out + err
        assert f'rcsfold: file "{p}/src/m.c" is being ignored because it is already under SCCS' in err, out + err
    assert admin.wait(timeout=60) == 0, admin.communicate()
    assert [row[4] for row in deltas(sfile, env)] == ["users\n"]
    assert sccs("get", "-s", "-p", sfile, cwd=ws, env=env).stdout == "the user's own\n"
    assert sccs("val", sfile, cwd=ws, env=env, check=False).returncode == 0
    assert [q.name for q in (ws / "src").iterdir() if q.name.startswith(".rcsfold.")] == []
