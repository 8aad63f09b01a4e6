"""Reader of cpass IR files: checks the layout of every procedure record and decodes it.

read(path) returns a list of procedures; each is a dict with the header fields and lists of
triples, blocks, leaves, segments and loops, whose references are record indexes (None for -1).
Any violation of the layout raises IRFormatError.
"""

import struct

HDR, TRIPLE, BLOCK, LEAF, SEG, LOOP, CELL = 104, 48, 52, 76, 32, 76, 8
NONE = 0xFFFFFFFF
OPS = ("err entry_def exit_use implicit_def implicit_use plus minus mult div remainder and or "
       "xor not lshift rshift scall fcall eq ne le lt ge gt conv compl neg addrof ifetch istore "
       "goto cbranch switch repeat assign pass stmt labeldef indirgoto fval labelref param pconv "
       "foreff bfext bfins ibfins doall mcall doacross order endorder arrayloc subindex bound "
       "diminfo min max pbranch become").split()
BUILTIN_SEGS = [".ARG_SEG", ".BSS_SMALL", ".BSS_LARGE", ".DATA_SEG", ".AUTO_SEG", ".HEAP_SEG",
                ".DREG_SEG", ".FREG_SEG"]
# Operators whose right operand is a list of triples in no block, written ahead of them.
LIST_OWNERS = {"scall", "fcall", "goto", "cbranch", "switch", "repeat", "indirgoto", "pbranch",
               "arrayloc", "implicit_def"}
OFF_BLOCK_OPS = {"param", "labelref", "implicit_use"}


class IRFormatError(Exception):
    pass


def _check(cond, what):
    if not cond:
        raise IRFormatError(what)


class _Record:
    def __init__(self, data, base):
        self.data = data
        self.base = base
        words = struct.unpack_from("<26I", data, base)
        _check(data[base:base + 3] == b"\x05\x00\x00", "version bytes are not 5, 0, 0")
        (self.triple_off, self.block_off, self.leaf_off, self.seg_off, self.string_off,
         self.loop_off, self.loop_end, _s1, _s2, self.list_off, self.rec_len) = words[1:12]
        self.words = words
        _check(self.triple_off == HDR, "triple_off is not 104")
        self.n = {}
        for name, start, end, size in (("triples", self.triple_off, self.block_off, TRIPLE),
                                       ("blocks", self.block_off, self.leaf_off, BLOCK),
                                       ("leaves", self.leaf_off, self.seg_off, LEAF),
                                       ("segments", self.seg_off, self.string_off, SEG),
                                       ("loops", self.loop_off, self.loop_end, LOOP)):
            _check(end >= start and (end - start) % size == 0, "%s area is not whole" % name)
            self.n[name] = (end - start) // size
        _check(self.loop_off >= self.string_off and (self.loop_off - self.string_off) % 4 == 0,
               "string area is not a multiple of 4")
        _check(self.loop_end == self.list_off, "loop_end differs from list_off")
        _check(self.rec_len >= self.list_off and (self.rec_len - self.list_off) % CELL == 0,
               "list-cell area is not whole")
        _check(base + self.rec_len <= len(data), "record runs past the end of the file")

    def u32(self, off):
        return struct.unpack_from("<I", self.data, self.base + off)[0]

    def ref(self, value, start, size, count, what):
        if value == NONE:
            return None
        _check(start <= value < start + size * count and (value - start) % size == 0,
               "%s reference %d is not a record start" % (what, value))
        return (value - start) // size

    def triple(self, v):
        return self.ref(v, self.triple_off, TRIPLE, self.n["triples"], "triple")

    def block(self, v):
        return self.ref(v, self.block_off, BLOCK, self.n["blocks"], "block")

    def leaf(self, v):
        return self.ref(v, self.leaf_off, LEAF, self.n["leaves"], "leaf")

    def seg(self, v):
        return self.ref(v, self.seg_off, SEG, self.n["segments"], "segment")

    def node(self, v):
        """An operand: ('T'|'L'|'B', index) or None; the tag byte must agree."""
        if v == NONE:
            return None
        for kind, start, size, count, tag in (("T", self.triple_off, TRIPLE, self.n["triples"], 3),
                                              ("L", self.leaf_off, LEAF, self.n["leaves"], 2),
                                              ("B", self.block_off, BLOCK, self.n["blocks"], 1)):
            if start <= v < start + size * count:
                _check((v - start) % size == 0, "node reference %d is not a record start" % v)
                _check(self.data[self.base + v] & 0xF == tag, "node at %d has a wrong tag" % v)
                return (kind, (v - start) // size)
        raise IRFormatError("node reference %d lies in no node area" % v)

    def string(self, v):
        if v == NONE:
            return None
        _check(self.string_off <= v < self.loop_off, "string reference %d outside the string area" % v)
        end = self.data.find(b"\0", self.base + v, self.base + self.loop_off)
        _check(end >= 0, "string at %d has no NUL in the string area" % v)
        return self.data[self.base + v:end].decode("latin-1")

    def raw(self, v, n):
        _check(self.string_off <= v and v + n <= self.loop_off, "raw bytes outside the string area")
        return self.data[self.base + v:self.base + v + n]

    def cells(self, v):
        """Items of a circular list of cells, from the given cell."""
        if v == NONE:
            return []
        items, seen, cur = [], set(), v
        while True:
            _check(self.list_off <= cur < self.rec_len and (cur - self.list_off) % CELL == 0,
                   "list cell %d outside the cell area" % cur)
            _check(cur not in seen, "list is not circular")
            seen.add(cur)
            nxt, item = struct.unpack_from("<II", self.data, self.base + cur)
            items.append(self.node(item))
            cur = nxt
            if cur == v:
                return items


def _decode(rec):
    p = {"name": rec.string(rec.words[15]), "file": rec.string(rec.words[23]),
         "procno": rec.words[12], "nptrs": rec.words[13], "nels": rec.words[14],
         "file_status": rec.words[17], "lang": rec.words[18], "regmask": rec.words[19],
         "proc_type": rec.words[20:23], "line": rec.words[24], "opt_level": rec.words[25],
         "rec_len": rec.rec_len}
    segs = []
    for i in range(rec.n["segments"]):
        o = rec.seg_off + SEG * i
        name = rec.string(rec.u32(o))
        b = rec.data[rec.base + o + 4:rec.base + o + 12]
        segs.append({"name": name, "class": b[0], "kind": b[1], "origin": b[2], "scope": b[3],
                     "basereg": struct.unpack_from("<h", b, 4)[0], "align": b[6],
                     "number": rec.u32(o + 12), "offset": struct.unpack_from("<i", rec.data, rec.base + o + 16)[0],
                     "length": rec.u32(o + 20), "next": rec.seg(rec.u32(o + 24))})
    leaves = []
    for i in range(rec.n["leaves"]):
        o = rec.leaf_off + LEAF * i
        b0 = rec.data[rec.base + o]
        _check(b0 & 0xF == 2, "leaf %d has a wrong tag" % i)
        cls = b0 >> 4
        tword, align, size = (rec.u32(o + 8), rec.u32(o + 12), rec.u32(o + 16))
        leaf = {"class": cls, "type": (tword, align, size), "name": rec.string(rec.u32(o + 44)),
                "next": rec.leaf(rec.u32(o + 48)), "overlap": rec.cells(rec.u32(o + 52)),
                "ptr": rec.u32(o + 60), "var": rec.u32(o + 64), "base": rec.leaf(rec.u32(o + 68)),
                "no_reg": rec.u32(o + 72), "flags": rec.data[rec.base + o + 1:rec.base + o + 4]}
        if cls in (1, 2):
            leaf["offset"] = struct.unpack_from("<i", rec.data, rec.base + o + 20)[0]
            leaf["segment"] = rec.seg(rec.u32(o + 28))
            _check(leaf["segment"] is not None, "variable leaf %d without segment" % i)
        else:
            _check(cls == 3, "leaf %d has class %d" % (i, cls))
            form, value, high = rec.u32(o + 20), rec.u32(o + 24), rec.u32(o + 28)
            basic = tword & 63
            is_text = (tword in (2, 13, 24, 7, 8, 19)
                       or ((tword >> 6) & 3 == 1 and (tword >> 8) & 3 == 2))
            if form == 1:
                leaf["bytes"] = rec.raw(value, {7: 4, 8: 8}.get(basic, 12))
            elif is_text:
                leaf["text"] = rec.string(value)
            else:
                leaf["value"] = value | (high << 32)
        leaves.append(leaf)
    triples = []
    for i in range(rec.n["triples"]):
        o = rec.triple_off + TRIPLE * i
        b0, op = rec.data[rec.base + o], rec.data[rec.base + o + 1]
        _check(b0 & 0xF == 3, "triple %d has a wrong tag" % i)
        _check(op < len(OPS), "triple %d has operator %d" % (i, op))
        _check(rec.u32(o + 4) == i, "triple %d carries number %d" % (i, rec.u32(o + 4)))
        triples.append({"op": OPS[op], "flags": b0, "bits": struct.unpack_from("<H", rec.data, rec.base + o + 2)[0],
                        "type": (rec.u32(o + 8), rec.u32(o + 12), rec.u32(o + 16)),
                        "attrs": rec.data[rec.base + o + 20:rec.base + o + 23],
                        "prev": rec.triple(rec.u32(o + 24)), "next": rec.triple(rec.u32(o + 28)),
                        "left": rec.node(rec.u32(o + 32)), "right": rec.node(rec.u32(o + 36)),
                        "count": rec.u32(o + 40), "can_access": rec.cells(rec.u32(o + 44))})
    blocks = []
    for i in range(rec.n["blocks"]):
        o = rec.block_off + BLOCK * i
        _check(rec.data[rec.base + o] & 0xF == 1, "block %d has a wrong tag" % i)
        blocks.append({"flags": rec.data[rec.base + o], "number": rec.u32(o + 4),
                       "last": rec.triple(rec.u32(o + 8)), "entry": rec.string(rec.u32(o + 12)),
                       "label": rec.u32(o + 16), "next": rec.block(rec.u32(o + 20)),
                       "lists": [rec.cells(rec.u32(o + 28)), rec.cells(rec.u32(o + 32))]})
    loops = []
    for i in range(rec.n["loops"]):
        o = rec.loop_off + LOOP * i
        _check(rec.data[rec.base + o] & 0xF == 4, "loop %d has a wrong tag" % i)
        _check(rec.u32(o + 20) == NONE, "loop %d word 5 is not -1" % i)
        loops.append({"number": rec.u32(o + 4), "label": rec.leaf(rec.u32(o + 8)),
                      "file": rec.leaf(rec.u32(o + 12)), "line": rec.leaf(rec.u32(o + 16)),
                      "type": rec.u32(o + 24), "unroll": rec.u32(o + 28),
                      "procs": rec.leaf(rec.u32(o + 32)), "schedule": rec.u32(o + 36),
                      "chunk": rec.leaf(rec.u32(o + 40)), "second": rec.leaf(rec.u32(o + 44)),
                      "lists": [rec.cells(rec.u32(o + 48 + 4 * k)) for k in range(5)],
                      "dep_dist": rec.u32(o + 68), "flags": rec.data[rec.base + o + 72] & 7})
    p.update(segments=segs, leaves=leaves, triples=triples, blocks=blocks, loops=loops)
    _check_structure(p)
    return p


def block_triples(p, b):
    """Indexes of a block's triples, first to last."""
    last = p["blocks"][b]["last"]
    if last is None:
        return []
    out, cur = [], p["triples"][last]["next"]
    while True:
        out.append(cur)
        if cur == last:
            return out
        cur = p["triples"][cur]["next"]
        _check(len(out) <= len(p["triples"]), "block %d's list is not circular" % b)


def ring(p, start):
    """Triple indexes of the circular list through next, from START."""
    out, cur = [], start
    while True:
        out.append(cur)
        cur = p["triples"][cur]["next"]
        _check(cur is not None and len(out) <= len(p["triples"]), "triple list is not circular")
        if cur == start:
            return out


def _check_structure(p):
    segs = p["segments"]
    _check([s["name"] for s in segs[:8]] == BUILTIN_SEGS, "the first segments are not the built-in ones")
    in_block = set()
    for b in range(len(p["blocks"])):
        in_block.update(block_triples(p, b))
    for i, t in enumerate(p["triples"]):
        if t["op"] in OFF_BLOCK_OPS:
            _check(i not in in_block, "%s triple %d is in a block" % (t["op"], i))
    for i, t in enumerate(p["triples"]):
        r = t["right"]
        if t["op"] not in LIST_OWNERS or not r or r[0] != "T":
            continue
        members = ring(p, r[1])
        # the owned list is written just ahead of its owner, from the pointed-to triple on
        _check(members == list(range(i - len(members), i)),
               "the list of %s triple %d does not precede it in order" % (t["op"], i))
        if t["op"] in ("scall", "fcall"):
            for m in members:
                _check(p["triples"][m]["op"] == "param" and p["triples"][m]["right"] == ("T", i),
                       "argument %d of call %d is not its param" % (m, i))
        if t["op"] in ("cbranch", "switch", "goto"):
            for m in members:
                _check(p["triples"][m]["op"] == "labelref", "label list of %d holds %s" % (i, p["triples"][m]["op"]))
        if t["op"] == "cbranch":
            values = [_const(p, p["triples"][m]["right"]) for m in members]
            _check(len(values) == 2 and values[0] == 0 and values[1] != 0,
                   "cbranch %d's labelrefs are not false, true" % i)
        if t["op"] == "switch":
            values = [_const(p, p["triples"][m]["right"]) for m in members[1:]]
            signed = [v - (1 << 64) if v >= 1 << 63 else v for v in values]
            _check(signed == sorted(signed), "switch %d's cases are not ascending" % i)


def _const(p, ref):
    _check(ref and ref[0] == "L", "label value is not a leaf")
    leaf = p["leaves"][ref[1]]
    return leaf.get("value")


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    procs, pos = [], 0
    while pos < len(data):
        _check(len(data) - pos >= HDR, "truncated header at %d" % pos)
        rec = _Record(data, pos)
        procs.append(_decode(rec))
        pos += rec.rec_len
    _check(pos == len(data), "the last record does not end the file")
    return procs
