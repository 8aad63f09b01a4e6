"""lintpass -o: the lint library it writes, read back by lnfix and by lintpass itself."""
import os
import stat
import struct
import threading

import pytest

import lnfix
from lintrun import lintpass, messages, write

A = """
    enhanced tokens=12
    file a.c
    file a.h level=1 at=2:1:1
    type F = func int [int]
    type P = ptr F
    sym main class=20 type=F flags=0x100 at=0:10:1:3
    sym fp class=20 type=P flags=0x8100 at=1:4:7:2 use=0:11:3:5
    unit main at=0:10
      use fp at=0:11:3:5
      iconst 255 at=0:11:5:6
      const int 300 at=0:12:5:7
      const int -1 at=0:12:9:8
      callop 1 int at=0:12:2:9
      return 1 at=0:12:1:10
      endblock at=0:13:1:11
    end
"""
B = """
    enhanced tokens=4
    file b.c
    file a.h level=1 use=1 at=1:1:1
    type F = func int [int]
    type P = ptr F
    sym g class=20 type=F flags=0x100 at=0:3:1:1
    sym fp class=20 type=P flags=0x8000 at=1:4:7:2 use=0:4:2:3
    unit g at=0:3
      endblock at=0:5:1:4
    end
"""
C = """
    enhanced
    file c.c
    type F = func long [int]
    sym g class=20 type=F flags=0x8000 at=0:2:1:1 use=0:2:5:1
    sym fp class=20 type=int flags=0x100 at=0:6:1:1
"""


@pytest.fixture
def inputs(tmp_path):
    (tmp_path / "w").mkdir()
    return write(tmp_path / "w", {"a.ln": A, "b.ln": B, "c.ln": C})


def test_library_layout(env, tmp_path, inputs):
    a, b, _ = inputs
    lib = tmp_path / "w" / "lib.ln"
    r = lintpass(env, "-o", str(lib), a, b)
    assert (r.stdout, r.returncode) == ("", 0)
    data = lib.read_bytes()
    d = lnfix.decode(data)
    assert data[:16] == b"enhanced lint \0\0"
    assert (d["version"], d["head_size"], d["stamp"], d["total"]) == (102, 96, 0x19970901, len(data))
    head = d["head"]
    assert head["nunits"] == 2 and head["tokens"] == (12 + 1) + (4 + 1)
    assert head["files"] < head["types"] < head["symbols"] < head["units"] <= head["messages"]
    assert head["nrecords"] == 8 + 2 and head["largest_unit"] == 7
    # One distinct a.h, used when either file uses it.
    headers = [(i, f) for i, f in enumerate(d["files"]) if f["name"] == "a.h"]
    (first, own), (_, other) = headers
    assert (own["synonym"], own["use"], other["synonym"]) == (first, 1, first)
    syms = [(s["name"], s["class"]) for s in d["symbols"]]
    assert syms.count(("fp", 20)) == 1 and ("main", 20) in syms and ("g", 20) in syms
    for (sym, offset), records in zip(d["units"], d["unit_records"]):
        assert data[offset] == 3 and records[0]["sym"] == sym
    main = d["unit_records"][0]
    kinds = [(r["name"], data[r["offset"]]) for r in main]
    assert kinds[:6] == [("proc", 3), ("use", 13), ("iconst", 16), ("const", 17), ("const", 17),
                         ("call", 20)]
    assert [main[3]["value"], main[4]["value"], main[5]["callee"]] == [300, 0xffffffff, 0]
    # Same line: no markers; a new line of the same file: marker 32 only.
    assert data[main[3]["offset"] - 2:main[3]["offset"]] == bytes([32, 12])
    assert data[main[4]["offset"] - 1] != 32 and data[main[2]["offset"] - 1] != 32


def test_library_read_back_gives_the_same_merge_messages(env, tmp_path, inputs):
    a, b, c = inputs
    lib = str(tmp_path / "w" / "lib.ln")
    assert lintpass(env, "-o", lib, a, b).returncode == 0
    direct = lintpass(env, "-Npp", a, b, c)
    through = lintpass(env, "-Npp", lib, c)
    # g is not called from main's records: the analysis says so in both runs, since the
    # library keeps the units' records.
    assert messages(direct) == messages(through) == [
        "name multiply defined: fp in a.c:a.h(4) and c.c(6)",
        "value type declared inconsistently: g in b.c(3) int (int ) and c.c(2) long (int )",
        "name defined but not used at runtime: g"]
    assert through.returncode == direct.returncode == 0


def test_library_among_its_own_inputs(env, tmp_path, inputs):
    a, b, c = inputs
    lib = str(tmp_path / "w" / "lib.ln")
    assert lintpass(env, "-o", lib, a).returncode == 0
    r = lintpass(env, "-o", lib, lib, b)
    assert (r.stdout, r.returncode) == ("", 0)
    d = lnfix.decode(open(lib, "rb").read())
    assert [s["name"] for s in d["symbols"] if s["class"] == 20].count("fp") == 1
    assert d["head"]["nunits"] == 2
    assert messages(lintpass(env, "-Npp", lib, c)) == messages(lintpass(env, "-Npp", a, b, c))


def test_library_keeps_its_mode_and_a_new_one_follows_the_umask(env, tmp_path, inputs):
    a = inputs[0]
    old = tmp_path / "w" / "old.ln"
    old.write_bytes(b"x")
    os.chmod(old, 0o640)
    assert lintpass(env, "-o", str(old), a).returncode == 0
    assert os.stat(old).st_mode & 0o7777 == 0o640
    new = tmp_path / "w" / "new.ln"
    mask = os.umask(0o027)
    try:
        assert lintpass(env, "-o", str(new), a).returncode == 0
    finally:
        os.umask(mask)
    assert os.stat(new).st_mode & 0o7777 == 0o640
    assert sorted(os.listdir(tmp_path / "w")) == ["a.ln", "b.ln", "c.ln", "new.ln", "old.ln"]


@pytest.mark.parametrize("target", ["missing/lib.ln", "dir"])
def test_failed_library_leaves_nothing_behind(env, tmp_path, inputs, target):
    (tmp_path / "w" / "dir").mkdir()
    path = tmp_path / "w" / target
    r = lintpass(env, "-o", str(path), inputs[0])
    assert r.returncode == 10
    assert f"cannot open '{path}'" in r.stderr
    assert sorted(os.listdir(tmp_path / "w")) == ["a.ln", "b.ln", "c.ln", "dir"]
    assert os.listdir(tmp_path / "w" / "dir") == []


def test_library_from_old_format_files_only(env, tmp_path):
    (x,) = write(tmp_path, {"x.ln": "old\nmodule 1\nsection 1\nfile a.c\nrec f flags=1 line=3 type=int:f\n"})
    lib = tmp_path / "lib.ln"
    r = lintpass(env, "-o", str(lib), x)
    assert r.returncode == 10
    assert f"cannot write lint library '{lib}' from old-format files only" in r.stderr
    assert not lib.exists()


def test_old_format_inputs_give_their_symbols(env, tmp_path, inputs):
    (x,) = write(tmp_path, {"x.ln": "old\nmodule 1\nsection 1\nfile o.c\nrec oldf flags=1 line=3 type=int:f\n"})
    lib = tmp_path / "w" / "lib.ln"
    assert lintpass(env, "-o", str(lib), inputs[0], x).returncode == 0
    d = lnfix.decode(lib.read_bytes())
    assert "oldf" in [s["name"] for s in d["symbols"]]
    assert "o.c" in [f["name"] for f in d["files"]]


def test_merged_duplicates_stay_in_the_library(env, tmp_path):
    (tmp_path / "w").mkdir()
    files = write(tmp_path / "w", {
        "a.ln": "enhanced\nfile a.c\ntype E = enum . {A}\nsym A class=34 type=E value=2 at=0:1:1:1\n"
                "sym f class=20 type=int flags=0x100 at=0:3:1:1\nsym T class=23 type=int at=0:4:1:1\n",
        "b.ln": "enhanced\nfile b.c\ntype E = enum . {A}\nsym A class=34 type=E value=2 at=0:1:1:1\n"
                "type P = ptr char\nsym f class=20 type=int flags=0x100 at=0:5:1:1\n"
                "sym T class=23 type=P at=0:6:1:1\n"})
    lib = tmp_path / "w" / "lib.ln"
    assert lintpass(env, "-o", str(lib), *files).returncode == 0
    syms = [(s["name"], s["class"]) for s in lnfix.decode(lib.read_bytes())["symbols"]]
    # Two definitions and two typedefs stay; the enum member with one value is one symbol.
    assert (syms.count(("f", 20)), syms.count(("T", 23)), syms.count(("A", 34))) == (2, 2, 1)


def test_library_run_keeps_only_the_messages_a_library_needs(env, tmp_path):
    (tmp_path / "w").mkdir()
    (a,) = write(tmp_path / "w", {"a.ln": """
        enhanced
        file a.c
        type F = func int
        type E = enum . {A}
        sym A class=34 type=E at=0:1:1:1
        sym T class=23 type=int at=0:2:1:1
        sym unused class=20 type=F flags=0x100 at=0:3:1:1
        sym local class=20 type=F flags=0x8100 lint=0x880 at=0:4:1:1 use=0:5:1:2
        sym declared class=20 type=int at=0:6:1:1
        sym missing class=20 type=F flags=0x8000 at=0:7:1:1 use=0:8:1:3
    """})
    plain = lintpass(env, "-Npp", a)
    assert len(messages(plain)) == 7
    r = lintpass(env, "-Npp", "-o", str(tmp_path / "w" / "lib.ln"), a)
    assert (messages(r), r.returncode) == (["function returns value which is always ignored: local"], 0)


def test_library_into_a_device_or_a_fifo(env, tmp_path, inputs):
    """A device or FIFO named by -o is written in place: never removed or renamed over."""
    a, b, _ = inputs
    lib = tmp_path / "w" / "lib.ln"
    assert lintpass(env, "-o", str(lib), a, b).returncode == 0
    node = tmp_path / "null"
    os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    r = lintpass(env, "-o", str(node), a, b)
    assert (r.stdout, r.returncode) == ("", 0)
    assert stat.S_ISCHR(os.lstat(node).st_mode)
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(fifo.read_bytes()), daemon=True)
    reader.start()
    r = lintpass(env, "-o", str(fifo), a, b)
    reader.join(20)
    assert (r.stdout, r.returncode) == ("", 0)
    assert stat.S_ISFIFO(os.lstat(fifo).st_mode) and got == [lib.read_bytes()]


@pytest.mark.parametrize("opts, count", [(["-NM"], 2), ([], 0)])
def test_library_carries_the_macros_under_NM(env, tmp_path, opts, count):
    w = tmp_path / "w"
    w.mkdir()
    a, b = write(w, {"a.ln": "enhanced tokens=2\nfile a.c\nmacro M at=0:1:1:1 body=1\n"
                             "macro N at=0:2:1:2 params=1 body=x\n",
                     "b.ln": "enhanced tokens=2\nfile b.c\nmacro M at=0:5:1:1 body=2\n"})
    lib = w / "lib.ln"
    r = lintpass(env, *opts, "-o", str(lib), a)
    assert (r.stdout, r.returncode) == ("", 0)
    assert lnfix.decode(lib.read_bytes())["head"]["nmacros"] == count
    r = lintpass(env, "-Npp", "-NM", str(lib), b)
    expected = ["different definitions of macro: M  b.c(5) :: a.c(1)"] if count else []
    assert [m for m in messages(r) if "macro" in m] == expected
