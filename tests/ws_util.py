"""Helpers of the workspace program's black-box tests: running it, a recording mailer,
lock lines and the files of a workspace's metadata directory."""
import os
import pathlib
import time

import pytest

from conftest import STAGE

WORKSPACE = STAGE / "bin" / "workspace"
MD = "Keystow_wsdata"

# Stands in for the mail program: each run leaves <dir>/mails/NNN holding its arguments, one
# per line, a "---" line and its standard input, and <dir>/stdin/NNN naming the file that
# its standard input came from.
MAILER = """#!/bin/sh
d="$(dirname "$0")/mails"
mkdir -p "$d" "$d/../stdin"
n=$(printf '%03d' "$(ls "$d" | wc -l)")
readlink /proc/self/fd/0 > "$d/../stdin/$n"
{ for a in "$@"; do printf '%s\\n' "$a"; done; echo ---; cat; } > "$d/$n"
"""


@pytest.fixture
def top(tmp_path):
    """A directory (physical path) holding the test's workspaces."""
    d = pathlib.Path(os.path.realpath(tmp_path)) / "top"
    d.mkdir()
    return d


@pytest.fixture
def mailer(tmp_path):
    """The recording mailer: returns (path, mails()) where mails() lists (args, stdin)."""
    d = pathlib.Path(os.path.realpath(tmp_path)) / "mailer"
    d.mkdir()
    script = d / "mail"
    script.write_text(MAILER)
    script.chmod(0o755)

    def mails():
        out = []
        box = d / "mails"
        for f in sorted(box.iterdir()) if box.exists() else []:
            args, _, body = f.read_text().partition("---\n")
            out.append((args.splitlines(), body))
        return out

    def inputs():
        box = d / "stdin"
        return [f.read_text().strip() for f in sorted(box.iterdir())] if box.exists() else []

    mails.inputs = inputs
    return script, mails


@pytest.fixture
def ws(run, top, mailer):
    """ws(*args, input=None, cwd=top, env_extra=None, program=WORKSPACE) runs the staged workspace
    program (or PROGRAM, e.g. an OtherUser's copy)."""

    def _ws(*args, input=None, cwd=None, env_extra=None, program=WORKSPACE, **kw):
        e = {"FORGEBAY_TEST_MAILER": str(mailer[0])}
        e.update(env_extra or {})
        return run([program, *args], input=input, cwd=cwd or top, env_extra=e, umask=kw.pop("umask", 0o022), **kw)

    return _ws


def md(root, name=""):
    return pathlib.Path(root) / MD / name if name else pathlib.Path(root) / MD


def lock_line(kind="read", command="ferryin", pid=4242, host="otherhost", user="alice", age=0):
    return f"{kind} {command} {pid} {host} {user} {int(time.time()) - age}"


def add_locks(root, *lines):
    f = md(root, "locks")
    text = f.read_text() if f.exists() else "VERSION 1\n"
    f.write_text(text + "".join(line + "\n" for line in lines))


def tree_state(root):
    """Every path below ROOT with its kind and contents (files) or target (links)."""
    root = pathlib.Path(root)
    state = {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            p = pathlib.Path(dirpath) / name
            rel = str(p.relative_to(root))
            if p.is_symlink():
                state[rel] = ("link", os.readlink(p))
            elif p.is_dir():
                state[rel] = ("dir", oct(p.stat().st_mode & 0o7777))
            else:
                state[rel] = ("file", p.read_bytes())
    return state


def notify(root, *entries):
    """Appends notification entries ("addr event ...") to ROOT's notification file."""
    f = md(root, "notification")
    f.write_text(f.read_text() + "".join(e + "\n" for e in entries))


def err_code(text):
    """The error codes printed in TEXT, in order."""
    import re
    return [int(c) for c in re.findall(r"\((?:Error|Warning) (\d+)\)", text)]


def long_dirs(base, length, leaf=""):
    """Directory names below BASE, none over 200 bytes, making BASE/names.../LEAF LENGTH bytes
    long (LEAF may hold slashes)."""
    names, rest = [], length - len(str(base)) - (len("/" + leaf) if leaf else 0)
    while rest > 0:
        part = min(200, rest - 1) - (rest - min(200, rest - 1) - 1 == 1)
        names.append("x" * part)
        rest -= part + 1
    assert len("/".join([str(base), *names] + ([leaf] if leaf else []))) == length
    return names
