"""ferryout: a child's changes copied up into its parent; blocked while the parent holds
changes the child has not taken, with the needed ferryin named or run; the comment kept."""
import os
import pathlib
import subprocess

import pytest

from conftest import STAGE, sccs
from cpass_util import catalogue
from ferryin_util import FERRYIN, all_valid, check_out, deltas, family, get_p, lines, metadata_lines, stderr_of  # noqa: F401
from ws_util import err_code, mailer, md, top, tree_state, ws  # noqa: F401
from wsfiles_util import admin, delta, sfile_of

FERRYOUT = STAGE / "bin" / "ferryout"


def born(family, *rels, child="C"):
    """P with RELS and a child made from it by a real ferryin."""
    f = family.create(child=False)
    for rel in rels:
        admin(f.P, rel, f"{rel} first\n")
    f.tables()
    r = f.run([FERRYIN, "-p", "P", "-w", child, "-c", "made", "."], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    if child != "C":
        f.C = f.top / child
    return f


def state(root):
    """tree_state without the history, which every command that held its locks adds to."""
    return {k: v for k, v in tree_state(root).items() if k != "Keystow_wsdata/history"}


def out_(f, *args, **kw):
    return f.run([FERRYOUT, *args], cwd=kw.pop("cwd", f.top), env_extra=kw.pop("env_extra", None), **kw)


def test_changes_in_the_child_go_up(family):
    f = born(family, "dir/a.c", "dir/b.c", "c.c")
    f.change(f.C, "dir/a.c", "child a\n")
    f.change(f.C, "c.c", "child c\n")
    before = deltas(f.P)
    r = out_(f, "-w", "C", "-c", "up it goes")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    out = lines(r.stdout)
    assert "Ferrying out contents changes: 2" in out
    assert [l for l in out if l.startswith("update:")] == ["update: c.c", "update: dir/a.c"]
    assert "       2   update" in out
    assert all_valid(f.P) == []
    after, child = deltas(f.P), deltas(f.C)
    for rel in ("dir/a.c", "c.c"):
        s = str(sfile_of(pathlib.Path("."), rel))
        assert after[s] == child[s]
        assert (f.P / rel).read_text() == get_p(f.C, rel) == f"child {pathlib.Path(rel).stem}\n"
        comments = sccs("prs", "-d:C:", "-r1.2", sfile_of(f.P, rel), cwd=f.P).stdout
        assert f"C: child {pathlib.Path(rel).stem}" in comments
    assert after[str(sfile_of(pathlib.Path("."), "dir/b.c"))] == before[str(sfile_of(pathlib.Path("."), "dir/b.c"))]
    ph, ch = md(f.P, "history").read_text(), md(f.C, "history").read_text()
    assert "up it goes" in ph and "update: dir/a.c" in ph
    assert "COMMAND" in ch
    assert f.ws("history", "P").returncode == 0 and f.ws("history", "C").returncode == 0


def blocked_family(family):
    """C changed a.c; P changed b.c and made n.c, which C has not taken."""
    f = born(family, "dir/a.c", "dir/b.c")
    f.change(f.C, "dir/a.c", "child a\n")
    f.change(f.P, "dir/b.c", "parent b\n")
    admin(f.P, "n.c", "new in P\n")
    f.tables()
    return f


def test_parent_changes_block_and_name_the_ferryin(family):
    f = blocked_family(family)
    before = state(f.P)
    r = out_(f, "-w", "C", "-c", "first try", "-c", "second line")
    assert r.returncode == 2, r.stdout + r.stderr
    assert state(f.P) == before
    assert stderr_of(r) == "\n".join([
        f'The following files are new in workspace\n"{f.P}" and must be ferried in:', "\tn.c",
        "", f'The following files have changed in workspace\n"{f.P}" and must be ferried in:', "\tdir/b.c",
        "", "Your ferryout command was blocked and no files were ferryout.",
        "", "The ferryin that needs to be done is:", f"\t{FERRYIN} -w C dir/b.c n.c"])
    cmt = md(f.C, "ferryout.cmt")
    assert cmt.read_text() == "first try\nsecond line\n"
    assert f'Your ferryout comments have been saved in file\n"{cmt}"' in r.stdout


@pytest.mark.parametrize("umask", [0o022, 0o077])
def test_the_saved_comment_follows_the_users_umask(family, umask):
    f = blocked_family(family)
    r = out_(f, "-w", "C", "-c", "private", umask=umask)
    assert r.returncode == 2, r.stdout + r.stderr
    assert oct(md(f.C, "ferryout.cmt").stat().st_mode & 0o777) == oct(0o666 & ~umask)


def test_a_fifo_in_place_of_the_saved_comment_is_left_alone(family):
    f = blocked_family(family)
    cmt = md(f.C, "ferryout.cmt")
    os.mkfifo(cmt)
    r = out_(f, "-w", "C", "-c", "first try", timeout=60)
    assert r.returncode == 2, r.stdout + r.stderr
    assert cmt.is_fifo() and "have been saved" not in r.stdout


def test_a_preview_would_block_and_asks_nothing(family):
    f = blocked_family(family)
    before = [tree_state(f.P), tree_state(f.C)]
    r = out_(f, "-n", "-b", "-w", "C", input="")
    assert r.returncode == 2, r.stdout + r.stderr
    assert [tree_state(f.P), tree_state(f.C)] == before
    err = stderr_of(r)
    assert "Your ferryout command would be blocked." in err
    assert err.endswith(f"The ferryin that needs to be done is:\n\t{FERRYIN} -w C dir/b.c n.c")
    assert "Comment?" not in r.stdout and "Doing the ferryin" not in err


def test_dash_b_runs_the_ferryin(family):
    f = blocked_family(family)
    r = out_(f, "-b", "-w", "C", "-c", "try")
    assert r.returncode == 3, r.stdout + r.stderr
    assert f"Doing the ferryin:\n\t{FERRYIN} -w C dir/b.c n.c" in r.stderr
    assert "create: n.c" in r.stdout and "update: dir/b.c" in r.stdout
    assert get_p(f.C, "dir/b.c") == "parent b\n" and sfile_of(f.C, "n.c").exists()
    assert md(f.C, "ferryout.cmt").read_text() == "try\n"
    r = out_(f, "-w", "C", "-m", md(f.C, "ferryout.cmt"))
    assert r.returncode == 0, r.stdout + r.stderr
    assert get_p(f.P, "dir/a.c") == "child a\n"
    assert "try" in md(f.P, "history").read_text()


def test_dash_b_leaving_conflicts_exits_4_and_runs_from_the_start_directory(family):
    f = born(family, "dir/a.c")
    f.change(f.C, "dir/a.c", "child a\n")
    f.change(f.P, "dir/a.c", "parent a\n")
    f.tables()
    sub = f.top / "elsewhere"
    sub.mkdir()
    r = out_(f, "-b", "-w", "../C", "-p", "../P", "-c", "x", cwd=sub)
    assert r.returncode == 4, r.stdout + r.stderr
    assert f"\t{FERRYIN} -w ../C -p ../P dir/a.c" in r.stderr
    assert "conflict: dir/a.c" in r.stdout
    assert "dir/a.c" in metadata_lines(f.C, "conflicts")


def test_errors_of_the_command_line_and_the_parent(family):
    f = born(family, "a.c")
    r = out_(f, "-x")
    assert r.returncode == 1 and r.stderr.startswith("Usage: ferryout [-w child_ws]"), r.stderr
    r = out_(f, "-V")
    assert (r.returncode, r.stdout) == (0, f"{FERRYOUT}: Crewline 2.1 12/16/98\n")
    md(f.C, "parent").unlink()
    md(f.C, "nqrparent").write_text("VERSION 1\n*1234\n")
    r = out_(f, "-w", "C", "-c", "x")
    assert r.returncode == 1
    assert "Parent workspace is an NQR environment.  Use the 'nqrferryout' command" in r.stdout + r.stderr
    assert 2038 in err_code(r.stdout + r.stderr)


def test_a_dash_p_that_is_no_workspace_is_error_2003(family):
    f = born(family, "a.c")
    (f.top / "plain").mkdir()
    for name in ("plain", "nowhere"):
        r = out_(f, "-w", "C", "-p", name, "-c", "x")
        assert r.returncode == 1, r.stdout + r.stderr
        assert err_code(r.stdout + r.stderr) == [2003], r.stdout + r.stderr
        assert f'"{name}" is not a workspace' in r.stdout + r.stderr


OWN_ENTRIES = {56: "usage line 56: %s %s\\n", 11: "usage line 11: %s %s\\n", 184: "usage line 184: %s %s\\n",
               41: "no parent 41 %s", 3: "no parent 3 %s"}


@pytest.mark.parametrize("program, args, text", [
    ("ferryin", ["-x"], "usage line 56: ferryin [-w "), ("ferryout", ["-x"], "usage line 11: ferryout [-w "),
    ("ws_rewind", ["-x"], "usage line 184: ws_rewind [-w "), ("ferryin", ["-w", "C"], "no parent 41 "),
    ("ferryout", ["-w", "C", "-c", "x"], "no parent 3 ")])
def test_each_command_prints_its_texts_from_its_own_catalogue_entries(family, tmp_path, program, args, text):
    f = born(family, "a.c")
    md(f.C, "parent").unlink()
    cat = catalogue(tmp_path / "cat", OWN_ENTRIES, name="libksm_1")
    r = f.run([STAGE / "bin" / program, *args], cwd=f.top, env_extra={"NLSPATH": f"{cat.parent}/%N.cat"})
    assert r.returncode == 1
    assert text in r.stdout + r.stderr, r.stdout + r.stderr


def edited_checkout(root, rel):
    check_out(root, rel)
    (root / rel).write_text("edited, not yet a delta\n")


def left_in_conflict(f):
    f.change(f.P, "a.c", "parent a\n")
    f.change(f.C, "a.c", "child a\n")
    f.tables()
    assert f.run([FERRYIN, "-w", "C"], cwd=f.top).returncode == 4


def cross_typed(f):
    admin(f.P, "k/z.c")
    admin(f.C, "k")
    f.tables()


BLOCKS = {
    "checked out in P": (lambda f: edited_checkout(f.P, "a.c"),
                         "The following files are currently checked out and have been edited in workspace\n\"{P}\":\n\ta.c"),
    "edited in C": (lambda f: edited_checkout(f.C, "a.c"),
                    "The following files are currently checked out and have been edited in workspace\n\"{C}\":\n\ta.c"),
    "unresolved in C": (left_in_conflict, "The following files need to be resolved in workspace\n\"{C}\":\n\ta.c"),
    "renamed in P": (lambda f: f.ws("filemv", "a.c", "a2.c", cwd=f.P),
                     "The following files have been renamed in workspace\n\"{P}\" and must be ferried in:\n\ta2.c"),
    "cross type": (cross_typed, "The following files have different file types in the workspaces:\n\tk (file/directory)"),
}


# With enough other files the heads are read ahead in the background, and whether a file is
# there or checked out comes from the readers instead of a directory listing.
@pytest.mark.parametrize("others", [0, 40], ids=["few files", "heads read ahead"])
@pytest.mark.parametrize("case", BLOCKS)
def test_each_obstacle_blocks_under_its_heading(family, case, others):
    make, heading = BLOCKS[case]
    f = born(family, "a.c", "b.c", *(f"more/m{i}.c" for i in range(others)))
    make(f)
    f.change(f.C, "b.c", "child b\n")
    before = state(f.P)
    r = out_(f, "-w", "C", "-c", "x", ".")
    assert r.returncode == 2, r.stdout + r.stderr
    assert heading.format(P=f.P, C=f.C) in r.stderr, r.stderr
    assert "Your ferryout command was blocked and no files were ferryout." in r.stderr
    assert state(f.P) == before


def test_conflicts_file_corrections_are_told_and_do_not_block(family):
    f = born(family, "a.c")
    f.change(f.C, "a.c", "child a\n")
    md(f.C, "conflicts").write_text("VERSION 1\na.c\n")
    r = out_(f, "-w", "C", "-c", "x")
    assert r.returncode == 0, r.stdout + r.stderr
    assert f"The conflict file in workspace \"{f.C}\"\nwas incorrect.  The following files are not in conflict" in r.stderr
    assert get_p(f.P, "a.c") == "child a\n"


def test_names_with_blanks_and_metacharacters_reach_the_ferryin_unmangled(family):
    f = born(family, "a.c", child="C x")
    f.change(f.C, "a.c", "child a\n")
    admin(f.P, "a$b.c", "dollar\n")
    f.tables()
    r = out_(f, "-b", "-w", "C x", "-c", "x")
    assert r.returncode == 3, r.stdout + r.stderr
    assert f"Doing the ferryin:\n\t{FERRYIN} -w C\\ x a\\$b.c\n" in r.stderr
    assert get_p(f.C, "a$b.c") == "dollar\n"
    assert out_(f, "-w", "C x", "-c", "again").returncode == 0
    assert get_p(f.P, "a.c") == "child a\n"


def run_on_a_terminal(f, args, typed):
    """Runs ferryout with a pty as its standard input and output; returns (status, output)."""
    master, slave = os.openpty()
    p = subprocess.Popen([str(FERRYOUT), *args], stdin=slave, stdout=slave, stderr=subprocess.STDOUT,
                         cwd=f.top, env=f.env)
    os.close(slave)
    os.write(master, typed.encode())
    out = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    os.close(master)
    return p.wait(timeout=60), out.decode(errors="replace").replace("\r\n", "\n")


def test_the_comment_is_asked_for_on_a_terminal(family, env):
    f = born(family, "a.c")
    f.env = env
    f.change(f.C, "a.c", "child a\n")
    status, out = run_on_a_terminal(f, ["-w", "C"], "first line\nsecond line\n.\n")
    assert status == 0, out
    assert "Comment?\n> " in out and out.count("> ") >= 3 and "<\n" in out
    history = md(f.P, "history").read_text()
    assert "first line" in history and "second line" in history


def test_a_comment_from_a_pipe_is_read_without_prompts(family):
    f = born(family, "a.c")
    f.change(f.C, "a.c", "child a\n")
    r = out_(f, "-w", "C", input="piped one\npiped two\n")
    assert r.returncode == 0, r.stdout + r.stderr
    assert "Comment?" not in r.stdout and "> " not in r.stdout
    assert "piped two" in md(f.P, "history").read_text()
