"""The fixture writer and decoder against hand-written bytes of both lint-record formats."""
import struct

import pytest

import lnfix


def test_old_definition_of_main():
    data = lnfix.old("""
        old
        module 1
        section 1
        rec main flags=1 line=10 type=int:f
    """)
    record = bytes.fromhex("01 00 00 00 0a 00 00 00 07 00 00 00 02 00 00 00 00 00 00 00"
                           " 00 00 00 00 6d 61 69 6e 00")
    end = bytes.fromhex("00 10") + bytes(22)
    a = 20 + len(record) + len(end)
    assert data == struct.pack("<IIIIHH", a, 24, 24, 0, 4, 1) + record + end + end + end


@pytest.mark.parametrize("value, encoded", [
    (253, "fd"), (254, "fe fe 00"), (65535, "fe ff ff"), (65536, "ff 00 00 01 00"),
    (-1, "ff ff ff ff ff"),
])
def test_numbers(value, encoded):
    assert lnfix.number(value) == bytes.fromhex(encoded)
    assert lnfix.Reader(bytes.fromhex(encoded)).number() == value & 0xffffffff


@pytest.mark.parametrize("base, value, encoded", [
    (1000, 1127, "7f"), (1000, 874, "fd"), (1000, 1000 - 1, "80"),
    (1000, 1128, "fe 68 04"), (1000, 873, "fe 69 03"), (70000, 70200, "ff 38 12 01 00"),
])
def test_token_deltas(base, value, encoded):
    assert lnfix.token_delta(base, value) == bytes.fromhex(encoded)
    assert lnfix.Reader(bytes.fromhex(encoded)).token(base) == value


UNIT = """
    enhanced tokens=20
    file a.c
    type F = func int
    type P = ptr F
    sym main class=20 type=F flags=0x100 at=0:10:1:3
    sym fp class=20 type=P flags=0x100 at=0:2:1:1
    unit main at=0:10
      use fp at=0:11:3:5
      iconst 255 at=0:11:5:6
      const int 300 at=0:12:5:7
      const int -1 at=0:12:9:8
      callop 0 int at=0:12:2:9
      endblock at=0:13:1:10
    end
"""


def test_enhanced_lead_block_head_and_records():
    data = lnfix.enhanced(UNIT)
    assert data[:16] == b"enhanced lint \0\0"
    assert struct.unpack("<HHII", data[16:28]) == (102, 96, 0x19970901, len(data))
    d = lnfix.decode(data)
    head = d["head"]
    assert (head["nsymbols"], head["nunits"], head["nfiles"], head["tokens"]) == (2, 1, 1, 20)
    assert head["type_limit"] == 34 and head["nwords"] == 32 + 6 + 4
    assert d["numbered"] == [32, 38]
    # Records of one line carry no markers; a new line only marker 32.
    offset = d["units"][0][1]
    assert data[offset:offset + 4] == bytes([3, 1, 0, 10])
    assert data[offset + 4:offset + 9] == bytes([32, 11, 13, 2, 3])   # use fp: line, kind, sym, column, +2
    kinds = [(r["name"], r.get("type"), r.get("value"), r.get("callee")) for r in d["unit_records"][0]]
    assert kinds == [("proc", None, None, None), ("use", None, None, None), ("iconst", 7, 255, None),
                     ("const", 7, 300, None), ("const", 7, 0xffffffff, None), ("call", 7, None, 0),
                     ("endblock", None, None, None)]
    assert data[d["unit_records"][0][5]["offset"]] == 20


def test_symbols_round_trip():
    data = lnfix.enhanced("""
        enhanced
        file a.c
        file a.h level=1 use=1 at=3:1:2
        sym f class=20 type=int flags=0x8100 at=0:300:4:9 use=1:70000:2:12 annot=2 lint=0x100
        sym g class=20 type=int flags=0x100 at=0:301:1:10
        sym g2 class=20 type=int dup=g
    """)
    text = lnfix.describe(data)
    assert "sym f class=20 type=7 flags=0x8100 lint=0x102 value=0 at=0:300:4:9 use=1:70000:2:12" in text
    assert "sym g class=20 type=7 flags=0x100 lint=0x0 value=0 at=0:301:1:10" in text
    assert "sym g2 class=20 type=7 flags=0 lint=0x0 value=0 dup=2" in text.replace("flags=0x0", "flags=0")
    assert "file a.h level=1 use=1 unnecessary=0 includer=0 at=3:1:2" in text
    syms = lnfix.decode(data)["symbols"]
    assert syms[0]["layout"] == 0x01 | 0x04 | 0x20 | 0x80 | 0x200
    assert syms[1]["layout"] == 0x02
