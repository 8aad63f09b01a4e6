"""Messages stored in lint files: read back under -Npr into the sorted report, and written by -o
into the library, so that a second run that loads the library reports them again."""
import pytest

import lnfix
from lintrun import lintpass, messages, write

# A first pass's file with messages of its own: positions, a symbol, a type, numbers, a text, a
# call stack, one message inside a suppression region and one outside it.
STORED = """
    enhanced tokens=40
    file s.c
    file s.h level=1 at=4:1:2
    type P = ptr char
    sym buf class=20 type=P flags=0x100 at=0:7:1:3
    sym main class=20 type=int flags=0x100 at=0:9:1:5
    msg 682 @0:7:1:3 sym:buf
    msg 694 @1:3:1:6 @0:12:1:20 str:v str:s.h(3) type:P str:s.c(12) str:int
    msg 712 @0:20:4:30 str:f int:2 str:s.c(20) str:long str:s.c(21) str:short
    msg 685 @0:30:1:35 str:q str:s.c(30)
    msg 685 @0:31:1:38 str:r str:s.c(31)
    msg 911 @0:15:2:25 str:p stack:g@0:15:2:25,main@0:9:1:5
    region 685 mode=1 from=0:29:1:34 to=0:30:9:36
"""


def run(env, *args):
    r = lintpass(env, *args)
    assert r.returncode == 0, r.stdout + r.stderr
    return r


@pytest.mark.parametrize("option, shown", [
    ([], False),
    (["-Npr"], True),
    (["-NGname"], True),
])
def test_stored_messages_reported_when_asked(env, tmp_path, option, shown):
    (path,) = write(tmp_path, {"s.ln": STORED})
    lines = messages(run(env, "-Npp", "-erroff=E_INCL_MNO_US", *option, path))
    stored = [
        # source order by primary position, the last of a message's list; a conversion without
        # its argument is dropped
        "name defined but never used: buf",
        "value type declared inconsistently: v in s.h(3) char * and s.c(12) int",
        "p\t:: g%s",
        "function argument declared inconsistently: f(arg 2) in s.c(20) long and s.c(21) short",
        # the region suppresses the 685 of line 30
        "name declared but never used or defined: r in s.c(31)",
    ]
    # the cross-file checks post the same 682 after loading
    posted = ["name defined but never used: buf in s.c(7)"]
    # at one position, loaded messages come before those posted later
    assert lines == (stored[:1] + posted + stored[1:] if shown else posted)


def test_stored_message_positions(env, tmp_path):
    # Every position of a stored message shows its context; the sub-positions at print level 2.
    text = STORED + "    msg 685 @0:40:1:39<0:41:1:39<0:42:1:39 str:w str:s.c(40)\n"
    (path,) = write(tmp_path, {"s.ln": text})
    r = run(env, "-Npp", "-Npr", "-erroff=E_INCL_MNO_US", path)
    context = r.stdout.split("name declared but never used or defined: r in s.c(31)\n", 1)[1]
    assert "line 40, s.c" in context and "line 41, s.c" not in context
    r = run(env, "-Npm", "-Npr", "-erroff=E_INCL_MNO_US", path)
    context = r.stdout.split("name declared but never used or defined: r in s.c(31)\n", 1)[1]
    assert "line 41, s.c" in context and "line 42, s.c" in context and "line 40, s.c" not in context


def test_stored_table_messages_join_their_groups(env, tmp_path):
    # The stored 682 prints under the title the cross-file checks use, beside one they post.
    (stored,) = write(tmp_path, {"s.ln": STORED})
    (other,) = write(tmp_path, {"t.ln": "enhanced\nfile t.c\nsym spare class=20 type=int flags=0x100 at=0:2:1:1\n"})
    r = lintpass(env, "-Npr", stored, other)
    text = r.stdout
    title = "\nname defined but never used\n"
    assert text.count(title) == 1
    group = text.split(title, 1)[1]
    assert "buf" in group and "spare" in group


MERGED = {
    "a.ln": """
        enhanced tokens=10
        file a.c
        type F = func int [int]
        sym f class=20 type=F flags=0x100 at=0:3:1:1
        sym v class=20 type=long flags=0x100 at=0:5:1:3
        msg 911 @0:4:2:2 str:p stack:f@0:4:2:2,main@0:9:1:5
    """,
    "b.ln": """
        enhanced tokens=10
        file b.c
        type F = func int [long, int]
        type P = ptr char
        sym f class=20 type=F flags=0x8000 at=0:6:1:1 use=0:7:2:2
        sym v class=20 type=P flags=0x8000 at=0:8:1:4 use=0:9:2:5
        msg 1076 @0:2:1:1 str:b.c
    """,
}


def test_round_trip_through_a_library(env, tmp_path):
    paths = write(tmp_path, MERGED)
    lib = tmp_path / "lib.ln"
    first = run(env, "-Npr", "-o", str(lib), *paths)
    d = lnfix.decode(lib.read_bytes())
    numbers = [m["number"] for m in d["messages"]]
    assert 911 in numbers and 1076 in numbers and 694 in numbers
    kind, frames = next(m for m in d["messages"] if m["number"] == 911)["args"][1]
    assert kind == 6 and [(f["name"], f["at"], f["numbers"]) for f in frames] == [
        ("f", (0, 4, 2, 2), (0, -1, 0)), ("main", (0, 9, 1, 5), (0, -1, 0))]
    second = run(env, "-Npr", "-o", str(tmp_path / "again.ln"), str(lib))
    assert first.stdout.strip() and second.stdout == first.stdout
    # The second library carries the same messages, byte for byte.
    assert lnfix.decode((tmp_path / "again.ln").read_bytes())["messages"] == d["messages"]


def test_round_trip_of_source_order_report(env, tmp_path):
    paths = write(tmp_path, MERGED)
    lib = tmp_path / "lib.ln"
    first = run(env, "-Npr", "-Npm", "-o", str(lib), *paths)
    second = run(env, "-Npr", "-Npm", "-o", str(tmp_path / "again.ln"), str(lib))
    assert messages(second) == messages(first) and messages(first)


def test_messages_left_out_under_directive_six(env, tmp_path):
    # A directive of code 6 keeps the messages section out of the library.
    text = MERGED["a.ln"].replace("sym v", "sym g class=20 type=F flags=0x100 at=0:20:1:8\n        sym v") + """
        unit g at=0:20
          lndir g 6 0
          endblock at=0:21:1:9
        end
    """
    (path,) = write(tmp_path, {"a.ln": text})
    lib = tmp_path / "lib.ln"
    run(env, "-Npr", "-o", str(lib), path)
    d = lnfix.decode(lib.read_bytes())
    assert d["head"]["flags"] & 1 and d["head"]["nmessages"] == 0 and d["messages"] == []


@pytest.mark.parametrize("tail", [
    b"\x09",                 # an argument kind of its own, then the end of the section
    b"\x04\x63",             # a symbol number the file does not have
    b"\x06\xfe\xff\xff",     # a call stack longer than the file
])
def test_damaged_messages_section(env, tmp_path, tail):
    data = bytearray(lnfix.enhanced("enhanced\nfile a.c\nsym a class=20 type=int flags=0x100 at=0:1:1:1\n"
                                    "msg 682 @0:1:1:1 sym:a\n"))
    d = lnfix.decode(bytes(data))
    end = len(data)
    at = d["head"]["messages"]
    body = bytes(data[at:end])
    # The message ends with its 0 byte: put the damaged tail in place of "sym:a".
    patched = data[:at] + body[:-3] + tail + b"\x00"
    patched[24:28] = len(patched).to_bytes(4, "little")
    path = tmp_path / "bad.ln"
    path.write_bytes(bytes(patched))
    r = lintpass(env, "-Npr", str(path))
    if tail == b"\x09":
        assert "BAD val=9" in r.stderr and r.returncode == 0
    else:
        assert r.returncode == 10 and ".ln file" in r.stdout + r.stderr


def test_duplicate_prototypes_in_a_library(env, tmp_path):
    # A file loaded twice brings its static prototype twice: the library writes the second as a
    # duplicate of the first, while the defined static function keeps both of its records.
    text = """
        enhanced tokens=6
        file a.c
        type F = func int [int]
        sym helper class=22 type=F flags=0x8000 at=0:2:1:1
        sym own class=22 type=F flags=0x100 at=0:4:1:3
        msg 1076 @0:2:1:1 sym:helper
    """
    (path,) = write(tmp_path, {"a.ln": text})
    lib = tmp_path / "lib.ln"
    first = run(env, "-Npr", "-o", str(lib), path, path)
    syms = lnfix.decode(lib.read_bytes())["symbols"]
    helpers = [(i + 1, s.get("dup")) for i, s in enumerate(syms) if s["name"] == "helper"]
    owns = [s.get("dup") for s in syms if s["name"] == "own"]
    assert helpers == [(helpers[0][0], None), (helpers[1][0], helpers[0][0])]
    assert owns == [None, None]
    again = run(env, "-Npr", "-o", str(tmp_path / "again.ln"), str(lib))
    assert again.stdout == first.stdout
