"""Command locks seen through workspace: a refused delete, locks and locks -r."""
import pytest

from ws_util import add_locks, lock_line, md, mailer, top, tree_state, ws  # noqa: F401 (fixtures)

AGE = 86400 + 2 * 3600 + 29 * 60 + 40


@pytest.fixture
def family(ws, top):
    """p with children w and c2; w with child c."""
    assert ws("create", "p", "w", "c", "c2").returncode == 0
    assert ws("parent", "-p", "p", "w", "c2").returncode == 0
    assert ws("parent", "-p", "w", "c").returncode == 0
    return top


@pytest.mark.parametrize("kind", ["read", "write"])
def test_delete_refused_by_a_lock_changes_nothing(ws, family, kind):
    top = family
    add_locks(top / "w", lock_line(kind, age=AGE))
    before = tree_state(top)
    r = ws("delete", "-f", "w")
    assert r.returncode == 1
    assert (f'Cannot obtain a write lock in workspace "{top}/w"\nbecause it has the following locks:\n'
            "    User alice has been running a ferryin command (pid 4242)\n"
            "        on otherhost for 1 days, 2 hours, 30 minutes\n  (Error 2021)") in r.stderr
    assert tree_state(top) == before


def test_locks_listing_and_no_locks(ws, top):
    ws("create", "w")
    r = ws("locks", "w")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    r = ws("locks", "-r", "w", input="1\n")
    assert r.returncode == 1
    assert r.stdout == ""  # no question asked
    assert f'Workspace "{top}/w" has no locks  (Error 2074)' in r.stderr
    add_locks(top / "w", lock_line(age=50), "read ferryout 7")
    r = ws("locks", "w")
    assert r.stdout.startswith("1)     User alice has been running a ferryin command (pid 4242)\n"
                               "        on otherhost for 1 minutes\n"
                               "2)     User Unknown has been running a ferryout command (pid 7)\n"
                               "        on Unknown for ")
    assert r.stdout.endswith(" minutes\n") and r.returncode == 0


@pytest.mark.parametrize("answer,removed", [("2", 2), ("1", 1), ("3", 3)])
def test_remove_by_number(ws, top, answer, removed):
    ws("create", "w")
    lines = [lock_line(pid=n, age=10 * n) for n in (1, 2, 3)]
    add_locks(top / "w", *lines)
    r = ws("locks", "-r", "w", input=answer + "\n")
    assert r.returncode == 0, r.stderr
    assert r.stdout.endswith("Enter the number of the lock to remove: ")
    assert "(Warning 2023)" in r.stdout + r.stderr
    kept = [line for i, line in enumerate(lines, 1) if i != removed]
    assert md(top / "w", "locks").read_text() == "VERSION 1\n" + "".join(k + "\n" for k in kept)


@pytest.mark.parametrize("answer", ["0", "4", "x", "", "-1"])
def test_remove_bad_number(ws, top, answer):
    ws("create", "w")
    add_locks(top / "w", *[lock_line(pid=n) for n in (1, 2, 3)])
    before = md(top / "w", "locks").read_text()
    r = ws("locks", "-r", "w", input=answer + "\n")
    assert r.returncode == 1
    assert f'Lock "{answer}" does not exist for workspace "{top}/w"  (Error 2075)' in r.stderr
    assert md(top / "w", "locks").read_text() == before


def test_remove_in_default_workspace_asks_without_warning(ws, top):
    ws("create", "w")
    lines = [lock_line(pid=1), lock_line(pid=2)]
    add_locks(top / "w", *lines)
    r = ws("locks", "-r", input="1\n", cwd=top / "w")
    assert r.returncode == 0, r.stderr
    assert "2023" not in r.stdout + r.stderr
    assert md(top / "w", "locks").read_text() == "VERSION 1\n" + lines[1] + "\n"
