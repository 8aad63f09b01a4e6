"""workspace updatenames: the name table rebuilt, copied s-files made unique, name histories."""
import os
import re
import shutil
import signal
import subprocess
import time

import pytest

from conftest import SCCS_DIR, sccs
from ws_util import WORKSPACE, md, mailer, top, ws  # noqa: F401 (fixtures)
from wsfiles_util import admin, root_comments, sfile_of, table, table_names


@pytest.fixture
def w(ws, top):
    assert ws("create", "w").returncode == 0
    root = top / "w"
    admin(root, "src/main.c", "int main;\n")
    admin(root, "README", "read me\n")
    return root


def test_table_written_with_history_line_and_command_record(ws, w):
    r = ws("updatenames", "w")
    assert (r.returncode, r.stderr) == (0, "")
    assert r.stdout == f'Updating names in name table of workspace "{w}"\n'
    assert table_names(w) == ["README", "src/main.c"]
    assert len(set(table(w).values())) == 2
    history = md(w, "history").read_text()
    assert re.search(r"^COMMAND \S*workspace updatenames w \n", history, re.M)
    assert f'Updating names in name table of workspace "{w}"\n' in history
    assert history.rstrip().endswith("STATUS 0")
    assert not md(w, "nametable_editlog").exists()
    assert oct(os.stat(md(w, "nametable")).st_mode & 0o777) == oct(0o644)  # 0666 less the umask


def test_default_workspace_and_several_names(ws, w, top):
    assert ws("create", "w2").returncode == 0
    admin(top / "w2", "x.c")
    r = ws("updatenames", cwd=w / "src")
    assert r.returncode == 0 and table_names(w) == ["README", "src/main.c"]
    r = ws("updatenames", "w", "missing", "w2")
    assert r.returncode == 1
    assert r.stdout == (f'w:\nUpdating names in name table of workspace "{w}"\n\nmissing:\n\n'
                        f'w2:\nUpdating names in name table of workspace "{top / "w2"}"\n')
    assert 'Workspace "missing" does not exist  (Error 2016)' in r.stderr
    assert table_names(top / "w2") == ["x.c"]


def test_skips_names_with_blanks(ws, w):
    shutil.copy(sfile_of(w, "README"), w / "SCCS" / "s.two words")
    r = ws("updatenames", "w")
    assert r.returncode == 0
    assert 'Filename "two words" has whitespace characters in it - ignored  (Warning 2604)' in r.stdout
    assert table_names(w) == ["README", "src/main.c"]


def test_copy_made_unique_without_a_question(ws, w):
    admin(w, "a.c", "old text\n")
    assert ws("updatenames", "w").returncode == 0
    before = table(w)["a.c"]
    shutil.copy(sfile_of(w, "a.c"), sfile_of(w, "b.c"))
    r = ws("updatenames", "w", input="")
    assert r.returncode == 0, r.stderr
    assert r.stdout == f'Updating names in name table of workspace "{w}"\ndifferentiate: b.c\n'
    t = table(w)
    assert t["a.c"] == before and t["b.c"] != before and len(set(t.values())) == len(t)
    assert root_comments(sfile_of(w, "b.c"))[0] == "Keystow Uniquification: b.c"
    assert sccs("val", sfile_of(w, "b.c"), cwd=w, check=False).returncode == 0
    assert sccs("get", "-p", "-s", sfile_of(w, "b.c"), cwd=w).stdout == "old text\n"
    assert "differentiate: b.c\n" in md(w, "history").read_text()


PROMPT = ("The following SCCS file no longer exists in the workspace.\n\ta.c\n"
          "Either the file has been renamed or it has been removed from this workspace.\n"
          "Enter the number corresponding to the file's current name or 'q' to quit:\n"
          "\t 1 b.c\n\t 2 c.c\n\t 3 <File does not exist in this workspace.>\n")


@pytest.fixture
def renamed(ws, w):
    """a.c in the table, then renamed to c.c, and c.c copied to b.c."""
    admin(w, "a.c", "old text\n")
    assert ws("updatenames", "w").returncode == 0
    old = table(w)["a.c"]
    os.rename(sfile_of(w, "a.c"), sfile_of(w, "c.c"))
    shutil.copy(sfile_of(w, "c.c"), sfile_of(w, "b.c"))
    return old


@pytest.mark.parametrize("answer,prompts,keeps,changed", [
    ("2\n", 1, "c.c", ["b.c"]),
    ("1\n", 1, "b.c", ["c.c"]),
    ("x\n0\n4\n2\n", 4, "c.c", ["b.c"]),
    ("3\n", 1, None, ["b.c", "c.c"]),
])
def test_renamed_original_asks(ws, w, renamed, answer, prompts, keeps, changed):
    r = ws("updatenames", "w", input=answer)
    assert r.returncode == 0, r.stderr
    head = f'Updating names in name table of workspace "{w}"\n' + PROMPT + "workspace: " * prompts
    assert r.stdout == head + "".join(f"differentiate: {n}\n" for n in changed)
    t = table(w)
    assert "a.c" not in t and len(set(t.values())) == len(t)
    if keeps:
        assert t[keeps] == renamed
    for n in changed:
        assert t[n] != renamed
        assert root_comments(sfile_of(w, n))[0] == f"Keystow Uniquification: {n}"


@pytest.mark.parametrize("answer,tail", [("q\n", "workspace: "), ("", "workspace: \n")])
def test_quit_leaves_the_table_unwritten(ws, w, renamed, answer, tail):
    before = md(w, "nametable").read_text()
    r = ws("updatenames", "w", input=answer)
    assert r.returncode == 0
    assert r.stdout.endswith(PROMPT + tail)
    assert md(w, "nametable").read_text() == before
    assert not md(w, "locks").exists() or md(w, "locks").read_text() == "VERSION 1\n"


def test_interrupt_releases_the_lock_and_records_the_signal(ws, w, renamed, env):
    e = dict(env)
    p = subprocess.Popen([str(WORKSPACE), "updatenames", "w"], cwd=str(w.parent), env=e,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out = b""
    deadline = time.monotonic() + 30
    while not out.endswith(b"workspace: ") and time.monotonic() < deadline:
        chunk = os.read(p.stdout.fileno(), 4096)
        if not chunk:
            break
        out += chunk
    assert out.endswith(b"workspace: ")
    assert "\nwrite workspace " in md(w, "locks").read_text()
    p.send_signal(signal.SIGINT)
    p.communicate(timeout=30)
    assert p.returncode == 1
    assert md(w, "locks").read_text() == "VERSION 1\n"
    assert "Command exited due to signal 2\n" in md(w, "history").read_text()
    assert not [f for f in os.listdir(md(w)) if f.startswith("nametable.")]


def test_refused_while_another_command_holds_the_workspace(ws, w):
    from ws_util import add_locks, lock_line
    add_locks(w, lock_line("read", "ferryin"))
    r = ws("updatenames", "w")
    assert r.returncode == 1
    assert "(Error 2021)" in r.stderr
    assert not md(w, "nametable").exists()


def test_z_adds_current_names_to_the_name_histories(ws, w):
    r = ws("updatenames", "-z", "w")
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines()[1:] == ["update name history: README", "update name history: src/main.c"]
    assert "update name history: src/main.c\n" in md(w, "history").read_text()
    for rel in ["README", "src/main.c"]:
        assert sccs("val", sfile_of(w, rel), cwd=w, check=False).returncode == 0
    assert sccs("get", "-p", "-s", sfile_of(w, "src/main.c"), cwd=w).stdout == "int main;\n"
    # Recorded: a second run has nothing to add; a renamed file gets its new name.
    assert ws("updatenames", "-z", "w").stdout.count("update name history") == 0
    os.rename(sfile_of(w, "README"), sfile_of(w, "READ.ME"))
    assert ws("updatenames", "-z", "w").stdout.splitlines()[1:] == ["update name history: READ.ME"]


FULL_DISK = """
mount -t tmpfs -o size=256k tmpfs "$D" || { echo NOMOUNT; exit 0; }
"$WS" create "$D/w" || exit 3
mkdir -p "$D/w/src/SCCS" && cp "$SFILE" "$D/w/src/SCCS/s.f.c"
"$WS" updatenames "$D/w" >/dev/null || exit 4
dd if=/dev/zero of="$D/w/fill" bs=4k 2>/dev/null
echo more > "$D/w/new" 2>/dev/null && echo NOTFULL
mkdir -p "$D/w/src2/SCCS" 2>/dev/null
cp "$SFILE" "$D/w/src2/SCCS/s.g.c" 2>/dev/null
"$WS" updatenames "$D/w" >/dev/null
echo "updatenames=$?"
"$WS" move "$D/w" "$D/moved" 2>/dev/null
echo "move=$?"
for r in "$D/w" "$D/moved"; do [ -d "$r/Keystow_wsdata" ] && echo "ws=$r" && cat "$r/Keystow_wsdata/locks"; done
ls -A "$D"/*/Keystow_wsdata
umount "$D"
"""


def test_a_full_disk_leaves_no_lock_and_no_temporary_file(run, tmp_path):
    """A write that fails for want of room fails the command, and gives back what it took."""
    if os.getuid() != 0 or not shutil.which("unshare"):
        pytest.skip("needs root and unshare for a private tmpfs")
    d = tmp_path / "full"
    d.mkdir()
    src = tmp_path / "src"
    admin(src, "f.c")
    r = run(["unshare", "-m", "sh", "-c", FULL_DISK],
            env_extra={"D": str(d), "WS": str(WORKSPACE), "SFILE": str(sfile_of(src, "f.c"))})
    if "NOMOUNT" in r.stdout or r.returncode != 0:
        pytest.skip("no private tmpfs here: " + r.stdout + r.stderr)
    out = r.stdout
    assert "NOTFULL" not in out
    assert "updatenames=1" in out and "move=1" in out, out + r.stderr
    assert out.count("ws=") == 1 and "\nVERSION 1\n" in out, out  # one workspace, no lock line
    assert not re.search(r"nametable\.\w{6}|\.tmp\b", out), out
