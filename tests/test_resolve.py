"""resolve on conflicts a real ferryin left in a child workspace C of P."""
import os
import pathlib
import pty
import re
import resource
import select
import shutil
import signal
import subprocess
import time

import pytest

from conftest import STAGE, sccs
from ferryin_util import FERRYIN, copy_sfile, family, get_p, metadata_lines, val_ok  # noqa: F401 (fixtures)
from ws_util import MD, err_code, md, mailer, top, ws  # noqa: F401
from wsfiles_util import admin, sfile_of

RESOLVE = STAGE / "bin" / "resolve"


def conflicted(f, *rels, parent="parent\n", child="child\n"):
    """REL made in P, copied to C, changed in both, then a ferryin: each file in conflict."""
    f.create()
    f.shared(*rels)
    f.tables()
    for rel in rels:
        f.change(f.P, rel, parent)
        f.change(f.C, rel, child)
    dirs = sorted({str(pathlib.PurePosixPath(rel).parent) for rel in rels})
    r = f.run([FERRYIN, "-w", "C", *dirs], cwd=f.top)
    assert r.returncode == 4, r.stdout + r.stderr
    assert sorted(metadata_lines(f.C, "conflicts")) == sorted(rels)
    return f


def resolve(f, *args, input="", env_extra=None, cwd=None, **kw):
    return f.run([RESOLVE, *args], input=input, cwd=cwd or f.top, env_extra=env_extra, **kw)


def rewrite_record(sfile, transform):
    """Changes the "Conflict from ws" line (TRANSFORM None: drops it) and mends the checksum."""
    data = sfile.read_bytes()
    head, rest = data.split(b"\n", 1)
    if transform is None:
        rest = re.sub(rb"[^\n]*Conflict from ws : [^\n]*\n", b"", rest)
    else:
        rest = re.sub(rb"(Conflict from ws : )([^\n]*)", lambda m: m.group(1) + transform(m.group(2)), rest)
    total = sum(rest) & 0xFFFF
    sfile.chmod(0o644)
    sfile.write_bytes(b"\x01h%05d\n" % total + rest)
    sfile.chmod(0o444)


def record(sfile):
    return re.search(rb"Conflict from ws : ([^\n]*)", sfile.read_bytes()).group(1).decode().split()


def history(f):
    return md(f.C, "history").read_text()


def test_nothing_to_do_and_options(family, ws):
    f = family.create()
    r = resolve(f, "-w", "C")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    r = resolve(f, "-x", "-w", "C")
    assert (r.returncode, r.stderr) == (1, "Usage:  resolve [-f] [-n] [-w ws]\n")
    r = resolve(f, "-V")
    assert (r.returncode, r.stdout) == (0, f"{RESOLVE}: Crewline 2.1 12/16/98\n")


@pytest.mark.parametrize("first_line, code", [("dir/a.c", 2008), ("VERSION 99", 2046), ("VERSION 4294967297", 2046)],
                         ids=["no version line", "unknown version", "version out of range"])
@pytest.mark.parametrize("args", [[], ["-n"]], ids=["loop", "names"])
def test_a_conflicts_file_that_cannot_be_read_is_an_error(family, first_line, code, args):
    f = conflicted(family, "dir/a.c")
    conflicts = md(f.C, "conflicts")
    conflicts.write_text(first_line + "\n" + "\n".join(conflicts.read_text().splitlines()[1:]) + "\n")
    r = resolve(f, *args, "-w", "C", input="accept p\n")
    assert r.returncode == 1 and f"(Error {code})" in r.stdout + r.stderr, r.stdout + r.stderr
    assert "Resolving File" not in r.stdout and "dir/a.c" not in r.stdout


def test_names_only_and_listing(family):
    f = conflicted(family, "dir/a.c", "dir/b.c")
    r = resolve(f, "-n", "-w", "C")
    assert (r.returncode, r.stdout) == (0, "dir/a.c\ndir/b.c\n")
    r = resolve(f, "-w", "C", input="list\nnames\n! printenv KEYSTOW_RS_CHILD\nhelp\nbogus\nhistory c\nhistory p\n")
    assert r.returncode == 0, r.stderr
    out = r.stdout.splitlines()
    assert "Files in conflict: 2" in out and "Resolving File: dir/a.c" in out
    assert r.stdout.count("a.c: ") >= 5
    assert "1 dir/a.c" in r.stdout and "2 dir/b.c" in r.stdout
    names = dict(re.findall(r"(child|parent|ancestor|merged): (\S+)", r.stdout))
    clear = str(f.C / "dir/a.c")
    assert set(names) == {"child", "parent", "ancestor"}
    for name in names.values():
        assert name.startswith(clear) and len(name) == len(clear) + 9
    assert names["child"] + "\n" in r.stdout  # printenv
    assert r.stderr.count("a = ancestor, c = child, p = parent, m = merged result") == 2
    assert "resolve accept c|p            Accept the child or parent version of the file" in r.stderr
    # Each branch's history back to the ancestor, with its comments.
    assert "C: child" in r.stdout and "P: parent" in r.stdout and "first" not in r.stdout
    # End of input removes the temporary files and logs the run.
    assert not list((f.C / "dir").glob("a.c.?.*"))
    assert history(f).endswith("STATUS 0\n")
    assert "COMMAND" in history(f)


def test_names_an_sccs_command_could_take_for_options_or_sfiles(family):
    f = conflicted(family, "dir/-x.c", "dir/s.y.c")
    r = resolve(f, "-w", "C", input="accept p\naccept c\n")
    assert r.returncode == 0, r.stdout + r.stderr
    assert metadata_lines(f.C, "conflicts") == []
    # (CSSC's delta records no change for a clear file named -x.c: only the version is compared.)
    assert get_p(f.C, "dir/-x.c") == (f.C / "dir/-x.c").read_text()
    assert get_p(f.C, "dir/s.y.c") == "child\n" == (f.C / "dir/s.y.c").read_text()
    assert val_ok(f.C, "dir/-x.c") and val_ok(f.C, "dir/s.y.c")


def test_accept_parent_then_child(family):
    f = conflicted(family, "dir/a.c", "dir/b.c")
    r = resolve(f, "-w", "C", input="accept p\naccept c\n")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "accepted parent: dir/a.c" in history(f) and "accepted child: dir/b.c" in history(f)
    assert metadata_lines(f.C, "conflicts") == []
    assert get_p(f.C, "dir/a.c") == "parent\n"
    assert get_p(f.C, "dir/b.c") == "child\n"
    s = sfile_of(f.C, "dir/b.c")
    comments = sccs("prs", "-d:C:", s, cwd=s.parent).stdout
    assert f'Accepted child\'s version in workspace "{f.C}".' in comments
    assert val_ok(f.C, "dir/a.c") and val_ok(f.C, "dir/b.c")
    assert "Conflict from ws" not in s.read_text(errors="replace")
    r = f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr


def test_timing_times_each_command(family):
    f = conflicted(family, "dir/a.c")
    r = resolve(f, "-w", "C", input="names\n# note\naccept p\n", env_extra={"KEYSTOW_TIMING": "1"})
    assert r.returncode == 0, r.stdout + r.stderr
    assert len(re.findall(r"       To resolve file: +\d+ sec \d{6} usec, count =     1\n", r.stdout)) == 3


def test_three_way_merge_and_commit(family, tmp_path):
    f = conflicted(family, "dir/a.c", parent="one\ntwo\nparent\n", child="child\ntwo\nthree\n")
    editor = tmp_path / "ed.sh"
    editor.write_text("#!/bin/sh\nsed -i '/^[<=>|]\\{7\\}/d' \"$1\"\n")
    editor.chmod(0o755)
    r = resolve(f, "-w", "C", input="commit\nmerge\nnames\ncommit\nedit m\ncommit\n",
                env_extra={"EDITOR": str(editor)})
    assert r.returncode == 0, r.stdout + r.stderr
    assert "(Error 2040)" in r.stdout + r.stderr
    assert "(Error 2029)" in r.stdout + r.stderr
    assert "merged: " in r.stdout
    assert "merged: dir/a.c" in history(f)
    s = sfile_of(f.C, "dir/a.c")
    comments = sccs("prs", "-d:C:", s, cwd=s.parent).stdout
    assert f'Merged changes between child workspace "{f.C}" and\n parent workspace' in comments
    assert metadata_lines(f.C, "conflicts") == []
    assert val_ok(f.C, "dir/a.c")


def test_a_failed_write_of_a_committed_file_says_it_was_a_write(family, tmp_path):
    """commit FILE copies FILE over the clear file: a write past the file size limit fails, and
    resolve (the disk not full) prompts again; the conflict stays, and the status says so."""
    f = conflicted(family, "dir/a.c")
    big = tmp_path / "big"
    big.write_text("line\n" * 200000)

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (256 * 1024, 256 * 1024))

    r = f.run([RESOLVE, "-w", "C"], input=f"commit {big}\nlist\n", cwd=f.top, preexec_fn=small_files)
    clear = f.C / "dir" / "a.c"
    assert re.search(rf'Write to "{re.escape(str(clear))}\.\w{{6}}" failed  \(Error 1008\) - File too large', r.stderr), \
        r.stdout + r.stderr
    assert "Rename of" not in r.stderr
    assert r.returncode == 1 and "1 dir/a.c\n" in r.stdout, r.stdout + r.stderr
    assert metadata_lines(f.C, "conflicts") == ["dir/a.c"]
    assert not list((f.C / "dir").glob("a.c.*")) and val_ok(f.C, "dir/a.c")


# Two short attempts at a held SCCS lock, in place of some 150 s.
SHORT_LOCK_WAIT = {"FORGEBAY_TEST_LOCK_WAIT": "2 100 0"}


@pytest.mark.parametrize("holder_text", ["{pid}", "{pid} {host}\n"], ids=["CSSC's", "ours"])
@pytest.mark.parametrize("answer", ["accept c", "accept p", "commit FILE"])
def test_a_live_lock_leaves_the_conflict_and_the_status_says_so(family, tmp_path, answer, holder_text):
    """A z-file whose process lives is waited for, never broken: the accept or commit fails
    with error 2068, the conflict and the lock stay, resolve exits 1; once the holder is gone a
    rerun settles the file."""
    f = conflicted(family, "dir/a.c")
    mine = tmp_path / "mine"
    mine.write_text("mine\n")
    answer = answer.replace("FILE", str(mine))
    held = sfile_of(f.C, "dir/a.c").with_name("z.a.c")
    holder = subprocess.Popen(["sleep", "600"])
    try:
        held.write_text(holder_text.format(pid=holder.pid, host=os.uname().nodename))
        before = sfile_of(f.C, "dir/a.c").read_bytes()
        clear = f.C / "dir/a.c"

        def clear_state():
            return (clear.read_bytes(), clear.stat().st_mode) if clear.exists() else None
        clear_before = clear_state()
        r = resolve(f, "-w", "C", input=answer + "\nlist\n", env_extra=SHORT_LOCK_WAIT)
        out = r.stdout + r.stderr
        assert r.returncode == 1 and "(Error 2068)" in out and "1 dir/a.c" in r.stdout, out
        assert held.exists() and metadata_lines(f.C, "conflicts") == ["dir/a.c"]
        assert sfile_of(f.C, "dir/a.c").read_bytes() == before
        assert sorted(p.name for p in held.parent.iterdir()) == ["s.a.c", "z.a.c"]
        # The clear file stays as get left it: no text the s-file does not give in its place.
        assert clear_state() == clear_before
        assert history(f).endswith("STATUS 1\n")
    finally:
        holder.kill()
        holder.wait()
    r = resolve(f, "-w", "C", input=answer + "\n")
    assert r.returncode == 0 and metadata_lines(f.C, "conflicts") == [], r.stdout + r.stderr
    assert not held.exists() and val_ok(f.C, "dir/a.c")


def test_two_way_merge_without_ancestor(family):
    f = conflicted(family, "dir/a.c", parent="first\nadded\n", child="first\n")
    s = sfile_of(f.C, "dir/a.c")
    rec = record(s)
    rewrite_record(s, lambda line: b" ".join(line.split()[:4]))
    r = resolve(f, "-w", "C", input="merge\nmore m\nquit\n", env_extra={"PAGER": "cat"})
    assert r.returncode == 0, r.stdout + r.stderr
    out = r.stdout
    assert "Notice: No common ancestor delta" in out
    assert "warning: 1 unresolved conflict during merge." in out
    parent = re.search(r"<<<<<<< (\S+)\nadded\n<<<<<<<\n", out)
    assert parent and parent.group(1).startswith(str(f.C / "dir/a.c.P."))
    assert len(rec) == 5


def test_skip_and_quit_questions(family):
    f = conflicted(family, "dir/a.c", "dir/b.c")
    r = resolve(f, "-w", "C", input="skip 0\nskip x\nskip 9\nskip 2\nmerge\nquit\nn\nquit\ny\n")
    assert r.returncode == 0
    text = r.stdout + r.stderr
    assert text.count("(Error 2077)") == 2 and "No file with number 9" in text
    assert "Resolving File: dir/b.c" in r.stdout
    assert r.stdout.count("You have merged a file, but have not committed it.\nDo you really want to quit? (y/n): ") == 2


def test_checked_out_file(family):
    f = conflicted(family, "dir/a.c")
    s = sfile_of(f.C, "dir/a.c")
    sccs("get", "-e", "-s", s, cwd=s.parent.parent)
    r = resolve(f, "-w", "C", input="skip\ny\n")
    assert "dir/a.c is checked out.  Must check in before merging." in r.stdout
    assert "dir/a.c is the only file left to resolve.\nDo you want to quit? (y/n): " in r.stdout
    assert r.returncode == 0
    r = resolve(f, "-w", "C", input="y\nmy words\n\naccept p\n")
    assert "Comment?" in r.stdout and "> " in r.stdout
    assert r.returncode == 0, r.stdout + r.stderr
    assert "accepted parent: dir/a.c" in history(f)
    assert "my words" in sccs("prs", "-d:C:", s, cwd=s.parent).stdout


def test_refusals(family):
    f = conflicted(family, "dir/a.c", "dir/b.c")
    (f.C / "dir/a.c").write_text("by hand\n")
    (f.C / "dir/a.c").chmod(0o644)
    r = resolve(f, "-w", "C", input="")
    assert r.returncode == 1
    assert 'Can\'t resolve file "dir/a.c" because it is writable' in r.stdout + r.stderr


def set_conflicts(f, *names):
    md(f.C, "conflicts").write_text("VERSION 1\n" + "".join(n + "\n" for n in names))


@pytest.mark.parametrize("entry", ["../X/dir/b.c", "dir/../../X/dir/b.c", "{X}/dir/b.c", "out/b.c", "sccs/b.c",
                                   "Keystow_wsdata/dir/b.c", "."])
def test_conflicts_entries_name_only_files_of_the_workspace(family, entry):
    """An entry that leads outside the workspace is refused and kept; the others are resolved."""
    f = conflicted(family, "dir/a.c", "dir/b.c")
    X = f.top / "X"
    for place in (X / "dir/SCCS", f.C / MD / "dir/SCCS"):
        place.mkdir(parents=True)
        shutil.copy(sfile_of(f.C, "dir/b.c"), place)
    (f.C / "out").symlink_to(X / "dir")
    (f.C / "sccs").mkdir()
    (f.C / "sccs/SCCS").symlink_to(X / "dir/SCCS")
    outside = sorted(X.rglob("*")), sfile_of(X, "dir/b.c").read_bytes()
    entry = entry.format(X=X)
    set_conflicts(f, "dir/a.c", entry)
    r = resolve(f, "-w", "C", input="accept p\naccept c\n")
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'"{entry}" in the conflicts file is not a file of workspace "{f.C}"' in r.stdout + r.stderr
    assert (sorted(X.rglob("*")), sfile_of(X, "dir/b.c").read_bytes()) == outside
    assert get_p(f.C, "dir/a.c") == "parent\n" and val_ok(f.C, "dir/a.c")
    assert metadata_lines(f.C, "conflicts") == [entry]


@pytest.mark.parametrize("order", [["dir/a.c", "dir/gone.c"], ["dir/gone.c", "dir/a.c"]], ids=["after", "before"])
def test_an_entry_that_cannot_be_taken_up_makes_the_status_1_wherever_it_stands(family, order):
    f = conflicted(family, "dir/a.c")
    set_conflicts(f, *order)
    r = resolve(f, "-w", "C", input="accept p\n")
    assert r.returncode == 1, r.stdout + r.stderr
    assert "(Error 1001)" in r.stdout + r.stderr
    assert get_p(f.C, "dir/a.c") == "parent\n"
    assert metadata_lines(f.C, "conflicts") == ["dir/gone.c"]
    assert history(f).endswith("STATUS 1\n")


@pytest.mark.parametrize("name, rc, codes", [("conflicts", 1, [1001]), ("history", 0, [1025]), ("resolving", 0, [])])
def test_a_fifo_in_place_of_a_metadata_file_is_refused_at_once(family, name, rc, codes):
    """No wait for a writer: the conflicts file is unreadable, the history entry is not
    written, a checkout mark that is no file is no mark."""
    f = conflicted(family, "dir/a.c")
    path = md(f.C, name)
    path.unlink(missing_ok=True)
    os.mkfifo(path)
    r = resolve(f, "-w", "C", input="accept p\n", timeout=60)
    assert (r.returncode, err_code(r.stdout + r.stderr)) == (rc, codes), r.stdout + r.stderr
    assert get_p(f.C, "dir/a.c") == ("parent\n" if name != "conflicts" else "child\n")
    assert path.is_fifo()


def test_crafted_sid_runs_nothing(family, tmp_path):
    f = conflicted(family, "dir/a.c")
    s = sfile_of(f.C, "dir/a.c")
    marker = tmp_path / "x"
    rewrite_record(s, lambda line: line.replace(line.split()[2], f"1.2;touch {marker}".encode()))
    r = resolve(f, "-w", f.C, input="accept c\n", cwd=tmp_path)
    assert r.returncode == 1
    assert f"in the conflict record of \"{s}\"" in r.stdout + r.stderr
    assert not marker.exists()


def test_weavediff_needs_the_bus(family):
    f = conflicted(family, "dir/a.c")
    for args, text in ((["-w", "C"], "weavediff\n"), (["-f", "-w", "C"], "")):
        r = resolve(f, *args, input=text)
        assert r.stdout.count("Since a Talvex connection can't be established, weavediff can't be run") == 1
    # The workspace of the current directory is named.
    r = resolve(f, input="", cwd=f.C / "dir")
    assert r.stdout.startswith(f"Workspace: {f.C}\nFiles in conflict: 1\n"), r.stdout + r.stderr


def test_metacharacters_in_names(family, ws):
    f = conflicted(family, "dir/a$b.c", parent="p\n", child="c\n")
    assert ws("move", "C", "w s").returncode == 0
    f.C = f.top / "w s"
    r = resolve(f, "-w", f.C, input="merge\ndiff c p\ncommit\nedit m\ncommit\n",
                env_extra={"PAGER": "cat", "EDITOR": "sed -i /^[<=>|]\\{7\\}/d"})
    assert "Resolving File: dir/a$b.c" in r.stdout
    assert "< c\n---\n> p\n" in r.stdout
    assert "merged: dir/a$b.c" in history(f), r.stdout + r.stderr
    assert get_p(f.C, "dir/a$b.c") == "c\ndir/a$b.c first\np\n"
    assert val_ok(f.C, "dir/a$b.c")


# (No single quote: CSSC's delta runs its diff through the shell and records no change there.)
PARENT_NAMES = ["p a", "p  a\tb", "p;a", "p|a", "p&a", "p`a`", "p$(a)", "p a 1.1", "p a 1", "p\"a", "\"p a\"",
                "p\\a b"]


@pytest.mark.parametrize("name", PARENT_NAMES)
def test_conflicts_from_parents_of_any_name(family, name):
    """A conflict ferried from a parent whose path holds blanks or shell characters resolves; so
    does the record as resolve once wrote it, the path unquoted."""
    f = family
    f.P = f.top / name
    assert f.ws("create", f.P).returncode == 0
    assert f.ws("create", "C").returncode == 0
    assert f.ws("parent", "-p", f.P, "C").returncode == 0
    rels = ("dir/a.c", "dir/b.c")
    for rel in rels:
        admin(f.P, rel, f"{rel} first\n")
    assert f.ws("updatenames", "-z", f.P).returncode == 0
    for rel in rels:
        copy_sfile(f.P, f.C, rel)
    for w in (f.P, f.C):
        assert f.ws("updatenames", w).returncode == 0
    for rel in rels:
        f.change(f.P, rel, "parent\n")
        f.change(f.C, rel, "child\n")
    r = f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top)
    assert r.returncode == 4, r.stdout + r.stderr
    # b.c's record as written before the path was quoted.
    rewrite_record(sfile_of(f.C, "dir/b.c"), lambda line: line.replace(b'"' + str(f.P).replace("\\", "\\\\").replace(
        '"', '\\"').encode() + b'"', str(f.P).encode()))
    r = resolve(f, "-w", "C", input="accept p\naccept p\n")
    assert r.returncode == 0, r.stdout + r.stderr
    assert metadata_lines(f.C, "conflicts") == []
    for rel in rels:
        assert get_p(f.C, rel) == "parent\n", r.stdout + r.stderr
        assert val_ok(f.C, rel)


@pytest.mark.parametrize("sig", [signal.SIGHUP, signal.SIGINT, signal.SIGPIPE, signal.SIGTERM, signal.SIGQUIT])
def test_signal_removes_temporaries(family, sig):
    f = conflicted(family, "dir/a.c")
    env = dict(os.environ, PATH=f"{STAGE / 'bin'}:/usr/lib/x86_64-linux-gnu/cssc:/usr/bin:/bin", LC_ALL="C")
    p = subprocess.Popen([str(RESOLVE), "-w", "C"], cwd=f.top, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         env=env)
    for _ in range(100):
        if list((f.C / "dir").glob("a.c.C.*")):
            break
        time.sleep(0.05)
    time.sleep(0.2)
    p.send_signal(sig)
    out = p.communicate(timeout=20)[0]
    assert p.returncode == (-signal.SIGQUIT if sig == signal.SIGQUIT else 1), out
    assert not list((f.C / "dir").glob("a.c.?.*"))
    assert history(f).endswith("STATUS 1\n")


def test_files_the_sfile_shows_settled(family):
    """A record without a child is gone already; a noforce child leaf on the trunk takes the parent."""
    f = conflicted(family, "dir/a.c", "dir/b.c")
    rewrite_record(sfile_of(f.C, "dir/a.c"), None)
    rewrite_record(sfile_of(f.C, "dir/b.c"),
                   lambda line: b" ".join([b"noforce", line.split()[1], line.split()[3], *line.split()[3:]]))
    r = resolve(f, "-w", "C")
    assert r.returncode == 0, r.stdout + r.stderr
    assert r.stdout.count('File "dir/a.c" is not in conflict\naccording to the SCCS file.') == 1
    assert r.stdout.count('File "dir/b.c" is not in conflict\naccording to the SCCS file.') == 1
    assert "(Warning 2625)" in r.stdout
    assert metadata_lines(f.C, "conflicts") == []
    assert get_p(f.C, "dir/b.c") == "parent\n" and val_ok(f.C, "dir/b.c")


def test_autoadvance_off_marks_a_commit(family, env):
    f = conflicted(family, "dir/a.c", "dir/b.c")
    (pathlib.Path(env["HOME"]) / ".keystow_resrc").write_text("set noautoadvance\n")
    (f.C / "dir/a.c.mine").write_text("mine\n")
    r = resolve(f, "-w", "C", input="commit dir/a.c.mine\naccept p\n")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "Checking out dir/a.c\nChecking in dir/a.c\n\nResolving File: dir/b.c" in r.stdout
    assert get_p(f.C, "dir/a.c") == "mine\n"
    assert "merged: dir/a.c" in history(f)


def test_binary_file_asks_for_a_side(family):
    f = family.create()
    s = sfile_of(f.P, "dir/bin.dat")
    s.parent.mkdir(parents=True)
    (s.parent / "init").write_bytes(b"\x01start\nno newline")
    sccs("admin", f"-i{s.parent / 'init'}", "-b", "-ymade", s, cwd=s.parent)
    (s.parent / "init").unlink()
    assert f.ws("updatenames", "-z", "P").returncode == 0
    sfile_of(f.C, "dir/bin.dat").parent.mkdir(parents=True)
    subprocess.run(["cp", "-p", str(s), str(sfile_of(f.C, "dir/bin.dat"))], check=True)
    f.tables()
    f.change(f.P, "dir/bin.dat", "parent")
    f.change(f.C, "dir/bin.dat", "child")
    assert f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top).returncode == 4
    r = resolve(f, "-w", "C", input="m\nx\nc\n")
    assert r.returncode == 0, r.stdout + r.stderr
    assert f"{f.C / 'dir/bin.dat'} is a binary file. Can not merge binary files." in r.stdout
    assert r.stdout.count("Do you want to accept the child or parent version? (c/p) : ") == 3
    assert get_p(f.C, "dir/bin.dat") == "child"
    assert "accepted child: dir/bin.dat" in history(f)


def test_a_clear_file_a_kill_cut_is_no_binary_file(family):
    """A get killed while it wrote the clear file leaves it read-only, its last line cut: the
    file is judged by the texts of its s-file, and accepting the child writes it whole."""
    f = conflicted(family, "dir/a.c", child="child one\nchild two\n")
    clear = f.C / "dir/a.c"
    clear.write_text("child one\nchi")
    clear.chmod(0o444)
    r = resolve(f, "-w", "C", input="accept c\n")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "binary" not in r.stdout and "(c/p)" not in r.stdout, r.stdout
    assert clear.read_text() == "child one\nchild two\n" == get_p(f.C, "dir/a.c")
    assert metadata_lines(f.C, "conflicts") == [] and val_ok(f.C, "dir/a.c")


ETC = STAGE / "forgebay" / "etc"


@pytest.mark.parametrize("child, parent, rc, merged", [
    ("a\nb\nc\n", "a\nb\nC\n", 0, "A\nb\nC\n"),
    ("a\nX\nc\n", "a\nY\nc\n", 0, None),
    (None, "a\n", 2, None),
])
def test_diff3_merge(tmp_path, child, parent, rc, merged):
    (tmp_path / "anc").write_text("a\nb\nc\n")
    (tmp_path / "par").write_text(parent)
    mine = child.replace("a\nb", "A\nb") if child and rc == 0 and merged else child
    if mine is not None:
        (tmp_path / "kid").write_text(mine)
    r = subprocess.run([ETC / "diff3_merge", "kid", "anc", "par"], cwd=tmp_path, capture_output=True, text=True)
    assert (r.returncode != 0) == (rc != 0), r.stderr
    if merged:
        assert (tmp_path / "kid").read_text() == merged
    elif mine is not None:
        assert (tmp_path / "kid").read_text().startswith("a\n<<<<<<< kid\nX\n")
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted(["anc", "par"] + (["kid"] if mine else []))


class Terminal:
    """resolve on a pseudo-terminal; expect() waits (bounded) for a text of its output."""

    def __init__(self, args, env, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execve(str(RESOLVE), [str(RESOLVE), *args], env)
        self.seen = ""

    def expect(self, text, timeout=20):
        end = time.monotonic() + timeout
        while text not in self.seen:
            left = end - time.monotonic()
            assert left > 0, f"no {text!r} in {self.seen!r}"
            if select.select([self.fd], [], [], left)[0]:
                try:
                    self.seen += os.read(self.fd, 4096).decode(errors="replace")
                except OSError:
                    break
        assert text in self.seen, self.seen
        before, _, self.seen = self.seen.partition(text)
        return before

    def send(self, line):
        os.write(self.fd, line.encode() + b"\n")

    def wait(self):
        _, status = os.waitpid(self.pid, 0)
        os.close(self.fd)
        return os.waitstatus_to_exitcode(status)


def test_on_a_terminal(family, env):
    f = conflicted(family, "dir/a.c", "dir/b.c")
    t = Terminal(["-w", "C"], env, f.top)
    t.expect("Files in conflict: 2")
    t.expect("Resolving File: dir/a.c")
    t.expect("a.c: ")
    t.send("list")
    assert "2 dir/b.c" in t.expect("a.c: ")
    t.send("accept c")
    t.expect("Resolving File: dir/b.c")
    t.expect("b.c: ")
    t.send("accept p")
    assert t.wait() == 0
    assert metadata_lines(f.C, "conflicts") == []
