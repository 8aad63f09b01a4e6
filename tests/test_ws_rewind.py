"""ws_rewind: the last ferryin or ferryout into a workspace undone from its backup area."""
import os
import pathlib
import re
import shutil
import time

import pytest

from conftest import STAGE, sccs
from ferryin_util import FERRYIN, all_valid, check_out, deltas, family, get_p, lines, metadata_lines, stderr_of  # noqa: F401
from ws_util import MD, err_code, mailer, md, top, tree_state, ws  # noqa: F401
from wsfiles_util import admin, sfile_of, table

REWIND = STAGE / "bin" / "ws_rewind"


def rewind(f, *args, **kw):
    return f.run([REWIND, *args], cwd=kw.pop("cwd", f.top), **kw)


def files_of(root):
    """The workspace's files and the metadata an undo restores (directories made stay)."""
    st = tree_state(root)
    out = {k: v for k, v in st.items() if v[0] != "dir" and (not k.startswith(MD) or k in (f"{MD}/args", f"{MD}/conflicts"))}
    out["name table"] = sorted(table(root).items())
    return out


def undone_family(family, child="C"):
    """C made by a ferryin of P's d/x.c, d/u.c, d/w.c; then P updates x.c, creates d/y.c and
    d/z.c and renames u.c to v.c, and a second ferryin takes it all into C (x.c checked out
    there unchanged), with e/q.c, which also joins C's args file."""
    f = family.create(child=False)
    for rel in ("d/x.c", "d/u.c", "d/w.c"):
        admin(f.P, rel, f"{rel} first\n")
    f.tables()
    r = f.run([FERRYIN, "-p", "P", "-w", child, "-c", "made", "d"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    f.C = f.top / child
    f.change(f.P, "d/x.c", "parent x\n")
    admin(f.P, "d/y.c", "new y\n")
    admin(f.P, "d/z.c", "new z\n")
    admin(f.P, "e/q.c", "new q\n")
    f.tables()
    assert f.ws("filemv", "d/u.c", "d/v.c", cwd=f.P).returncode == 0
    f.tables()
    check_out(f.C, "d/x.c")
    f.before = files_of(f.C)
    r = f.run([FERRYIN, "-w", str(f.C), "-c", "second", "d", "e"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert sfile_of(f.C, "d/v.c").exists() and sfile_of(f.C, "d/y.c").exists()
    return f


def test_a_preview_lists_and_changes_nothing(family):
    f = undone_family(family)
    md(f.C, "locks").write_text("VERSION 1\n")
    before = tree_state(f.C)
    r = rewind(f, "-n", "-w", "C")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    out = lines(r.stdout)
    assert out[0] == f"Workspace: {f.C}"
    for line in ("restore: d/x.c", "remove: d/y.c", "remove: d/z.c", "rename from: d/v.c", "         to: d/u.c",
                 "No changes were undone"):
        assert line in out, out
    assert tree_state(f.C) == before


@pytest.mark.parametrize("child", ["C", "C with blank"])
def test_the_undo_restores_removes_and_renames_back(family, child):
    f = undone_family(family, child)
    for attempt in (1, 2):
        r = rewind(f, "-w", child)
        assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
        out = lines(r.stdout)
        assert "restore: d/x.c" in out and "restore: d/u.c" in out, r.stdout
        # The second time the created files are gone and the name is back already.
        assert ("remove: d/y.c" in out, "rename from: d/v.c" in out) == (attempt == 1,) * 2, r.stdout
        assert files_of(f.C) == f.before, attempt
        assert all_valid(f.C) == []
        assert (f.C / "d/x.c").read_text() == "d/x.c first\n"  # still checked out, as before
    assert f.ws("history", str(f.C)).returncode == 0


def test_the_args_file_comes_back(family):
    f = undone_family(family)
    assert metadata_lines(f.C, "args") == ["d", "e"]
    r = rewind(f, "-w", "C")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "restore: Keystow_wsdata/args" in lines(r.stdout)
    assert metadata_lines(f.C, "args") == ["d"]
    assert not sfile_of(f.C, "e/q.c").exists()


def test_undoing_the_creating_ferryin_empties_the_child(family):
    f = family.create(child=False)
    admin(f.P, "d/x.c")
    f.tables()
    assert f.run([FERRYIN, "-p", "P", "-w", "C", "d"], cwd=f.top).returncode == 0
    r = rewind(f, "-w", "C")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "remove: d/x.c" in lines(r.stdout) and "remove: Keystow_wsdata/args" in lines(r.stdout)
    assert not md(f.C, "args").exists() and not sfile_of(f.C, "d/x.c").exists()
    assert not (f.C / "d/x.c").exists()


def forced_to_disk(f, args, workspace):
    """The metadata files of WORKSPACE that ferryin ARGS forces to disk (temporary names cut)."""
    strace = shutil.which("strace")
    if not strace:
        pytest.fail("strace is needed (Debian package strace)")
    log = f.top / "fsync.log"
    r = f.run([strace, "-f", "-y", "-o", log, "-e", "trace=fsync,fdatasync", FERRYIN, *args], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    prefix = f"{(f.top / workspace).resolve()}/{MD}/"
    paths = re.findall(r"f(?:data)?sync\(\d+<([^>]*)>", log.read_text())
    return sorted(re.sub(r"\.\w{6}$", "", p[len(prefix):]) for p in paths if p.startswith(prefix))


def test_the_marks_that_tell_areas_apart_reach_the_disk_except_in_a_new_child(family):
    """In a workspace that had a transaction an undo must not take the older area for a killed
    one's, so the running mark and the owner are forced before the area is made anew; a child
    made now has no older area. How the files were left is forced in both."""
    f = family.create(child=False)
    admin(f.P, "d/x.c")
    f.tables()
    assert forced_to_disk(f, ["-p", "P", "-w", "C", "d"], "C") == ["backup/left"]
    f.change(f.P, "d/x.c", "parent x\n")
    assert forced_to_disk(f, ["-w", "C", "d"], "C") == ["backup/left", "backup/owner", "running"]


def dirs_of(root):
    return sorted(k for k, v in tree_state(root).items() if v[0] == "dir" and not k.startswith(MD))


def test_the_directories_the_ferryin_made_go_again(family):
    f = family.create()
    f.shared("d/x.c")
    f.tables()
    (f.C / "empty").mkdir()
    (f.C / "kept").mkdir()
    for rel in ("e/deep/q.c", "empty/r.c", "kept/k.c"):
        admin(f.P, rel)
    f.tables()
    before = dirs_of(f.C)
    r = f.run([FERRYIN, "-w", "C", "."], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert sfile_of(f.C, "e/deep/q.c").exists()
    (f.C / "kept" / "SCCS" / "mine").write_text("mine\n")
    r = rewind(f, "-w", "C")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    assert dirs_of(f.C) == sorted(before + ["kept/SCCS"])
    assert (f.C / "kept" / "SCCS" / "mine").read_text() == "mine\n"


def test_named_paths_touch_only_their_files(family):
    f = undone_family(family)
    admin(f.P, "d/sub/s1.c")
    admin(f.P, "d/sub/s2.c")
    f.change(f.P, "d/w.c", "parent w\n")
    f.tables()
    assert f.run([FERRYIN, "-w", "C", "d"], cwd=f.top).returncode == 0
    before_w = sfile_of(f.C, "d/w.c").read_bytes()
    r = rewind(f, "-w", "C", "d/sub")
    assert r.returncode == 0, r.stdout + r.stderr
    assert [l for l in lines(r.stdout) if l.startswith(("remove:", "restore:"))] == [
        "remove: d/sub/s1.c", "remove: d/sub/s2.c"]
    assert not sfile_of(f.C, "d/sub/s1.c").exists() and not sfile_of(f.C, "d/sub/s2.c").exists()
    assert sfile_of(f.C, "d/w.c").read_bytes() == before_w


@pytest.mark.parametrize("record", ["running", "backup/left"])
def test_a_fifo_in_place_of_a_record_of_the_area_is_no_record(family, record):
    """Read without waiting for a writer: the undo ends (done, or refused with an error)."""
    f = undone_family(family)
    path = md(f.C, record)
    path.unlink(missing_ok=True)
    os.mkfifo(path)
    r = rewind(f, "-w", "C", timeout=60)
    assert r.returncode in (0, 1), r.stdout + r.stderr
    assert r.returncode == 0 or err_code(r.stdout + r.stderr), r.stdout + r.stderr


def test_a_bad_option_prints_the_usage(family):
    r = rewind(family, "-x")
    assert r.returncode == 1
    assert r.stderr == "Usage: ws_rewind [-w ws] [-n] [-q] [-f] [files ...]\n"


def test_failed_decisions_and_actions_exit_1(family):
    f = undone_family(family)
    # A zero-length saved s-file: nothing is undone.
    saved = f.C / MD / "backup/files/d/SCCS/s.x.c"
    kept = saved.read_bytes()
    saved.write_bytes(b"")
    before = tree_state(f.C)
    r = rewind(f, "-w", "C")
    assert r.returncode == 1, r.stdout + r.stderr
    assert "ws_rewind cannot continue due to the following errors:" in r.stdout
    assert 2057 in err_code(r.stdout + r.stderr)
    assert {k: v for k, v in tree_state(f.C).items() if "history" not in k} == \
        {k: v for k, v in before.items() if "history" not in k}
    saved.write_bytes(kept)
    # A file in the way of the rename back: that file fails, the rest is undone.
    (f.C / "d/u.c").write_text("in the way\n")
    r = rewind(f, "-w", "C")
    assert r.returncode == 1, r.stdout + r.stderr
    assert "ws_rewind warning: files with errors: 1" in r.stdout
    assert "remove: d/y.c" in lines(r.stdout) and not sfile_of(f.C, "d/y.c").exists()
    assert (f.C / "d/u.c").read_text() == "in the way\n"


def creating_ferryin(family):
    """C made by a ferryin of P's d/a.c and d/b.c."""
    f = family.create(child=False)
    for rel in ("d/a.c", "d/b.c"):
        admin(f.P, rel, f"{rel} first\n")
    f.tables()
    r = f.run([FERRYIN, "-p", "P", "-w", "C", "-c", "made", "d"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    f.before = files_of(f.C)
    return f


@pytest.mark.parametrize("make", [creating_ferryin, undone_family])
def test_a_ferryin_that_examined_files_and_had_nothing_to_do_leaves_nothing_to_undo(family, make):
    """Its backup area is made anew and its history entry written: the undo before it is gone."""
    f = make(family)
    admin(f.P, "g/only.c")  # not under C's args: a ferryin naming g has something to do
    f.tables()
    before = files_of(f.C)
    r = f.run([FERRYIN, "-w", "C", "-c", "looked only", "d"], cwd=f.top)
    assert r.returncode == 0 and "No changes to ferry in" in lines(r.stdout), r.stdout + r.stderr
    assert "BEGIN COMMENT\nlooked only\nEND COMMENT\n" in md(f.C, "history").read_text()
    for attempt in (1, 2):
        r = rewind(f, "-w", "C")
        assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
        assert "No changes to undo" in lines(r.stdout), (attempt, r.stdout)
        assert [l for l in lines(r.stdout) if l.startswith(("restore:", "remove:", "rename"))] == [], attempt
        assert files_of(f.C) == before, attempt


def test_a_ferryin_that_examined_nothing_prints_no_summary_and_leaves_the_last_undo(family):
    f = creating_ferryin(family)
    r = f.run([FERRYIN, "-w", "C", "nowhere"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert lines(r.stdout)[-3:] == ["Examined files: 0", "", "No changes to ferry in"], r.stdout
    r = rewind(f, "-n", "-w", "C")
    assert "remove: d/a.c" in lines(r.stdout) and "remove: d/b.c" in lines(r.stdout), r.stdout


@pytest.mark.parametrize("preview", [True, False])
def test_a_workspace_without_a_transaction_has_nothing_to_undo(family, preview):
    f = family.create(child=False)
    r = rewind(f, *(["-n"] if preview else []), "-w", "P")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "No changes to undo" in lines(r.stdout)


def test_a_conflict_the_ferryin_left_is_undone_with_its_entry(family):
    f = family.create(child=False)
    admin(f.P, "d/k.c", "k first\n")
    f.tables()
    assert f.run([FERRYIN, "-p", "P", "-w", "C", "d"], cwd=f.top).returncode == 0
    f.change(f.P, "d/k.c", "parent k\n")
    f.change(f.C, "d/k.c", "child k\n")
    f.tables()
    kept = sfile_of(f.C, "d/k.c").read_bytes()
    assert f.run([FERRYIN, "-w", "C"], cwd=f.top).returncode == 4
    assert metadata_lines(f.C, "conflicts") == ["d/k.c"]
    r = rewind(f, "-w", "C")
    assert r.returncode == 0, r.stdout + r.stderr
    assert sfile_of(f.C, "d/k.c").read_bytes() == kept
    assert metadata_lines(f.C, "conflicts") == []
    assert get_p(f.C, "d/k.c") == "child k\n" == (f.C / "d/k.c").read_text()


def edit_checked_out(f):
    (f.C / "d/x.c").write_text("unsaved edit\n")


def delta_on_created(f):
    f.change(f.C, "d/y.c", "child y\n")


def check_out_created(f):
    check_out(f.C, "d/z.c")


def delta_on_updated(f):
    s = sfile_of(f.C, "d/x.c")
    sccs("delta", "-ychild", s, cwd=s.parent.parent)


def edit_read_only(rel):
    """An edit of a read-only clear file the ferryin left (as root may, or after a chmod)."""
    def work(f):
        clear = f.C / rel
        clear.chmod(0o644)
        clear.write_text("edited all the same\n")
        clear.chmod(0o444)
    return work


LATER_WORK = {
    "an unsaved edit of a checked-out file": (edit_checked_out, "d/x.c"),
    "an edit of the read-only clear file of a created file": (edit_read_only("d/y.c"), "d/y.c"),
    "an edit of the read-only clear file of a renamed file": (edit_read_only("d/v.c"), "d/v.c"),
    "a delta on a created file": (delta_on_created, "d/y.c"),
    "a checkout of a created file": (check_out_created, "d/z.c"),
    "a delta on an updated file": (delta_on_updated, "d/x.c"),
}


@pytest.mark.parametrize("case", LATER_WORK)
def test_work_done_after_the_ferryin_is_never_undone_unless_forced(family, case):
    f = undone_family(family)
    work, name = LATER_WORK[case]
    work(f)
    later = tree_state(f.C)
    r = rewind(f, "-w", "C")
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'"{name}" changed since the command to undo  (Warning 2641)' in r.stdout + r.stderr, r.stdout
    assert 2642 in err_code(r.stderr)
    assert {k: v for k, v in tree_state(f.C).items() if "history" not in k} == \
        {k: v for k, v in later.items() if "history" not in k}
    r = rewind(f, "-f", "-w", "C")
    assert r.returncode == 0, r.stdout + r.stderr
    assert files_of(f.C) == f.before


def test_what_the_undo_itself_leaves_is_no_later_work(family):
    f = undone_family(family)
    # A read-only clear file removed or got again is only the s-file's text.
    (f.C / "d/y.c").unlink()
    assert rewind(f, "-w", "C").returncode == 0
    # The second undo finds each file as the first put it back.
    r = rewind(f, "-w", "C")
    assert r.returncode == 0, r.stdout + r.stderr
    assert files_of(f.C) == f.before
    # Work done after the undo is kept from a third.
    check_out(f.C, "d/w.c")
    edit_checked_out(f)
    r = rewind(f, "-w", "C")
    assert r.returncode == 1 and '"d/x.c" changed since' in r.stdout + r.stderr, r.stdout + r.stderr


def test_the_creating_ferryin_is_not_undone_over_an_edit(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c", "a first\n")
    f.tables()
    assert f.run([FERRYIN, "-p", "P", "-w", "C", "dir"], cwd=f.top).returncode == 0
    check_out(f.C, "dir/a.c")
    (f.C / "dir/a.c").write_text("a first\nx\n")
    r = rewind(f, "-w", "C")
    assert r.returncode == 1, r.stdout + r.stderr
    assert (f.C / "dir/a.c").read_text() == "a first\nx\n"
    assert sfile_of(f.C, "dir/a.c").exists() and (f.C / "dir/SCCS/p.a.c").exists()


@pytest.mark.parametrize("force", [False, True])
def test_a_file_the_command_did_not_make_is_never_removed(family, force):
    """backup/new naming an s-file the undone ferryin did not make (d/w.c came with the first)."""
    f = undone_family(family)
    with open(md(f.C, "backup/new"), "a") as listed:
        listed.write("d/w.c\n")
    before = tree_state(f.C)
    r = rewind(f, *(["-f"] if force else []), "-w", "C")
    assert r.returncode == 1, r.stdout + r.stderr
    assert '"d/w.c" is listed as made by the command to undo, which did not make it  (Warning 2650)' in r.stdout
    assert 2652 in err_code(r.stderr)
    assert {k: v for k, v in tree_state(f.C).items() if "history" not in k} == \
        {k: v for k, v in before.items() if "history" not in k}
    assert sfile_of(f.C, "d/w.c").exists()


@pytest.mark.parametrize("force", [False, True])
@pytest.mark.parametrize("emptied, missing", [("backup", f"backup/files/{MD}"), ("backup/files", f"backup/files/{MD}"),
                                              ("backup/left", "backup/left")])
def test_a_backup_area_that_lost_its_records_undoes_nothing(family, emptied, missing, force):
    """An emptied directory of the area, or the record of what the command left (without it
    no file the command made can be told from one it did not)."""
    f = undone_family(family)
    if emptied == "backup/left":
        md(f.C, emptied).unlink()
    else:
        shutil.rmtree(md(f.C, emptied))
        md(f.C, emptied).mkdir()
    before = tree_state(f.C)
    r = rewind(f, *(["-f"] if force else []), "-w", "C")
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'Nothing was undone: the backup area of "{f.C}" is damaged ("{f.C}/{MD}/{missing}" is ' \
           f'missing)  (Error 2651)' in r.stderr
    assert {k: v for k, v in tree_state(f.C).items() if "history" not in k} == \
        {k: v for k, v in before.items() if "history" not in k}


def renamed_out_of_a_directory(family):
    """C made with d/a.c and e/b.c; P renames d/a.c to e/a.c and a ferryin takes the rename."""
    f = family.create(child=False)
    for rel in ("d/a.c", "e/b.c"):
        admin(f.P, rel, f"{rel} first\n")
    f.tables()
    assert f.run([FERRYIN, "-p", "P", "-w", "C", "d", "e"], cwd=f.top).returncode == 0
    assert f.ws("filemv", "d/a.c", "e/a.c", cwd=f.P).returncode == 0
    f.tables()
    r = f.run([FERRYIN, "-w", "C"], cwd=f.top)
    assert r.returncode == 0 and "rename from: d/a.c" in lines(r.stdout), r.stdout + r.stderr
    return f, "d", "d/a.c"


def saved_where_nothing_was_left(family):
    """The area holds a file the command left absent ("-") under a directory x of C."""
    f = creating_ferryin(family)
    (f.C / "x").mkdir()
    saved = md(f.C, "backup/files/x/SCCS/s.a.c")
    saved.parent.mkdir(parents=True)
    shutil.copy(sfile_of(f.C, "d/a.c"), saved)
    with open(md(f.C, "backup/left"), "a") as left:
        left.write("- x/SCCS/s.a.c\n")
    return f, "x", "x/a.c"


@pytest.mark.parametrize("make", [renamed_out_of_a_directory, saved_where_nothing_was_left])
def test_the_undo_never_writes_through_a_linked_directory(family, tmp_path, make):
    """The directory the undo would write into is replaced by a link to one outside."""
    f, linked, name = make(family)
    outside = tmp_path / "outside"
    outside.mkdir()
    shutil.rmtree(f.C / linked)
    (f.C / linked).symlink_to(outside)
    before = tree_state(f.C)
    for force in ([], ["-f"]):
        r = rewind(f, *force, "-w", "C")
        assert r.returncode == 1, r.stdout + r.stderr
        assert f'Pathname "{name}" contains a symlink - not undone  (Error 2633)' in r.stderr, r.stdout + r.stderr
        assert list(outside.iterdir()) == []
        assert {k: v for k, v in tree_state(f.C).items() if "history" not in k} == \
            {k: v for k, v in before.items() if "history" not in k}


def test_a_workspace_restored_from_a_copy_is_undone(family, tmp_path):
    """Files copied with cp -a (new inodes and change times, the same bytes) are as the
    command left them."""
    f = undone_family(family)
    copy = tmp_path / "copy"
    shutil.copytree(f.C, copy, symlinks=True)
    shutil.rmtree(f.C)
    shutil.copytree(copy, f.C, symlinks=True)
    r = rewind(f, "-w", "C")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    assert files_of(f.C) == f.before
    assert all_valid(f.C) == []


def test_a_made_file_that_cannot_be_removed_is_a_failure(family):
    """The removal of d/y.c's s-file fails (strace's fault injection on that path only)."""
    f = undone_family(family)
    strace = shutil.which("strace")
    if not strace:
        pytest.fail("strace is needed (Debian package strace)")
    sfile = "d/SCCS/s.y.c"
    r = f.run([strace, "-f", "-o", "/dev/null", "-P", sfile, "-e", "inject=unlink,unlinkat:error=EIO",
               REWIND, "-w", "C"], cwd=f.top)
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'Unlink of "{sfile}" failed  (Error 1019) - Input/output error' in r.stderr
    assert "1   contents errors" in r.stdout
    assert sfile_of(f.C, "d/y.c").exists() and not sfile_of(f.C, "d/z.c").exists()
    assert all_valid(f.C) == []


def test_a_stale_lock_that_cannot_be_removed_ends_the_command(family):
    """A dead holder's lock on the conflicts file whose removal fails (strace's fault injection
    on that path) is the lock's error, not a wait without end."""
    f = undone_family(family)
    strace = shutil.which("strace")
    if not strace:
        pytest.fail("strace is needed (Debian package strace)")
    lock = md(f.C, "conflicts.lock")
    os.symlink("elsewhere:1234:1", lock)
    os.utime(lock, (time.time() - 60,) * 2, follow_symlinks=False)
    r = f.run([strace, "-f", "-o", "/dev/null", "-P", lock, "-e", "inject=unlink,unlinkat:error=EIO",
               REWIND, "-w", "C"], cwd=f.top, timeout=120)
    assert r.returncode == 1, r.stdout + r.stderr
    assert "(Error 1014) - Input/output error" in r.stderr
    assert os.readlink(lock) == "elsewhere:1234:1"
    assert all_valid(f.C) == []


@pytest.mark.parametrize("child, program", [
    ("C", "find `pwd` -name 's.*' -print"),
    # The shell would split the area's path at the blank: the directory is quoted.
    ("C with blank", 'find "`pwd`" -name \'s.*\' -print')])
def test_the_backup_area_is_listed_by_its_program_links_included(family, child, program):
    f = undone_family(family, child)
    area = f.C / MD / "backup" / "files"
    (area / "d" / "SCCS" / "s.l.c").symlink_to("s.x.c")
    r = rewind(f, "-n", "-w", child)
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    out = lines(r.stdout)
    escaped = str(area).replace(" ", "\\ ")
    assert out[:3] == [f"Workspace: {f.C}", "", f"cd {escaped}/.; {program}"]
    assert "restore: d/l.c" in out and "restore: d/x.c" in out
