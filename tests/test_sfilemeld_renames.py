"""Rename tracking of sfilemeld (-r with -C): the name histories of the two data deltas."""
import shutil

import pytest

from sfilemeld_util import check_merge, deltas, fork, lines, meld, no_locks, save, sccs

BASE = [lines("a", "b"), lines("a", "b", "c")]


def names(sfile):
    data = [d for d in deltas(sfile) if d["user"] == "Keystow"]
    if not data:
        return None
    return [c[len("Name history : "):] for c in data[0]["comments"] if c.startswith("Name history : ")]


@pytest.fixture
def named_pair(tmp_path):
    """Both files carry the name history "1 0 a.c"."""
    a, b = fork(tmp_path, BASE)
    ia, ib = save(a, b)
    r = meld("-r", "-C", "a.c", "a.c", a, b, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    check_merge(b, ia, ib)
    assert names(b) == ["1 0 a.c"]
    a.chmod(0o644)
    shutil.copy(b, a)
    return a, b


@pytest.mark.parametrize("from_name, to_name, report, history", [
    ("a.c", "a.c", "No renames\n", ["1 0 a.c"]),
    ("b.c", "a.c", 'From-file renamed from "a.c" to "b.c"\n', ["1 0 a.c"]),
    ("a.c", "b.c", 'To-file renamed from "a.c" to "b.c"\n', ["2 1 b.c", "1 0 a.c"]),
    ("b.c", "c.c", 'From-file renamed from "a.c" to "b.c"\nTo-file renamed from "a.c" to "c.c"\n',
     ["3 1 c.c", "2 1 b.c", "1 0 a.c"]),
])
def test_rename_states(tmp_path, named_pair, from_name, to_name, report, history):
    a, b = named_pair
    ia, ib = save(a, b)
    r = meld("-r", "-l", "-C", from_name, to_name, a, b, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stdout == f"No contents change\n{report}Neither file currently in conflict\n"
    check_merge(b, ia, ib)
    assert names(b) == history
    no_locks(b.parent)


def test_renamed_source_with_new_delta_carries_history(tmp_path, named_pair):
    from sfilemeld_util import add_delta
    a, b = named_pair
    add_delta(a.parent, lines("a", "b", "c", "d"), "a side")
    ia, ib = save(a, b)
    r = meld("-r", "-l", "-C", "b.c", "a.c", a, b, cwd=tmp_path)
    assert r.returncode == 1, r.stderr
    assert 'From-file renamed from "a.c" to "b.c"\n' in r.stdout
    check_merge(b, ia, ib)
    assert names(b) == ["2 1 b.c", "1 0 a.c"]


def test_bad_name_history_leaves_output(tmp_path, named_pair):
    a, b = named_pair
    text = b.read_bytes().replace(b"Name history : 1 0 a.c", b"Name history : garbage")
    b.chmod(0o644)
    b.write_bytes(text)
    sccs("admin", "-z", b.name, cwd=b.parent)
    before = b.read_bytes()
    r = meld("-r", "-C", "a.c", "a.c", a, b, cwd=tmp_path)
    assert r.returncode == 100
    assert f'Could not parse name history for file\n"{b}",\nline contains: garbage' in r.stderr
    assert b.read_bytes() == before
    no_locks(b.parent)
