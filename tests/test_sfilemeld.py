"""sfilemeld on s-file pairs made by CSSC from one history: contents results, SIDs, serial
maps and body weave, the data delta's conflict record, p-files and signatures."""
import os
import pathlib
import shutil
import stat
import subprocess
import tempfile

import pytest

from sfilemeld_util import (ENV, add_delta, check_merge, deltas, fork, get_text, header,
                            history, lines, meld, no_locks, save, sccs)

BASE = [lines("a", "b", "c"), lines("a", "b2", "c"), lines("a", "b2", "c", "d")]


def test_identical_files(tmp_path):
    a, b = fork(tmp_path, BASE)
    before = b.read_bytes()
    r = meld("-l", a, b, cwd=tmp_path)
    assert r.returncode == 0, r.stderr
    assert r.stdout == "No contents change\nNo renames\nNeither file currently in conflict\n"
    assert b.read_bytes() == before
    no_locks(a.parent, b.parent)


def test_new_trunk_deltas_in_source(tmp_path):
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b2", "c", "d", "e"), "a one")
    add_delta(a.parent, lines("a", "c", "d", "e"), "a two")
    ia, ib = save(a, b)
    r = meld("-l", "-C", "f.c", "f.c", a, b, cwd=tmp_path)
    assert r.returncode == 1, r.stderr
    assert r.stdout.startswith('Contents change in fromfile, "f.c"\n')
    moved = check_merge(b, ia, ib)
    assert moved[ia] == {s: s for s in ("1.1", "1.2", "1.3", "1.4", "1.5")}
    assert [d["serial"] for d in deltas(b)] == [5, 4, 3, 2, 1]
    assert "\x01f b" not in header(b)
    no_locks(b.parent)


def test_changes_only_in_tofile(tmp_path):
    a, b = fork(tmp_path, BASE)
    add_delta(b.parent, lines("a", "b2", "c", "d", "only b"), "b one")
    before = b.read_bytes()
    r = meld("-l", "-C", "f.c", "g.c", a, b, cwd=tmp_path)
    assert r.returncode == 2, r.stderr
    assert r.stdout.startswith('Contents change in tofile, "g.c"\n')
    assert b.read_bytes() == before


@pytest.fixture
def conflict_pair(tmp_path):
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b2", "c", "d", "from a"), "a side")
    add_delta(b.parent, lines("zero", "a", "b2", "c", "d"), "b side")
    return a, b, save(a, b)


@pytest.mark.parametrize("pws, word", [(None, "parent_ws"), ("/ws/a", "/ws/a")])
def test_conflict_on_both_sides(tmp_path, conflict_pair, pws, word):
    a, b, (ia, ib) = conflict_pair
    args = ["-l", "-C", "f.c", "f.c"] + (["-p", pws] if pws else [])
    r = meld(*args, a, b, cwd=tmp_path)
    assert r.returncode == 3, r.stderr
    assert r.stdout.startswith('Contents change in both "f.c" and "f.c"\n')
    moved = check_merge(b, ia, ib)
    assert moved[ia]["1.4"] == "1.4"
    assert moved[ib]["1.4"] == "1.3.1.1"
    hdr = header(b)
    assert "\x01f b" in hdr and "\x01f d 1.3.1" in hdr
    data = [d for d in deltas(b) if d["user"] == "Keystow"]
    assert len(data) == 1 and data[0]["type"] == "R" and data[0]["sid"] == "1.2"
    assert data[0]["serial"] == 2 and data[0]["pred"] == 1
    assert data[0]["comments"] == ["Morvane Keystow data about conflicts, renames, etc...",
                                   f"Conflict from ws : noforce {word} 1.3.1 1 1.3"]
    no_locks(b.parent)


def test_conflict_texts(tmp_path, conflict_pair):
    a, b, (ia, ib) = conflict_pair
    out = tmp_path / "texts"
    out.mkdir()
    r = meld("-A", out / "anc", "-M", out / "merge", "-c", out / "clear", a, b, cwd=tmp_path)
    assert r.returncode == 3, r.stderr
    assert (out / "anc").read_text() == BASE[2]
    assert (out / "merge").read_text() == get_text(ia, "1.4")
    assert (out / "clear").read_text() == get_text(ib, "1.4")
    for name in ("anc", "merge", "clear"):
        assert stat.S_IMODE((out / name).stat().st_mode) == 0o444


def test_conflict_text_failure_is_reported(tmp_path, conflict_pair):
    a, b, (ia, ib) = conflict_pair
    r = meld("-c", tmp_path / "no" / "such" / "dir" / "clear", a, b, cwd=tmp_path)
    assert r.returncode == 100
    assert "clear" in r.stderr
    check_merge(b, ia, ib)  # the merged file stays
    no_locks(b.parent)


def test_no_common_root(tmp_path):
    a = history(tmp_path / "a", [lines("one"), lines("one", "two")], comments=["ra", "ra 2"])
    b = history(tmp_path / "b", [lines("uno"), lines("uno", "dos")], comments=["rb", "rb 2"])
    ia, ib = save(a, b)
    r = meld("-l", "-C", "f.c", "f.c", a, b, cwd=tmp_path)
    assert r.returncode == 4, r.stderr
    assert r.stdout.startswith('No deltas in common between "f.c" and "f.c"\n')
    check_merge(b, ia, ib)
    table = deltas(b)
    root = [d for d in table if d["serial"] == 1][0]
    assert (root["sid"], root["user"], root["comments"]) == (
        "1.1", "Fake", ["Fake Keystow delta to combine two files with no common deltas"])
    assert get_text(b, "1.1") == ""


@pytest.mark.parametrize("removed_in", ["a", "b"])
def test_removed_delta_live_on_other_side_conflicts(tmp_path, removed_in):
    a, b = fork(tmp_path, BASE)
    # The same delta on both sides: made once, so its date cannot differ between them.
    add_delta(a.parent, lines("a", "b2", "c", "d", "same"), "shared")
    shutil.copy(a, b)
    sccs("rmdel", "-r1.4", "s.f.c", cwd=tmp_path / removed_in)
    ia, ib = save(a, b)
    r = meld(a, b, cwd=tmp_path)
    assert r.returncode == 3, r.stderr
    check_merge(b, ia, ib)


def test_open_destination_makes_conflict_and_pfile_stays_usable(tmp_path):
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b2", "c", "d", "from a"), "a side")
    sccs("get", "-e", "s.f.c", cwd=b.parent)
    ia, ib = save(a, b)
    r = meld(a, b, cwd=tmp_path)
    assert r.returncode == 3, r.stderr
    check_merge(b, ia, ib)
    pfile = (b.parent / "p.f.c").read_text().split()
    assert pfile[:2] == ["1.3", "1.3.1.1"]
    (b.parent / "f.c").chmod(0o644)
    (b.parent / "f.c").write_text(lines("a", "b2", "c", "d", "edited in b"))
    sccs("delta", "-yedited", "s.f.c", cwd=b.parent)
    assert [d["sid"] for d in deltas(b) if d["comments"] == ["edited"]] == ["1.3.1.1"]
    assert get_text(b, "1.3.1.1") == lines("a", "b2", "c", "d", "edited in b")
    assert sccs("val", "s.f.c", cwd=b.parent, check=False).returncode == 0


def test_pfile_naming_no_delta(tmp_path):
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b2", "c", "d", "from a"), "a side")
    (b.parent / "p.f.c").write_text("1.9 1.10 someone 26/12/26 10:00:00\n")
    before = b.read_bytes()
    r = meld(a, b, cwd=tmp_path)
    assert r.returncode == 100
    assert f'Invalid p-file "{b.parent / "p.f.c"}": delta 1.9 is not in the s-file' in r.stderr
    assert b.read_bytes() == before
    assert (b.parent / "p.f.c").read_text() == "1.9 1.10 someone 26/12/26 10:00:00\n"
    assert sorted(p.name for p in b.parent.iterdir()) == ["p.f.c", "s.f.c"]


def test_signature(tmp_path):
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b2", "c", "d", "signed"), "bring me")
    ia, ib = save(a, b)
    assert meld("-S", a, b, cwd=tmp_path).returncode == 1
    check_merge(b, ia, ib)
    brought = [d for d in deltas(b) if d["comments"][:1] == ["bring me"]][0]
    sigs = [c for c in brought["comments"] if c.startswith("sfilemeld-signature:")]
    assert sigs == [f"sfilemeld-signature: {brought['user']} {brought['date']}"]
    before = b.read_bytes()
    assert meld("-S", a, b, cwd=tmp_path).returncode == 0  # signed matches unsigned
    assert b.read_bytes() == before
    assert meld("-S", b, a, cwd=tmp_path).returncode == 0


def test_compare_only_and_output_elsewhere(tmp_path, conflict_pair):
    a, b, (ia, ib) = conflict_pair
    before = b.read_bytes()
    assert meld("-s", a, b, cwd=tmp_path).returncode == 3
    assert b.read_bytes() == before
    no_locks(b.parent)
    out = tmp_path / "elsewhere"
    out.mkdir()
    assert meld("-o", out / "s.f.c", a, b, cwd=tmp_path).returncode == 3
    assert b.read_bytes() == before
    check_merge(out / "s.f.c", ia, ib)
    assert meld("-s", "-s", a, b, cwd=tmp_path).returncode == 3
    check_merge(b, ia, ib)


def test_merge_of_merged_files(tmp_path, conflict_pair):
    """The merged file merges again: back into the source, and with a further delta."""
    a, b, (ia, ib) = conflict_pair
    assert meld(a, b, cwd=tmp_path).returncode == 3
    mb = save(b)[0]
    assert meld(b, a, cwd=tmp_path).returncode == 1
    check_merge(a, ia, ib, mb)
    add_delta(a.parent, lines("a", "b2", "c", "d", "from a", "later"), "a later")
    ia2 = save(a)[0]
    assert meld(a, b, cwd=tmp_path).returncode == 1
    check_merge(b, ia2, mb)


def test_branches_and_data_delta_on_both_sides(tmp_path):
    """A destination branch the source lacks keeps its SID; a second conflict reuses the
    data delta; deltas on a destination branch keep their texts."""
    a, b = fork(tmp_path, BASE)
    sccs("admin", "-fb", "s.f.c", cwd=b.parent)
    add_delta(b.parent, lines("a", "branch", "c"), "on branch", sid="1.2")
    add_delta(a.parent, lines("a", "b2", "c", "d", "trunk a"), "trunk a")
    ia, ib = save(a, b)
    assert meld(a, b, cwd=tmp_path).returncode == 1
    moved = check_merge(b, ia, ib)
    assert moved[ib]["1.2.1.1"] == "1.2.1.1"
    add_delta(a.parent, lines("a", "b2", "c", "d", "trunk a", "more"), "trunk a2")
    add_delta(b.parent, lines("a", "b2", "c", "d", "trunk a", "b"), "trunk b", sid="1.4")
    ia, ib = save(a, b)
    assert meld(a, b, cwd=tmp_path).returncode == 3
    check_merge(b, ia, ib)
    ib2 = save(b)[0]
    add_delta(a.parent, lines("a", "b2", "c", "d", "trunk a", "more", "again"), "trunk a3")
    ia = save(a)[0]
    assert meld(a, b, cwd=tmp_path).returncode == 3
    check_merge(b, ia, ib2)
    assert len([d for d in deltas(b) if d["user"] == "Keystow"]) == 1


def swap_segments(sfile, first, second):
    """Swaps the adjacent body segments FIRST and SECOND (texts with ^A for 0x01) and fixes
    the checksum."""
    first, second = (x.replace("^A", "\x01") for x in (first, second))
    text = sfile.read_bytes().decode("latin-1")
    assert first + second in text
    sfile.chmod(0o644)
    sfile.write_bytes(text.replace(first + second, second + first).encode("latin-1"))
    sccs("admin", "-z", sfile.name, cwd=sfile.parent)


OPPOSITE = {
    # 1.2 inserts x after a; 1.3 replaces x by y: no version holds both lines.
    "replaced": ([lines("a", "z"), lines("a", "x", "z"), lines("a", "y", "z")], None,
                 "^AI 2\n^AD 3\nx\n^AE 2\n^AE 3\n", "^AI 3\ny\n^AE 3\n"),
    # 1.2 inserts x after a on the trunk, 1.1.1.1 inserts y there on a branch.
    "branch": ([lines("a", "z"), lines("a", "x", "z"), lines("a", "y", "z")], "1.1",
               "^AI 2\nx\n^AE 2\n", "^AI 3\ny\n^AE 3\n"),
}


@pytest.mark.parametrize("case", sorted(OPPOSITE))
def test_common_blocks_in_opposite_orders(tmp_path, case):
    texts, branch_from, first, second = OPPOSITE[case]
    base = history(tmp_path / "base", texts[:2], comments=["base 0", "base 1"])
    add_delta(base.parent, texts[2], "base 2", sid=branch_from)
    sides = []
    for side in ("a", "b"):
        (tmp_path / side).mkdir()
        shutil.copy(base, tmp_path / side / base.name)
        sides.append(tmp_path / side / base.name)
    a, b = sides
    before = {sid: get_text(b, sid) for sid in ("1.1", "1.2", branch_from and "1.1.1.1" or "1.3")}
    swap_segments(b, first, second)
    assert {sid: get_text(b, sid) for sid in before} == before
    trunk = texts[1] if branch_from else texts[2]
    add_delta(a.parent, trunk + "from a\n", "a side")
    add_delta(b.parent, "top\n" + trunk, "b side")
    ia, ib = save(a, b)
    r = meld(a, b, cwd=tmp_path)
    assert r.returncode == 3, r.stderr
    check_merge(b, ia, ib)
    r = meld(ib, a, cwd=tmp_path)
    assert r.returncode == 3, r.stderr
    check_merge(a, ia, ib)


def test_force_free_merge_of_long_lines_and_binary(tmp_path):
    """Lines longer than a read piece weave; binary files merge with binary files."""
    long_line = "x" * 3000
    a, b = fork(tmp_path, [lines("a", long_line), lines("a", long_line, "c")])
    add_delta(a.parent, lines("a", long_line, "c", long_line + "y"), "a long")
    add_delta(b.parent, lines("b", "a", long_line, "c"), "b long")
    ia, ib = save(a, b)
    assert meld(a, b, cwd=tmp_path).returncode == 3
    check_merge(b, ia, ib)
    for side in ("ba", "bb"):
        d = tmp_path / side
        d.mkdir()
    (tmp_path / "ba" / "f.c").write_bytes(b"\x00\x01bin\n")
    sccs("admin", "-b", "-if.c", "-ybin", "s.f.c", cwd=tmp_path / "ba")
    (tmp_path / "ba" / "f.c").unlink()
    shutil.copy(tmp_path / "ba" / "s.f.c", tmp_path / "bb" / "s.f.c")
    sccs("get", "-e", "s.f.c", cwd=tmp_path / "ba")
    (tmp_path / "ba" / "f.c").write_bytes(b"\x00\x02bin more\n")
    sccs("delta", "-ymore", "s.f.c", cwd=tmp_path / "ba")
    ia, ib = save(tmp_path / "ba" / "s.f.c", tmp_path / "bb" / "s.f.c")
    assert meld(tmp_path / "ba" / "s.f.c", tmp_path / "bb" / "s.f.c", cwd=tmp_path).returncode == 1
    check_merge(tmp_path / "bb" / "s.f.c", ia, ib)


def test_rounds_of_conflicts_and_merges_back(tmp_path):
    """Five rounds: both sides add a delta on their default line, the source is merged into
    the destination (a conflict), the result back into the source; every other round the
    source resolves with a delta of its own."""
    a, b = fork(tmp_path, [lines("a", "b"), lines("a", "b", "c")])
    text = {"a": lines("a", "b", "c"), "b": lines("a", "b", "c")}
    for rnd in range(5):
        for side, p in (("a", a), ("b", b)):
            text[side] = f"{side}{rnd}\n" + text[side]
            add_delta(p.parent, text[side], f"{side} round {rnd}")
        ia, ib = save(a, b)
        assert meld(a, b, cwd=tmp_path).returncode == 3
        check_merge(b, ia, ib)
        mb = save(b)[0]
        assert meld(b, a, cwd=tmp_path).returncode == 1
        check_merge(a, ia, mb)
        assert meld(a, b, cwd=tmp_path).returncode == 0
        if rnd % 2:
            text["a"] = text["b"] + "merged\n"
            add_delta(a.parent, text["a"], f"resolve {rnd}")
    assert len([d for d in deltas(a) if d["user"] == "Keystow"]) == 1


def test_same_branch_on_both_sides_includes_and_removed(tmp_path):
    """Both sides extend branch 1.2.1 (one of them moves to a new branch), a delta with an
    include list, and a removed branch delta."""
    a, b = fork(tmp_path, [lines("a"), lines("a", "b"), lines("a", "b", "c")])
    add_delta(a.parent, lines("a", "b", "br"), "a branch 1", sid="1.2")
    shutil.copy(a, b.parent / "s.f.c.new")
    b.chmod(0o644)
    os.replace(b.parent / "s.f.c.new", b)
    add_delta(a.parent, lines("a", "b", "br", "a2"), "a branch 2", sid="1.2.1.1")
    add_delta(b.parent, lines("a", "b", "br", "b2"), "b branch 2", sid="1.2.1.1")
    add_delta(b.parent, lines("a", "b", "c", "br", "b2", "inc"), "b includes", get_args=["-i1.2.1.2"])
    add_delta(a.parent, lines("a", "b", "br", "a2", "gone"), "a removed", sid="1.2.1.2")
    sccs("rmdel", "-r1.2.1.3", "s.f.c", cwd=a.parent)
    ia, ib = save(a, b)
    r = meld(a, b, cwd=tmp_path)
    assert r.returncode in (1, 3), r.stderr
    moved = check_merge(b, ia, ib)
    assert sorted({moved[ia]["1.2.1.2"], moved[ib]["1.2.1.2"]}) == ["1.2.1.2", "1.2.2.1"]
    mb = save(b)[0]
    r = meld(b, a, cwd=tmp_path)
    assert r.returncode in (1, 3), r.stderr
    check_merge(a, ia, mb)
    included = [d for d in deltas(b) if d["comments"] == ["b includes"]][0]
    raw = b.read_bytes().decode("latin-1")
    assert f"\x01d D {included['sid']} " in raw and "\x01i " in raw


def set_dates(sfile, dates):
    """Gives the deltas named in DATES ({SID: "YY/MM/DD hh:mm:ss"}) those dates."""
    out = []
    for line in sfile.read_bytes().decode("latin-1").split("\n"):
        w = line.split(" ")
        if line.startswith("\x01d ") and w[2] in dates:
            line = " ".join(w[:3] + dates[w[2]].split(" ") + w[5:])
        out.append(line)
    sfile.chmod(0o644)
    sfile.write_bytes("\n".join(out).encode("latin-1"))
    sccs("admin", "-z", sfile.name, cwd=sfile.parent)


@pytest.mark.parametrize("comment", ["b side", "b", "x", "y"])
def test_data_delta_stays_serial_2_beside_a_delta_of_its_second(tmp_path, comment):
    """The destination's own delta on the root is dated one second after the root, as the
    new data delta is: the data delta still follows the root."""
    a, b = fork(tmp_path, [lines("a")])
    for p in (a, b):
        set_dates(p, {"1.1": "26/01/01 10:00:00"})
    add_delta(a.parent, lines("a", "from a"), "a side")
    add_delta(b.parent, lines("a", "from b"), comment)
    set_dates(a, {"1.2": "26/01/01 10:00:10"})
    set_dates(b, {"1.2": "26/01/01 10:00:01"})
    ia, ib = save(a, b)
    assert meld(a, b, cwd=tmp_path).returncode == 3
    check_merge(b, ia, ib)  # one data delta, serial 2 on the root
    data = [d for d in deltas(b) if d["user"] == "Keystow"][0]
    assert data["date"] == "26/01/01 10:00:01"
    mb = save(b)[0]
    add_delta(a.parent, lines("a", "from a", "more"), "a more")
    ia = save(a)[0]
    assert meld(a, b, cwd=tmp_path).returncode == 3
    check_merge(b, ia, mb)


def test_default_branch_follows_moved_destination_delta(tmp_path):
    """The destination's default line is its branch 1.2.1; the source's older delta of the same
    SID keeps 1.2.1.1, so the destination's moves, and its d flag with it."""
    a, b = fork(tmp_path, BASE)
    add_delta(a.parent, lines("a", "b2", "A-branch"), "a branch", sid="1.2")
    add_delta(b.parent, lines("a", "b2", "B-branch"), "b branch", sid="1.2")
    sccs("admin", "-fd1.2.1", "s.f.c", cwd=b.parent)
    for p in (a, b):
        set_dates(p, {"1.1": "26/01/01 10:00:00", "1.2": "26/01/01 10:00:10", "1.3": "26/01/01 10:00:20"})
    set_dates(a, {"1.2.1.1": "26/01/01 10:00:30"})
    set_dates(b, {"1.2.1.1": "26/01/01 10:00:40"})
    ia, ib = save(a, b)
    assert meld(a, b, cwd=tmp_path).returncode == 1
    moved = check_merge(b, ia, ib)
    assert moved[ib]["1.2.1.1"] == "1.2.2.1"
    assert "\x01f d 1.2.2" in header(b)
    assert sccs("get", "-p", "-s", "s.f.c", cwd=b.parent).stdout == lines("a", "b2", "B-branch")


@pytest.mark.parametrize("comment", ["b side", "x", "z", "w"])
def test_deltas_of_one_second_keep_each_files_order(tmp_path, comment):
    """All deltas dated in one second; the source gains a data delta, so its times move up by
    a second while the destination's stay. The branch delta 1.1.1.1 live only in the
    destination still follows 1.3, whose deleted block holds its line: 1.1.1.2, including
    1.3, keeps that line."""
    a, b = fork(tmp_path, [lines("a", "b", "c"), lines("a", "b", "c", "d"), lines("a", "c", "d")])
    for p in (a, b):
        add_delta(p.parent, lines("a", "new", "b", "c"), "branch " + comment, sid="1.1")
    sccs("rmdel", "-r1.1.1.1", "s.f.c", cwd=a.parent)
    add_delta(b.parent, lines("a", "new", "c", "inc"), "inc " + comment, sid="1.1.1.1",
              get_args=["-i1.3"])
    add_delta(a.parent, lines("a", "c", "d", "from a"), "a side")
    add_delta(b.parent, lines("a", "c", "d", "from b"), "b side")
    for p in (a, b):
        set_dates(p, {s: "26/01/01 10:00:00" for s in ("1.1", "1.2", "1.3", "1.1.1.1", "1.1.1.2", "1.4")})
    ia, ib = save(a, b)
    assert meld(a, b, cwd=tmp_path).returncode == 3
    check_merge(b, ia, ib)
    assert get_text(b, "1.1.1.2") == lines("a", "new", "c", "inc")


def test_unreadable_pfile_stops_the_merge(other_user):
    """A p-file the merge cannot read is an error: merging without it would let a later delta
    of that edit take a SID the merge gave away. Runs as nobody when started as root."""
    top = pathlib.Path(tempfile.mkdtemp(prefix="meld."))
    try:
        top.chmod(0o777)
        a, b = fork(top, BASE)
        for d in (a.parent, b.parent):
            d.chmod(0o777)
        add_delta(a.parent, lines("a", "b2", "c", "d", "from a"), "a side")
        sccs("get", "-e", "s.f.c", cwd=b.parent)
        pfile = b.parent / "p.f.c"
        pfile.chmod(0)
        before = b.read_bytes()
        r = subprocess.run([str(other_user.program("sfilemeld")), str(a), str(b)], cwd=str(top), env=ENV,
                           capture_output=True, text=True, timeout=60, **other_user.kw)
        assert r.returncode == 100
        assert f'Open of "{pfile}" for reading failed' in r.stderr
        assert b.read_bytes() == before
        assert sorted(p.name for p in b.parent.iterdir()) == ["f.c", "p.f.c", "s.f.c"]
    finally:
        shutil.rmtree(top)
