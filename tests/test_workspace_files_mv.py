"""workspace filemv and filerm: a file moves with its s-file and p-file; the name table follows."""
import os
import shutil
import subprocess

import pytest

from conftest import sccs
from ws_util import WORKSPACE, md, mailer, top, tree_state, ws  # noqa: F401 (fixtures)
from wsfiles_util import admin, sfile_of, table


@pytest.fixture
def w(ws, top):
    assert ws("create", "w").returncode == 0
    root = top / "w"
    admin(root, "a.c", "a text\n")
    admin(root, "d/x.c", "x text\n")
    (root / "sub").mkdir()
    assert ws("updatenames", "w").returncode == 0
    return root


def checked_out(root, rel):
    s = sfile_of(root, rel)
    sccs("get", "-e", s, cwd=s.parent.parent)


def test_moves_clear_sfile_and_pfile_and_renames_the_record(ws, w):
    checked_out(w, "a.c")
    smid = table(w)["a.c"]
    r = ws("filemv", "a.c", "sub/b.c", cwd=w)
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    assert sorted(os.listdir(w / "sub")) == ["SCCS", "b.c"]
    assert sorted(os.listdir(w / "sub/SCCS")) == ["p.b.c", "s.b.c"]
    assert not (w / "a.c").exists() and not (w / "SCCS/s.a.c").exists() and not (w / "SCCS/p.a.c").exists()
    t = table(w)
    assert "a.c" not in t and t["sub/b.c"] == smid
    assert sccs("get", "-p", "-s", w / "sub/SCCS/s.b.c", cwd=w).stdout == "a text\n"


def test_into_a_directory_several_sources(ws, w):
    smids = table(w)
    r = ws("filemv", "a.c", "d/x.c", "sub", cwd=w)
    assert r.returncode == 0, r.stderr
    assert sorted(os.listdir(w / "sub/SCCS")) == ["s.a.c", "s.x.c"]
    t = table(w)
    assert t["sub/a.c"] == smids["a.c"] and t["sub/x.c"] == smids["d/x.c"]
    assert "a.c" not in t and "d/x.c" not in t


def test_plain_file_without_sfile_moves_alone(ws, w):
    (w / "notes").write_text("n\n")
    before = md(w, "nametable").read_text()
    assert ws("filemv", "notes", "sub/notes", cwd=w).returncode == 0
    assert (w / "sub/notes").read_text() == "n\n"
    assert md(w, "nametable").read_text() == before


@pytest.mark.parametrize("args,prepare,err", [
    (["a.c", "d/x.c"], None, "{w}/d/SCCS/s.x.c already exists  (Error 2703)"),
    (["a.c", "sub/y.c"], "clear", "Destination file {w}/sub/y.c already exists  (Error 2703)"),
    (["a.c", "d/x.c", "plain"], "plain", "Target plain must be a directory  (Error 2707)"),
    (["a.c", "d/x.c", "nodir"], None, "Target directory nodir not found  (Error 2706)"),
    (["nothere.c", "sub/n.c"], None, "No source file {w}/nothere.c  (Error 2704)"),
    (["a.c", "nodir/b.c"], None, "Target directory {w}/nodir not found  (Error 2706)"),
])
def test_refusals_change_nothing(ws, w, args, prepare, err):
    if prepare == "clear":
        (w / "sub/y.c").write_text("y\n")
    if prepare == "plain":
        (w / "plain").write_text("p\n")
    before = tree_state(w)
    r = ws("filemv", *args, cwd=w)
    assert r.returncode == 1
    assert r.stderr == f"workspace: {err.format(w=w)}\n"
    assert tree_state(w) == before


@pytest.mark.parametrize("args", [["filemv"], ["filemv", "a.c"], ["filemv", "-x", "a.c", "b.c"]])
def test_usage(ws, w, args):
    r = ws(*args, cwd=w)
    assert (r.returncode, r.stderr) == (1, "Usage: workspace f1 f2\n")


def test_failed_rename_moves_back_and_leaves_the_table(ws, w):
    checked_out(w, "a.c")
    # The p-file's destination is a directory that is not empty: that rename fails.
    (w / "sub/SCCS/p.b.c").mkdir(parents=True)
    (w / "sub/SCCS/p.b.c/keep").write_text("k\n")
    table_before = md(w, "nametable").read_text()
    r = ws("filemv", "a.c", "sub/b.c", cwd=w)
    assert r.returncode == 1
    assert f'Rename of "{w}/SCCS/p.a.c" to "{w}/sub/SCCS/p.b.c" failed' in r.stderr
    assert "(Error 1018" in r.stderr
    assert (w / "a.c").exists() and (w / "SCCS/s.a.c").exists() and (w / "SCCS/p.a.c").exists()
    assert not (w / "sub/b.c").exists() and not (w / "sub/SCCS/s.b.c").exists()
    assert md(w, "nametable").read_text() == table_before


def test_filerm_three_times_keeps_three_sfiles(ws, w):
    smids = []
    for i in range(3):
        if i:
            admin(w, "a.c", f"again {i}\n")
            assert ws("updatenames", "w").returncode == 0
        smids.append(table(w)["a.c"])
        r = ws("filerm", "a.c", cwd=w)
        assert (r.returncode, r.stderr) == (0, ""), r.stderr
    assert sorted(os.listdir(w / "deleted_files/SCCS")) == ["s.a.c", "s.a.c.1", "s.a.c.2"]
    t = table(w)
    assert [t["deleted_files/a.c"], t["deleted_files/a.c.1"], t["deleted_files/a.c.2"]] == smids
    assert "a.c" not in t


def test_filerm_keeps_the_directory_below_deleted_files(ws, w):
    checked_out(w, "d/x.c")
    assert ws("filerm", "d/x.c", cwd=w).returncode == 0
    assert sorted(os.listdir(w / "deleted_files/d/SCCS")) == ["p.x.c", "s.x.c"]
    assert (w / "deleted_files/d/x.c").exists()


def test_filerm_outside_a_workspace_unlinks(ws, top):
    d = top / "loose"
    admin(d, "f.c")
    checked_out(d, "f.c")
    r = ws("filerm", "f.c", cwd=d)
    assert r.returncode == 0, r.stderr
    assert os.listdir(d / "SCCS") == [] and not (d / "f.c").exists()


@pytest.mark.parametrize("name,err", [
    ("Keystow_wsdata", "Removal of Keystow_wsdata directory is not allowed  (Error 2709)"),
    ("./Keystow_wsdata", "Removal of Keystow_wsdata directory is not allowed  (Error 2709)"),
    ("gone.c", "The file: {w}/gone.c does not exist.  (Error 2708)"),
])
def test_filerm_refusals(ws, w, name, err):
    before = tree_state(w)
    r = ws("filerm", name, cwd=w)
    assert (r.returncode, r.stderr) == (1, f"workspace: {err.format(w=w)}\n")
    assert tree_state(w) == before


def test_filerm_reports_the_failed_move(ws, w):
    checked_out(w, "a.c")
    (w / "deleted_files/SCCS/p.a.c").mkdir(parents=True)
    (w / "deleted_files/SCCS/p.a.c/keep").write_text("k\n")
    r = ws("filerm", "a.c", cwd=w)
    assert r.returncode == 1
    assert "(Error 1018" in r.stderr
    assert (w / "a.c").exists() and (w / "SCCS/s.a.c").exists() and (w / "SCCS/p.a.c").exists()
    assert "a.c" in table(w)


def test_directories_made_for_moved_and_removed_files_take_the_users_mask(ws, w):
    (w / "new").mkdir()
    assert ws("filemv", "a.c", "new/b.c", cwd=w, umask=0o027).returncode == 0
    assert ws("filerm", "new/b.c", cwd=w, umask=0o027).returncode == 0
    made = [w / "new/SCCS", w / "deleted_files", w / "deleted_files/new", w / "deleted_files/new/SCCS"]
    assert {str(d.relative_to(w)): oct(d.stat().st_mode & 0o777) for d in made} == {
        str(d.relative_to(w)): oct(0o750) for d in made}


def at_once(env, cwd, *commands):
    """Starts every argument list of COMMANDS together; their (returncode, stderr)."""
    procs = [subprocess.Popen([str(WORKSPACE), *c], cwd=str(cwd), env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True) for c in commands]
    return [(p.wait(timeout=60), p.stderr.read()) for p in procs]


@pytest.mark.parametrize("pair", ["filemv+filemv", "updatenames+filemv", "filerm+filerm"])
def test_commands_at_once_keep_both_changes(ws, w, env, pair):
    """The name table is read, changed and written under its lock: no change is lost."""
    admin(w, "b.c", "b text\n")
    assert ws("updatenames", "w").returncode == 0
    for n in range(20):
        first, second = pair.split("+")
        one = ["filemv", "a.c", "a2.c"] if first == "filemv" else ["filerm", "a.c"] if first == "filerm" \
            else ["updatenames"]
        two = ["filemv", "b.c", "b2.c"] if second == "filemv" else ["filerm", "b.c"]
        results = at_once(env, w, one, two)
        assert all(rc == 0 for rc, _ in results), results
        names = set(table(w))
        gone = {"a.c", "b.c"} if first != "updatenames" else {"b.c"}
        assert not names & gone, (n, names)
        made = {"b2.c"} if second == "filemv" else set()
        if first == "filemv":
            made.add("a2.c")
        assert made <= names, (n, names)
        # Back to a.c and b.c for the next round.
        for rel in sorted(made):
            assert ws("filemv", rel, rel.replace("2", ""), cwd=w).returncode == 0
        for rel in ("a.c", "b.c"):
            if not sfile_of(w, rel).exists():
                admin(w, rel, rel + " text\n")
        shutil.rmtree(w / "deleted_files", ignore_errors=True)
        assert ws("updatenames", "w").returncode == 0


@pytest.mark.parametrize("length", [1010, 1017, 1020, 1023])
def test_names_the_library_cannot_hold_are_errors(ws, w, length):
    """A clear file of LENGTH bytes whose s-file (or deleted_files place) needs more than
    1,023: error 2078, nothing moved, never "does not exist"."""
    d, rest = w, length - len(str(w)) - len("/f.c")
    while rest > 0:  # components of at most 200 bytes, each with its "/"
        part = min(200, rest - 1) - (rest - min(200, rest - 1) - 1 == 1)
        d, rest = d / ("x" * part), rest - part - 1
    assert len(str(d / "f.c")) == length
    (d / "SCCS").mkdir(parents=True)
    shutil.copy(w / "SCCS" / "s.a.c", d / "SCCS" / "s.f.c")
    before = tree_state(w)
    commands = [["filerm", "f.c"]] + ([["filemv", "f.c", "g.c"]] if length + 7 >= 1024 else [])
    for args in commands:
        r = ws(*args, cwd=d)
        assert r.returncode == 1 and "(Error 2078) - File name too long" in r.stderr, (args, r.stderr)
        assert tree_state(w) == before
