"""Reader and checker of browser database files (.bd), for the tests.

`read(path)` parses a .bd, checks its structure and its content-named file name, and returns
a `Bd` with the decoded contents; a structural fault raises `BdError`."""
import os
import re
import struct
from dataclasses import dataclass, field

MAGIC = 0x3C63623E
HEADER_SIZE = 464
SECTION_NAMES = {1: "Header", 2: "Src_Name", 3: "Refd_files", 4: "Symtab", 5: "Semtab", 6: "Line_Id",
                 7: "Release", 8: "focus_names", 9: "Line_Range_Map", 10: "Focus_Unit", 11: "Edges",
                 12: "Prototypes"}
# Sections in file order; 10 and 11 may repeat.
ORDER = [1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 7, 12]
ALPHABET = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_-"
END_WORD = b"\xc4\x00\x00\x00"


class BdError(Exception):
    pass


@dataclass
class Unit:
    type: str
    name: str
    tag: int
    ranges: list          # (start, end) from the records, end None for "to the end"
    intervals: list       # interval indexes set in the bit vector


@dataclass
class Bd:
    path: str
    relative: int
    source_type: int
    language: str
    line_seen: int
    case_folded: int
    sections: list                      # (id, start, length)
    symbols: dict = field(default_factory=dict)   # name -> [(line, tag)]
    related: dict = field(default_factory=dict)   # name -> [related names]
    includes: list = field(default_factory=list)  # (base name, hash, line)
    line_ids: list = field(default_factory=list)
    line_range_map: list = field(default_factory=list)
    intervals: int = 0
    units: list = field(default_factory=list)
    edges: list = field(default_factory=list)     # (type, from name, to name, line, tag)
    prototypes: list = field(default_factory=list)  # (line, text)
    release: str = ""
    focus_names: list = field(default_factory=list)
    hash: int = 0

    def section_ids(self):
        return [s[0] for s in self.sections]

    def unit(self, type_name, name):
        found = [u for u in self.units if u.type == type_name and u.name == name]
        return found[0] if found else None


def u16(b, o):
    return struct.unpack_from(">H", b, o)[0]


def u32(b, o):
    return struct.unpack_from(">I", b, o)[0]


def cstr(b, o, end):
    n = b.index(b"\0", o, end)
    return b[o:n].decode("latin-1"), n + 1


def signed_sum(text):
    return sum(c - 256 if c > 127 else c for c in text.encode("latin-1"))


def hash_string(h):
    return "".join(ALPHABET[(h >> (6 * (5 - k))) & 63] for k in range(6))


def expect(cond, what):
    if not cond:
        raise BdError(what)


def zeros(b, start, end, what):
    expect(b[start:end] == bytes(end - start), f"{what}: padding is not zero")


def wrap_sign(a, b):
    d = (a - b) & 0xFFFFFFFF
    return 0 if d == 0 else (-1 if d & 0x80000000 else 1)


def refd_compare(x, y):
    """Order of Refd_files records: hash, then name, then line (wrapping differences)."""
    (xb, xh, xl), (yb, yh, yl) = x, y
    return wrap_sign(xh, yh) or (xb > yb) - (xb < yb) or wrap_sign(xl, yl)


def boundaries_of(units):
    """The line boundaries the units' ranges cut the file at, as the writer must find them."""
    cuts = {1, 0x7FFFFFFF}
    for u in units:
        for start, end in u.ranges:
            if start:
                cuts.add(start)
            if end is not None:
                cuts.add(end + 1)
    return sorted(cuts)


def read(path):
    data = open(path, "rb").read()
    expect(len(data) >= HEADER_SIZE, "shorter than the header")
    expect(u32(data, 0) == MAGIC, "bad magic")
    expect((u16(data, 4), u16(data, 6)) == (5, 0), "format version is not 5.0")
    expect(data[56:58] == b"\x32\x00", "byte-order probe is not 32 00")
    expect(data[58:68] == bytes(10), "reserved header bytes are not zero")
    count = u16(data, 52)
    expect(1 <= count <= 33, "directory count out of range")
    sections = [struct.unpack_from(">III", data, 68 + 12 * i) for i in range(33)]
    expect(all(s == (0, 0, 0) for s in sections[count:]), "unused directory entries are not zero")
    sections = sections[:count]
    expect(sections[0] == (1, 0, HEADER_SIZE), "first directory entry is not the header")
    at, rank = 0, 0
    for sid, start, length in sections:
        expect(start == at, f"section {sid} does not follow the previous one")
        expect(length % 4 == 0 and start % 4 == 0, f"section {sid} is not 4-aligned")
        expect(sid in ORDER, f"unknown section id {sid}")
        r = ORDER.index(sid)
        expect(r > rank or (r == rank and sid in (10, 11)) or sid == 1, f"section {sid} out of order")
        rank = r
        at = start + length
    expect(at == len(data), "sections do not end at the end of the file")
    name = data[12:44]
    lang, _ = cstr(data, 12, 44)
    expect(name[len(lang):] == bytes(32 - len(lang)), "language name is not NUL-padded")
    bd = Bd(path=None, relative=0, source_type=u32(data, 44), language=lang, line_seen=u16(data, 48),
            case_folded=u16(data, 50), sections=sections)
    bd.intervals = u16(data, 54)
    expect(bd.source_type in (2, 3, 5), f"source type {bd.source_type}")
    by_id = {}
    for s in sections:
        by_id.setdefault(s[0], []).append(s)
    record_starts = set()
    names_at = {}
    hacc = {k: 0 for k in ("src", "refd", "symtab", "semtab", "line_id", "focus", "edges", "proto")}

    def one(sid):
        lst = by_id.get(sid, [])
        expect(len(lst) <= 1, f"section {sid} more than once")
        return lst[0] if lst else None

    # Src_Name
    sid, start, length = one(2)
    bd.relative = u16(data, start)
    bd.path, end = cstr(data, start + 2, start + length)
    expect(length == (len(bd.path) + 7) & ~3, "Src_Name length")
    zeros(data, end, start + length, "Src_Name")
    hacc["src"] = bd.relative + signed_sum(bd.path)

    s = one(3)
    if s:
        o = s[1]
        while o < s[1] + s[2]:
            h, line = u32(data, o), u32(data, o + 4)
            base, n = cstr(data, o + 8, s[1] + s[2])
            bd.includes.append((base, h, line))
            hacc["refd"] += h + signed_sum(base)
            o += (len(base) + 15) & ~3
            zeros(data, n, o, "Refd_files record")
        expect(o == s[1] + s[2], "Refd_files records overrun")
        for x, y in zip(bd.includes, bd.includes[1:]):
            expect(refd_compare(x, y) < 0, f"Refd_files records {x} and {y} out of order or repeated")

    sym, sem = one(4), one(5)
    expect((sym is None) == (sem is None), "Symtab without Semtab")
    symtab_records = {}
    if sym:
        o, lists = sym[1], []
        while o < sym[1] + sym[2]:
            record_starts.add(o)
            semoff, k = u32(data, o), u16(data, o + 4)
            p = o + 6 + (2 if k else 0)
            rel = [u32(data, p + 4 * i) for i in range(k)]
            p += 4 * k
            expect(k == 0 or u16(data, o + 6) == 0, "Symtab record: the word after k is not zero")
            nm, n = cstr(data, p, sym[1] + sym[2])
            names_at[p] = nm
            symtab_records[o] = nm
            lists.append((nm, semoff, rel))
            reclen = (len(nm) + 4 * k + 11 + (1 if k else 0)) & ~3
            o += reclen
            zeros(data, n, o, "Symtab record")
        expect(o == sym[1] + sym[2], "Symtab records overrun")
        sem_at = sem[1]
        for nm, semoff, rel in lists:
            expect(semoff == sem_at, f"Semtab offset of {nm} is not the next list")
            occ = []
            while data[sem_at:sem_at + 4] != END_WORD:
                expect(sem_at < sem[1] + sem[2], f"Semtab list of {nm} has no end word")
                w = u32(data, sem_at)
                expect(w >> 30 == 1, "occurrence word without 01")
                occ.append(((w >> 12) & 0x3FFFF, w & 0xFFF))
                hacc["semtab"] += ((w >> 12) & 0x3FFFF) + 1 + (w & 0xFFF)
                sem_at += 4
            sem_at += 4
            expect(sem_at - semoff == 4 * (len(occ) + 1), f"Semtab list of {nm} is not 4 x (occurrences + 1)")
            expect(nm not in bd.symbols, f"symbol {nm} twice")
            hacc["semtab"] += 7
            hacc["symtab"] += sum(nm.encode("latin-1"))
            bd.symbols[nm] = occ
        expect(sem_at == sem[1] + sem[2], "Semtab has bytes after the last list")
        for nm, semoff, rel in lists:
            for r in rel:
                expect(r in symtab_records, f"related offset of {nm} is no Symtab record")
            bd.related[nm] = [symtab_records[r] for r in rel]

    s = one(6)
    if s:
        bd.line_ids = [u32(data, o) for o in range(s[1], s[1] + s[2], 4)]
        for w in bd.line_ids:
            hacc["line_id"] += (w & 0x7FFFF) + (w >> 20) + ((w >> 19) & 1)

    s = one(8)
    if s:
        o = s[1]
        while o < s[1] + s[2] and data[o] != 0:
            nm, n = cstr(data, o, s[1] + s[2])
            names_at[o] = nm
            bd.focus_names.append(nm)
            o = n
        expect(data[o:s[1] + s[2]] == bytes(s[1] + s[2] - o), "focus names padding is not zero")
        expect(s[1] + s[2] - o < 4, "focus names padded beyond a multiple of 4")
        expect(len(set(bd.focus_names)) == len(bd.focus_names), "a focus name twice")
        expect(not set(bd.focus_names) & set(bd.symbols), "a focus name that Symtab holds")

    lines = len(bd.line_ids) or 1
    s = one(9)
    if s:
        expect(s[2] == ((lines + 1) // 2) * 4, "Line Range Map length")
        bd.line_range_map = [u16(data, o) for o in range(s[1], s[1] + 2 * lines, 2)]
        zeros(data, s[1] + 2 * lines, s[1] + s[2], "Line Range Map")
        expect(bd.intervals >= 2 and max(bd.line_range_map) < bd.intervals, "Line Range Map indexes")
    else:
        expect(bd.intervals <= 1, "intervals without a Line Range Map")
    words = (max(bd.intervals, 1) + 31) // 32
    first_record = {}
    for sid, start, length in by_id.get(10, []):
        tname, n = cstr(data, start, start + length)
        o = (n + 3) & ~3
        zeros(data, n, o, "Focus Unit type name")
        while o < start + length:
            record_starts.add(o)
            rs, w1, noff = u32(data, o), u32(data, o + 4), u32(data, o + 8)
            expect(w1 & 3 == 0, "unit record low bits")
            expect(noff in names_at, f"unit name offset {noff} is no name")
            end = w1 >> 14
            tag = (w1 >> 2) & 0xFFF
            bits = []
            for i in range(words):
                v = u32(data, o + 12 + 4 * i)
                bits += [32 * i + b for b in range(32) if v >> b & 1]
            nm = names_at[noff]
            u = next((x for x in bd.units if x.type == tname and x.name == nm), None)
            if u is None:
                u = Unit(tname, nm, tag, [], bits)
                bd.units.append(u)
                first_record[o] = u
            expect(u.intervals == bits, f"records of {tname} {nm} with different bit vectors")
            u.ranges.append((rs, None if end == 0x3FFFF else end))
            o += 12 + 4 * words
        expect(o == start + length, "Focus Unit records overrun")
    for u in bd.units:
        for rs, re_ in u.ranges:
            hacc["focus"] += rs + (0xFFFFFFFF if re_ is None else re_) + signed_sum(u.name)
        if u.ranges == [(0, 0)]:
            hacc["focus"] -= signed_sum(u.name)
    for sid, start, length in by_id.get(11, []):
        tname, n = cstr(data, start, start + 16)
        zeros(data, n, start + 16, "Edges type name")
        expect((length - 16) % 16 == 0, "Edges records overrun")
        for o in range(start + 16, start + length, 16):
            a, b, line, tag = struct.unpack_from(">IIII", data, o)
            expect(a in first_record and b in first_record, "edge end is no unit record")
            bd.edges.append((tname, first_record[a].name, first_record[b].name, line, tag))
            hacc["edges"] += line + signed_sum(first_record[a].name) + signed_sum(first_record[b].name)

    s = one(7)
    expect(s is not None, "no Release section")
    bd.release, n = cstr(data, s[1], s[1] + s[2])
    zeros(data, n, s[1] + s[2], "Release")
    expect(s[2] == (n - s[1] + 3) & ~3, "Release padded beyond a multiple of 4")

    s = one(12)
    if s:
        o = s[1]
        while o < s[1] + s[2]:
            line = u32(data, o)
            text, n = cstr(data, o + 4, s[1] + s[2])
            bd.prototypes.append((line, text))
            hacc["proto"] += line + sum(text.encode("latin-1"))
            o += (len(text) + 15) & ~7
            zeros(data, n, o, "Prototypes record")
        expect(o == s[1] + s[2], "Prototypes records overrun")

    check_intervals(bd, lines)
    bd.hash = content_hash(bd, hacc, u16(data, 8), u16(data, 10))
    base = os.path.basename(path)
    m = re.fullmatch(r"(.*)\.([0-9A-Za-z_-]{6})\.bd", base)
    expect(m is not None, f"file name {base} is not content-named")
    expect(m.group(1) == os.path.basename(bd.path), "file name does not name the source")
    expect(m.group(2) == hash_string(bd.hash), f"hash {hash_string(bd.hash)} does not match the name {base}")
    return bd


def check_intervals(bd, lines):
    """The line intervals, the Line Range Map and every unit's bit vector, recomputed from the
    units' ranges."""
    if not bd.units:
        return
    cuts = boundaries_of(bd.units)
    expect(bd.intervals == len(cuts) - 1, f"{bd.intervals} line intervals where the units make {len(cuts) - 1}")
    if bd.intervals >= 2:
        expected = [max(i for i in range(len(cuts) - 1) if cuts[i] <= line) for line in range(1, lines + 1)]
        expect(bd.line_range_map == expected, "Line Range Map does not follow the units' ranges")
    for u in bd.units:
        want = [i for i in range(bd.intervals)
                if any(start <= cuts[i] and (end is None or cuts[i] <= end) for start, end in u.ranges)]
        expect(u.intervals == want, f"bit vector of {u.type} {u.name}: {u.intervals}, not {want}")


def content_hash(bd, hacc, major, minor):
    """The content hash recomputed from what the file holds."""
    header = (bd.source_type + major + minor + bd.line_seen + bd.case_folded + 0x3C636243 +
              signed_sum(bd.language))
    total = header + sum(v for k, v in hacc.items() if k != "refd")
    if bd.source_type != 3 or os.environ.get("Okapi_hash_refd"):
        total += hacc["refd"]
    return total & 0xFFFFFFFF


def read_all(directory):
    """Every .bd below directory, by file name."""
    out = {}
    for root, _, files in os.walk(directory):
        for f in files:
            if f.endswith(".bd"):
                out[f] = read(os.path.join(root, f))
    return out
