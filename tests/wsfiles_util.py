"""Helpers of the file-subcommand tests: workspaces holding s-files made with CSSC."""
import itertools
import pathlib
import re

from conftest import sccs

_serial = itertools.count(1)
LINE = re.compile(r"^(\S+) ([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+) ([0-9a-f]+)$")


def sfile_of(root, rel):
    rel = pathlib.PurePosixPath(rel)
    return pathlib.Path(root) / rel.parent / "SCCS" / ("s." + rel.name)


def admin(root, rel, text="text\n", comment=None):
    """Makes the s-file of REL (dir/SCCS/s.name) in ROOT; every file gets its own comment, so
    that no two root deltas are alike."""
    s = sfile_of(root, rel)
    s.parent.mkdir(parents=True, exist_ok=True)
    init = s.parent / ("init." + s.name)
    init.write_text(text)
    sccs("admin", f"-i{init}", f"-y{comment or 'made ' + str(next(_serial))}", s, cwd=s.parent)
    init.unlink()
    return s


def delta(root, rel, text, comment="change", get_args=()):
    """get -e (with GET_ARGS), write TEXT, delta."""
    s = sfile_of(root, rel)
    clear = pathlib.Path(root) / rel
    sccs("get", "-e", *get_args, s, cwd=clear.parent)
    clear.write_text(text)
    sccs("delta", f"-y{comment}", s, cwd=clear.parent)


def table(root):
    """The name table's records as {name: smid text}, checking the format of every line."""
    lines = (pathlib.Path(root) / "Keystow_wsdata" / "nametable").read_text().splitlines()
    assert lines[0] == "VERSION 1"
    out = {}
    for line in lines[1:]:
        m = LINE.match(line)
        assert m, line
        assert all(w == "0" or not w.startswith("0") for w in m.groups()[1:]), line
        out[m.group(1)] = " ".join(m.groups()[1:])
    return out


def table_names(root):
    lines = (pathlib.Path(root) / "Keystow_wsdata" / "nametable").read_text().splitlines()
    return [line.split(" ")[0] for line in lines[1:]]


def root_comments(sfile):
    """The comment lines of the root delta (1.1) as prs prints them."""
    r = sccs("prs", "-r1.1", "-d:C:", sfile, cwd=pathlib.Path(sfile).parent)
    return r.stdout.splitlines()
