"""Commands run from directories whose paths come near and beyond the 1,024-byte limit: each
one works or refuses the path with error 2078 and exit status 1."""
import pathlib

import pytest

from conftest import STAGE
from ferryin_util import family  # noqa: F401 (fixture)
from ws_util import mailer, top, ws  # noqa: F401
from wsfiles_util import admin

BIN = STAGE / "bin"
LENGTHS = [1000, 1020, 1023, 1024, 1026, 1100]
COMMANDS = [
    ("workspace", "filerm", "x.c"),
    ("workspace", "filemv", "x.c", "y.c"),
    ("workspace", "name"),
    ("workspace", "updatenames"),
    ("ferryin", "-n", "."),
    ("ferryout", "-n", "."),
    ("ferryout", "-c", "out", "."),
    ("snapmk", "create", "-c", "c", "."),
]


def deep_dir(root, length):
    """A directory below ROOT whose absolute path is LENGTH bytes long."""
    d = str(root)
    while len(d) + 51 < length:
        d += "/" + "d" * 50
    d += "/" + "e" * (length - len(d) - 1)
    assert len(d) == length
    return d


@pytest.mark.parametrize("length", LENGTHS)
def test_a_long_current_directory_works_or_is_refused(family, length):
    f = family.create()
    d = pathlib.Path(deep_dir(f.C, length))
    if length + len("/SCCS/s.x.c") < 4096:
        admin(d, "x.c")
    outcomes = []
    for cmd in COMMANDS:
        r = f.run([BIN / cmd[0], *cmd[1:]], cwd=d)
        worked = r.returncode == 0
        refused = r.returncode == 1 and "(Error 2078)" in r.stderr
        outcomes.append((cmd, worked or refused, r.returncode, r.stderr[-300:]))
    assert [o for o in outcomes if not o[1]] == []
    if length > 1023:
        assert all(o[2] == 1 for o in outcomes)
