"""Lint-record fixtures: writes enhanced and old-format lint files from a readable text form and
decodes enhanced files (such as the libraries lintpass writes) back into it.

Written from the two file formats alone; it shares no code with lintpass.

Enhanced text form, one item a line ('#' starts a comment):

    enhanced [version=102] [tokens=N] [flags=N]
    file NAME [level=0] [dir=DIR] [use=0] [unnecessary=0] [includer=0] [at=LINE:COLUMN:TOKEN]
    type LABEL = ptr T | const T | volatile T | array T COUNT | func T [P, P, ...] [...]
                 | struct TAG [size=N] [align=N] {MEMBER, ...} | union ... | enum TAG {MEMBER, ...}
    sym NAME [id=LABEL] class=N type=T [flags=N] [lint=N] [value=N] [size=N] [class2=N]
             [at=FILE:LINE:COLUMN:TOKEN] [use=FILE:LINE:COLUMN:TOKEN] [annot=N] [annot2=N] [dup=SYM]
    unit SYM at=FILE:LINE
      RECORD ...
    end
    outside
      RECORD ...
    end
    macro NAME [params=N] [flags=N] [at=FILE:LINE:COLUMN:TOKEN] body=TEXT
    region NUMBER mode=N from=FILE:LINE:COLUMN:TOKEN to=FILE:LINE:COLUMN:TOKEN
    msg NUMBER [@FILE:LINE:COLUMN:TOKEN[<SUB<SUB...]] ... [ARG ...]

A msg line is a stored message: its positions in list order (each with its sub-positions after
'<'), then its arguments: int:N, chr:N, str:TEXT, sym:S, type:T, dbl:X, stack:NAME@F:L:C:T,...
(frames of a call stack, each NAME or NAME@COORDINATE).

T is a basic type name (int, char, "unsigned int", ... written with '_' for blanks, e.g.
unsigned_int) or a type LABEL. A symbol is referred to by its id or its name (the first such).
Struct/union/enum members are symbol references. FILE is a file index of the file's table.
RECORD is one reference record: KIND [operands] [at=FILE:LINE:COLUMN:TOKEN] [skip]; kinds:
block, endblock, stmt, use S, dclvar S, dcltype S, dclarg S, init S, typeref S, typedcl S,
iconst V, const T V, string T TEXT, call S ARGC T, callop ARGC T, return 0|1, oper OP T,
uoper OP T, filebeg F, fileend F, ntoken.

Old-format text form:

    old
    module NUMBER [version=4]
    section 1|2|3
      file NAME
      rec NAME flags=N line=N type=OLDTYPE [argc=N] [args=OLDTYPE,...] [members=NAME,...]
    strings TEXT ...        (the module's string table; TEXT may use C escapes)

OLDTYPE is CODE[:MODS][/c=BITS][/v=BITS][/tag=N][/q=c|v]: CODE a number or a basic name, MODS
the modifier levels outermost first (p pointer, f function, a array), q the base qualifier.
"""

import re
import shlex
import struct

BASIC = {
    "char": 1, "unsigned_char": 2, "signed_char": 3, "short": 4, "unsigned_short": 5,
    "signed_short": 6, "int": 7, "unsigned_int": 8, "signed_int": 9, "long": 12,
    "unsigned_long": 13, "signed_long": 14, "long_long": 15, "unsigned_long_long": 16,
    "signed_long_long": 17, "enum": 18, "float": 19, "double": 20, "long_double": 21, "void": 22,
}
BASIC_WORDS = [0x0, 0x21, 0x42, 0x63, 0x24, 0x45, 0x66, 0x27, 0x48, 0x69, 0x27, 0x48, 0x2c,
               0x4d, 0x6e, 0x2f, 0x50, 0x71, 0x8032, 0x4013, 0x4014, 0x4015, 0x16, 0x10017,
               0x20018, 0x2019, 0x4001a, 0x8001b, 0, 0, 0, 0]
QUALS = {"const": 0x80, "volatile": 0x100}

# kind: (code, position flag, skip-always)
KINDS = {
    "filebeg": (1, True, True), "fileend": (2, True, True), "proc": (3, False, False),
    "block": (4, True, False), "endblock": (5, True, False), "stmt": (6, False, False),
    "dcltype": (8, True, True), "dclvar": (9, True, True), "dclarg": (10, True, False),
    "dcllab": (11, False, False), "init": (12, True, False), "use": (13, True, False),
    "typeref": (14, True, False), "typedcl": (15, True, False), "iconst": (16, True, False),
    "const": (17, True, False), "string": (18, True, False), "call": (20, True, False),
    "return": (21, True, False), "switch": (22, False, False), "goto": (23, False, False),
    "cbranch": (24, False, False), "oper": (25, True, False), "uoper": (26, True, False),
    "callop": (27, True, False), "numsw": (28, False, False), "endsw": (29, False, False),
    "lndir": (30, False, False), "ntoken": (33, False, False),
}
KIND_NAMES = {v[0]: k for k, v in KINDS.items()}
POSITIONED = {v[0] for v in KINDS.values() if v[1]}
SKIP_ALWAYS = {v[0] for v in KINDS.values() if v[2]}


# ---- primitive encodings ----

def number(value):
    value &= 0xffffffff
    if value <= 253:
        return bytes([value])
    if value <= 0xffff:
        return b"\xfe" + struct.pack("<H", value)
    return b"\xff" + struct.pack("<I", value)


def string(text):
    data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return number(len(data)) + data


def token_delta(base, value):
    d = value - base
    if 0 <= d <= 127:
        return bytes([d])
    if -126 <= d < 0:
        return bytes([127 - d])
    if 0 <= value < 65536:
        return b"\xfe" + struct.pack("<H", value)
    return b"\xff" + struct.pack("<I", value & 0xffffffff)


class Reader:
    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("cut short at %d" % self.at)
        chunk = self.data[self.at:self.at + n]
        self.at += n
        return chunk

    def byte(self):
        return self.take(1)[0]

    def u16(self):
        return struct.unpack("<H", self.take(2))[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def number(self):
        b = self.byte()
        return b if b < 254 else self.u16() if b == 254 else self.u32()

    def string(self):
        return self.take(self.number()).decode("latin-1")

    def token(self, base):
        d = self.byte()
        if d <= 127:
            return base + d
        if d <= 253:
            return base - (d - 127)
        return self.u16() if d == 254 else self.u32()


# ---- text form ----

def _split(line):
    plain, keys = [], {}
    for w in shlex.split(line, comments=True, posix=True):
        m = re.match(r"^([a-z0-9]+)=(.*)$", w, re.S)
        if m:
            keys[m.group(1)] = m.group(2)
        else:
            plain.append(w)
    return plain, keys


def _int(text):
    return int(text, 0)


def _coord(text, fields=4):
    parts = [int(p, 0) for p in text.split(":")]
    return parts + [0] * (fields - len(parts))


class Enhanced:
    """An enhanced lint file being built from the text form."""

    def __init__(self):
        self.version, self.tokens, self.flags = 102, 1, 0
        self.files, self.types, self.syms, self.units = [], {}, [], []
        self.outside, self.macros, self.regions, self.messages = [], [], [], []
        self.words, self.numbered = [], []
        self.type_numbers = {}

    # types
    def type_number(self, name):
        if name in BASIC:
            return BASIC[name]
        if name not in self.type_numbers:
            raise KeyError("unknown type " + name)
        return self.type_numbers[name][1]

    def type_index(self, name):
        return BASIC[name] if name in BASIC else self.type_numbers[name][0]

    def _new_entry(self, words, numbered=True):
        index = 32 + len(self.words)
        self.words.extend(words)
        number = 0
        if numbered:
            number = 32 + len(self.numbered)
            self.numbered.append(index)
            self.words[index - 32 + 3] = number
        return index, number

    def add_type(self, label, spec):
        words = spec.replace("[", " [ ").replace("]", " ] ").replace("{", " { ").replace(
            "}", " } ").replace(",", " ").split()
        kind = words[0]
        if kind in QUALS:
            target = words[1]
            tw = self.words[self.type_index(target) - 32] if target not in BASIC else BASIC_WORDS[BASIC[target]]
            word = tw | QUALS[kind]
            inner = self.type_index(target)
            if tw & 0x2000:
                inner = self.words[self.type_index(target) - 32 + 2]
            entry = self._new_entry([word, 0, inner, 0])
        elif kind == "ptr":
            entry = self._new_entry([0x2019, 0, self.type_index(words[1]), 0])
        elif kind == "array":
            elem, count = words[1], int(words[2], 0)
            esize = int(self.keys.get("esize", "32"), 0)
            size = esize * max(count, 0)
            entry = self._new_entry([0x4001A, 0, self.type_index(elem), 0, count & 0xffffffff,
                                     size & 0xffffffff, size >> 32])
        elif kind == "func":
            ret = words[1]
            entry = self._new_entry([0x8001B, 0, self.type_index(ret), 0, self.type_index(ret), 0])
            if "[" in words:
                params = words[words.index("[") + 1:words.index("]")]
                variable = params[-1:] == ["..."]
                if variable:
                    params = params[:-1]
                code = -(len(params) + 1) if variable else len(params) + 1
                lst, _ = self._new_entry([code & 0xffffffff] + [self.type_index(p) for p in params],
                                         numbered=False)
                self.words[entry[0] - 32 + 5] = lst
        elif kind in ("struct", "union", "enum"):
            tag = words[1]
            members = words[words.index("{") + 1:words.index("}")] if "{" in words else None
            word = {"struct": 0x10017, "union": 0x20018, "enum": 0x8032}[kind]
            size = int(self.keys.get("size", "32"), 0)
            align = int(self.keys.get("align", "32"), 0)
            entry = self._new_entry([word, 0, size, 0, align, 0, 0, 0, 0])
            self.pending_tags.append((entry[0], tag, members))
        else:
            raise ValueError("bad type " + spec)
        self.type_numbers[label] = entry

    def sym_number(self, ref):
        for i, s in enumerate(self.syms):
            if s.get("id") == ref:
                return i + 1
        for i, s in enumerate(self.syms):
            if s["name"] == ref:
                return i + 1
        raise KeyError("unknown symbol " + ref)

    # records
    def record(self, plain, keys):
        kind = plain[0]
        code, positioned, _ = KINDS[kind]
        ops = plain[1:]
        rec = {"kind": code, "ops": ops, "skip": "skip" in ops}
        if rec["skip"]:
            ops.remove("skip")
        if positioned:
            rec["at"] = _coord(keys.get("at", "0:0:0:0"))
        return rec

    # encoding
    def encode(self):
        out = bytearray(b"enhanced lint \0\0" + struct.pack("<HHII", self.version, 96, 0x19970901, 0))
        out += bytes(96)
        head = [0] * 24
        state = {"file": -1, "line": -1, "base": 0}
        tokens = self.version >= 102
        counts = {"records": 0, "filebeg": 0, "blockbeg": 0, "largest": 0}

        def put(rec, proc_at=None):
            code = rec["kind"]
            counts["records"] += 1
            if code in POSITIONED:
                f, line, col, tok = rec["at"]
                if f != state["file"]:
                    out.extend(b"\x1f" + number(f))
                    state["file"] = f
                if line != state["line"]:
                    out.extend(b"\x20" + number(line))
                    state["line"] = line
            ops = rec["ops"]
            skip = code in SKIP_ALWAYS or rec["skip"]
            kind_byte = code
            if code == 17 and ops[0] == "int" and 0 <= int(ops[1], 0) <= 255:
                kind_byte = 16
            if code == 27:
                kind_byte = 20
            out.append(kind_byte | (0x80 if skip else 0))
            if code == 16:
                out.append(int(ops[0], 0) & 0xff)
            elif code == 17:
                t = self.type_number(ops[0])
                if kind_byte == 16:
                    out.append(int(ops[1], 0))
                else:
                    out.extend(number(t))
                    out.extend(number(int(ops[1], 0)) if t <= 18 else struct.pack("<d", float(ops[1])))
            elif code == 18:
                out.extend(number(self.type_number(ops[0])) + string(ops[1]))
            elif code in (20, 27):
                callee = 0 if code == 27 else self.sym_number(ops[0])
                argc, t = (ops[0], ops[1]) if code == 27 else (ops[1], ops[2])
                out.extend(struct.pack("<HH", int(argc, 0), self.type_number(t)) + number(callee))
            elif code == 3:
                f, line = proc_at
                out.extend(number(self.sym_number(ops[0])) + number(f) + number(line))
                state.update(file=f, line=line, base=0)
            elif code in (1, 2):
                out.extend(number(int(ops[0], 0)))
                counts["filebeg"] += code == 1
            elif code in (8, 9, 10, 12, 13, 14, 15):
                out.extend(number(self.sym_number(ops[0])))
            elif code in (11, 22, 23, 24):
                out.extend(number(int(ops[0], 0)))
            elif code == 21:
                out.append(int(ops[0], 0))
            elif code in (25, 26):
                out.append(int(ops[0], 0))
                out.extend(number(self.type_number(ops[1])))
            elif code in (28, 29):
                out.extend(struct.pack("<HI", int(ops[0], 0), int(ops[1], 0)))
            elif code == 30:
                out.extend(number(self.sym_number(ops[0])) + number(int(ops[1], 0)) + number(int(ops[2], 0)))
            elif code == 33:
                state["base"] = 0
            counts["blockbeg"] += code == 4
            if code in POSITIONED:
                out.extend(number(rec["at"][2]))
                if tokens:
                    out.extend(token_delta(state["base"], rec["at"][3]))
                    state["base"] = rec["at"][3]

        unit_table = []
        for sym, at, records in self.units:
            unit_table.append((self.sym_number(sym), len(out)))
            put({"kind": 3, "ops": [sym], "skip": False}, proc_at=at)
            for r in records:
                put(r)
            counts["largest"] = max(counts["largest"], len(records))
        if self.outside:
            head[6] = len(out)
            state.update(file=-1, line=-1)
            first = self.outside if self.outside[0]["kind"] == 33 else [{"kind": 33, "ops": [], "skip": False}] + self.outside
            for r in first:
                put(r)
            head[16] = len(first)
        # files table
        head[3], head[9] = len(out), len(self.files)
        for i, f in enumerate(self.files):
            syn = f.get("synonym", i)
            out.extend(number(syn))
            if syn == i:
                out.extend(string(f["name"]))
            out.extend(number(f["level"]))
            if f["level"] == 0:
                out.extend(string(f["dir"]))
            out.extend(number(f["use"]) + number(f["unnecessary"]) + number(f["includer"]))
            line, col, tok = f["at"]
            out.extend(number(line))
            if line:
                out.extend(number(col))
                if tokens:
                    out.extend(number(tok))
        # types
        head[2] = len(out)
        head[10] = 32 + len(self.numbered)
        head[11] = 32 + len(self.words)
        for w in self.words + [0] * 32:
            out.extend(struct.pack("<I", w & 0xffffffff))
        previous = 32
        for index in self.numbered:
            out.extend(number(index - previous))
            previous = index
        # symbols
        head[0], head[7] = len(out), len(self.syms)
        prev_file, prev_line, base = -1, 0, 0
        for s in self.syms:
            lint = s["lint"] & 0xffff
            out.extend(number(s["class"]) + number(s["class2"]) + number(s["size"]) + number(lint))
            out.extend(number(s["value"]) + number(self.type_number(s["type"])))
            name = s["name"]
            if name.startswith(".") and not name.startswith(".."):
                name = "."
            out.extend(string(name) + number(s["flags"]))
            if "dup" in s:
                out.extend(struct.pack("<H", 0x1000) + number(self.sym_number(s["dup"])))
                continue
            f, line, col, tok = s["at"]
            flags = 0
            pl = prev_line
            if f != prev_file:
                flags |= 0x01
                pl = 0
            def line_flags(value, small, mid):
                if pl <= value < pl + 256:
                    return small
                return mid if value < 65536 else 0
            flags |= line_flags(line, 0x02, 0x04)
            use = s.get("use")
            if use and (s["lint"] & 0x02) and (s["flags"] & 0xC000):
                flags |= line_flags(use[1], 0x08, 0x10)
                if use[0] != f:
                    flags |= 0x20
            if s.get("annot2"):
                flags |= 0x40
            if s.get("annot"):
                flags |= 0x80
                if s["lint"] & 0x200:
                    flags |= 0x100
                if s["lint"] & 0x100:
                    flags |= 0x200
            if s["lint"] & 0x800:
                flags |= 0x400
            if s["lint"] & 0x01:
                flags |= 0x800
            out.extend(struct.pack("<H", flags))
            out.extend(number(col))
            out.extend(token_delta(base, tok) if tokens else b"")
            base = tok if tokens else base
            if flags & 0x01:
                out.extend(number(f))
            def put_line(value, small, mid):
                if flags & small:
                    out.append(value - pl)
                elif flags & mid:
                    out.extend(struct.pack("<H", value))
                else:
                    out.extend(struct.pack("<I", value))
            put_line(line, 0x02, 0x04)
            if s["lint"] & 0x02:
                if use and (s["flags"] & 0xC000):
                    out.extend(number(use[2]))
                    out.extend(token_delta(base, use[3]) if tokens else b"")
                    base = use[3] if tokens else base
                    put_line(use[1], 0x08, 0x10)
                    if flags & 0x20:
                        out.extend(number(use[0]))
                if flags & 0x40:
                    out.append(s["annot2"])
                if flags & 0x80:
                    out.append(s["annot"])
            prev_file, prev_line = f, line
        # units
        head[1], head[8] = len(out), len(unit_table)
        for sym, offset in unit_table:
            out.extend(number(sym) + struct.pack("<I", offset))
        head[4], head[12] = len(out), len(self.messages)
        for m in self.messages:
            out.extend(struct.pack("<H", m["number"]) + number(len(m["positions"])))
            for own, subs in m["positions"]:
                out.extend(number(len(subs)))
                for c in subs + [own]:
                    out.extend(number(c[0]) + number(c[1]) + number(c[2]) + (number(c[3]) if tokens else b""))
            for kind, value in m["args"]:
                out.append(kind)
                if kind in (1, 2):
                    out.extend(number(value & 0xffffffff))
                elif kind == 3:
                    out.extend(string(value))
                elif kind == 4:
                    out.extend(number(self.sym_number(value)))
                elif kind == 5:
                    out.extend(number(self.type_number(value)))
                elif kind == 6:
                    out.extend(number(len(value)))
                    for name, at in value:
                        out.extend(number(0) + number(0) + number(0) + number(at[1]))
                        if at[1]:
                            out.extend(number(at[0]) + number(at[2]) + (number(at[3]) if tokens else b""))
                        out.extend(string(name) + number(0))
                elif kind == 7:
                    out.extend(struct.pack("<d", value))
            out.append(0)
        # macros
        head[5], head[13] = len(out), len(self.macros)
        for m in self.macros:
            out.extend(number(m["params"] + 1) + struct.pack("<H", m["flags"]))
            f, line, col, tok = m["at"]
            out.extend(number(line))
            if line:
                out.extend(number(f) + number(col) + (number(tok) if tokens else b""))
            out.extend(string(m["name"]) + string(m["body"]))
        if self.regions:
            head[23], head[22] = len(out), len(self.regions)
            for r in self.regions:
                out.extend(struct.pack("<H", r["number"]) + bytes([r["mode"]]))
                for c in (r["from"], r["to"]):
                    out.extend(number(c[0]) + number(c[1]) + number(c[2]) + (number(c[3]) if tokens else b""))
        head[14], head[15], head[17], head[18] = counts["largest"], counts["records"], counts["filebeg"], counts["blockbeg"]
        head[20], head[21] = self.flags, self.tokens
        out[28:124] = struct.pack("<24I", *head)
        out[24:28] = struct.pack("<I", len(out))
        return bytes(out)


def _finish_tags(e):
    for index, tag, members in e.pending_tags:
        e.words[index - 32 + 6] = e.sym_number(tag) if tag != "." else 0
        if members is not None:
            first = 32 + len(e.words)
            e.words.extend(e.sym_number(m) for m in members)
            e.words[index - 32 + 7] = first
            e.words[index - 32 + 8] = 32 + len(e.words)


MESSAGE_ARGS = {"int": 1, "chr": 2, "str": 3, "sym": 4, "type": 5, "stack": 6, "dbl": 7}


def _message(plain):
    m = {"number": _int(plain[1]), "positions": [], "args": []}
    for word in plain[2:]:
        if word.startswith("@"):
            own, *subs = word[1:].split("<")
            m["positions"].append((_coord(own), [_coord(c) for c in subs]))
            continue
        name, value = word.split(":", 1)
        kind = MESSAGE_ARGS[name]
        if kind in (1, 2):
            value = _int(value)
        elif kind == 7:
            value = float(value)
        elif kind == 6:
            frames = []
            for frame in value.split(","):
                fname, _, at = frame.partition("@")
                frames.append((fname, _coord(at) if at else [0, 0, 0, 0]))
            value = frames
        m["args"].append((kind, value))
    return m


def enhanced(text):
    """Bytes of the enhanced file written in TEXT."""
    e = Enhanced()
    e.pending_tags = []
    block = None
    type_lines, sym_lines = [], []
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        head = line.split(None, 1)[0]
        if head == "type":
            type_lines.append(line)
            continue
        plain, keys = _split(line)
        if block is not None:
            if plain == ["end"]:
                block = None
            else:
                block.append((plain, keys))
            continue
        if head == "enhanced":
            e.version = _int(keys.get("version", "102"))
            e.tokens = _int(keys.get("tokens", "1"))
            e.flags = _int(keys.get("flags", "0"))
        elif head == "file":
            e.files.append({"name": plain[1], "level": _int(keys.get("level", "0")),
                            "dir": keys.get("dir", "/src"), "use": _int(keys.get("use", "0")),
                            "unnecessary": _int(keys.get("unnecessary", "0")),
                            "includer": _int(keys.get("includer", "0")),
                            "at": _coord(keys.get("at", "0:0:0"), 3)})
            if "synonym" in keys:
                e.files[-1]["synonym"] = _int(keys["synonym"])
        elif head == "sym":
            s = {"name": plain[1], "class": _int(keys.get("class", "20")),
                 "class2": _int(keys.get("class2", "0")), "size": _int(keys.get("size", "0")),
                 "lint": _int(keys.get("lint", "0")), "value": _int(keys.get("value", "0")),
                 "type": keys.get("type", "int"), "flags": _int(keys.get("flags", "0")),
                 "at": _coord(keys.get("at", "0:0:0:0"))}
            for k in ("id", "dup"):
                if k in keys:
                    s[k] = keys[k]
            if "use" in keys:
                s["use"] = _coord(keys["use"])
                s["lint"] |= 0x02
            for k in ("annot", "annot2"):
                if k in keys:
                    s[k] = _int(keys[k])
                    s["lint"] |= 0x02
            e.syms.append(s)
        elif head == "unit":
            block = []
            at = _coord(keys.get("at", "0:0"), 2)
            e.units.append((plain[1], at, block))
        elif head == "outside":
            block = []
            e.outside_raw = block
        elif head == "macro":
            e.macros.append({"name": plain[1], "params": _int(keys.get("params", "-1")),
                             "flags": _int(keys.get("flags", "0")),
                             "at": _coord(keys.get("at", "0:0:0:0")), "body": keys.get("body", "")})
        elif head == "msg":
            e.messages.append(_message(plain))
        elif head == "region":
            e.regions.append({"number": _int(plain[1]), "mode": _int(keys.get("mode", "1")),
                              "from": _coord(keys["from"]), "to": _coord(keys["to"])})
        else:
            raise ValueError("bad line: " + raw)
    for line in type_lines:
        m = re.match(r"type\s+(\S+)\s*=\s*(.*)$", line)
        spec = m.group(2)
        e.keys = dict(re.findall(r"([a-z]+)=(\S+)", spec))
        spec = re.sub(r"\s*[a-z]+=\S+", "", spec)
        e.add_type(m.group(1), spec)
    _finish_tags(e)
    e.units = [(sym, at, [e.record(p, k) for p, k in recs]) for sym, at, recs in e.units]
    if hasattr(e, "outside_raw"):
        e.outside = [e.record(p, k) for p, k in e.outside_raw]
    return e.encode()


# ---- old format ----

OLD_CODES = {"char": 1, "int": 7, "long": 10, "unsigned_long": 11, "long_long": 13, "enum": 16,
             "float": 17, "double": 18, "long_double": 19, "void": 20, "struct": 21, "union": 22,
             "unsigned_char": 2, "signed_char": 3, "short": 4, "unsigned_short": 5,
             "signed_short": 6, "unsigned_int": 8, "signed_int": 9}


def old_type(spec):
    """The 16-byte type record of SPEC."""
    parts = spec.split("/")
    head = parts[0].split(":")
    code = OLD_CODES.get(head[0]) or int(head[0], 0)
    mods = 0
    for level, m in enumerate(head[1] if len(head) > 1 else ""):
        mods |= {"p": 1, "f": 2, "a": 3}[m] << (2 * level)
    cbits = vbits = tag = 0
    for p in parts[1:]:
        k, v = p.split("=")
        if k == "c":
            cbits = int(v, 0)
        elif k == "v":
            vbits = int(v, 0)
        elif k == "tag":
            tag = int(v, 0)
        elif k == "q":
            code |= 0x8000 if v == "c" else 0x4000
    return struct.pack("<HHIHHI", code, 0, mods, cbits, vbits, tag)


def _cstring(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def old(text):
    """Bytes of the old-format file written in TEXT."""
    modules = []
    for raw in text.splitlines():
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        words = shlex.split(line, posix=True)
        keys = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        plain = [w for w in words[1:] if "=" not in w]
        if words[0] == "old":
            continue
        if words[0] == "module":
            modules.append({"number": int(plain[0], 0), "version": int(keys.get("version", "4"), 0),
                            "sections": [bytearray(), bytearray(), bytearray()], "strings": bytearray()})
            current = 0
        elif words[0] == "section":
            current = int(plain[0]) - 1
        elif words[0] == "file":
            modules[-1]["sections"][current] += struct.pack("<HhI", 0x200, 0, 0) + bytes(16) + \
                plain[0].encode("latin-1") + b"\0"
        elif words[0] == "rec":
            args = [a for a in keys.get("args", "").split(",") if a]
            members = [m for m in keys.get("members", "").split(",") if m]
            argc = int(keys.get("argc", str(len(args))), 0)
            rec = struct.pack("<HhI", int(keys["flags"], 0), argc, int(keys.get("line", "0"), 0))
            rec += old_type(keys.get("type", "int")) + _cstring(plain[0]) + b"\0"
            for i, a in enumerate(args):
                rec += old_type(a)
                if members:
                    rec += members[i].encode("latin-1") + b"\0"
            modules[-1]["sections"][current] += rec
        elif words[0] == "strings":
            for s in plain:
                modules[-1]["strings"] += _cstring(s) + b"\0"
        else:
            raise ValueError("bad line: " + raw)
    out = bytearray()
    end = struct.pack("<HhI", 0x1000, 0, 0) + bytes(16)
    for m in modules:
        s1, s2, s3 = (bytes(s) + end for s in m["sections"])
        out += struct.pack("<IIIIHH", 20 + len(s1), len(s2), len(s3), len(m["strings"]),
                           m["version"], m["number"])
        out += s1 + s2 + s3 + m["strings"]
    return bytes(out)


# ---- decoding enhanced files ----

HEAD_FIELDS = ["symbols", "units", "types", "files", "messages", "macros", "outside", "nsymbols",
               "nunits", "nfiles", "type_limit", "nwords", "nmessages", "nmacros",
               "largest_unit", "nrecords", "noutside", "nfilebeg", "nblockbeg", "spare", "flags",
               "tokens", "nregions", "regions"]


def _records(r, count=None, until_depth0=False, tokens=True):
    out, state = [], {"file": None, "line": None, "base": 0}
    depth = 0
    while count is None or len(out) < count:
        b = r.byte()
        while b in (31, 32):
            if b == 31:
                state["file"] = r.number()
            else:
                state["line"] = r.number()
            b = r.byte()
        code, skip = b & 0x7f, bool(b & 0x80)
        rec = {"kind": code, "name": KIND_NAMES.get(code, "?%d" % code), "skip": skip,
               "offset": r.at - 1}
        if code == 16:
            rec.update(type=7, value=r.byte())
        elif code == 17:
            t = r.number()
            rec.update(type=t, value=r.number() if t <= 18 else struct.unpack("<d", r.take(8))[0])
        elif code == 18:
            rec.update(type=r.number(), value=r.string())
        elif code == 20:
            rec.update(argc=r.u16(), type=r.u16(), callee=r.number())
        elif code == 3:
            rec.update(sym=r.number(), file=r.number(), line=r.number())
            state.update(file=rec["file"], line=rec["line"], base=0)
            depth = 1
        elif code in (1, 2):
            rec["index"] = r.number()
        elif code in (8, 9, 10, 12, 13, 14, 15):
            rec["sym"] = r.number()
        elif code in (11, 22, 23, 24):
            rec["label"] = r.number()
        elif code == 21:
            rec["value"] = r.byte()
        elif code in (25, 26):
            rec.update(op=r.byte(), type=r.number())
        elif code in (28, 29):
            rec.update(value=r.u16(), second=r.u32())
        elif code == 30:
            rec.update(sym=r.number(), code=r.number(), value=r.number())
        elif code == 33:
            state["base"] = 0
        elif code not in (4, 5, 6):
            raise ValueError("unknown record kind %d" % code)
        if code == 4:
            depth += 1
        if code == 5:
            depth -= 1
        if code in POSITIONED or code == 16:
            rec["column"] = r.number()
            if tokens:
                state["base"] = r.token(state["base"])
                rec["token"] = state["base"]
            rec["file"], rec["line"] = state["file"], state["line"]
        out.append(rec)
        if until_depth0 and code == 5 and depth == 0:
            break
    return out


def decode(data):
    """The parts of an enhanced file as a dictionary (a ValueError when it is malformed)."""
    r = Reader(data)
    magic = r.take(16)
    version, head_size, stamp, total = struct.unpack("<HHII", r.take(12))
    head = dict(zip(HEAD_FIELDS, struct.unpack("<24I", r.take(96))))
    tokens = version >= 102
    result = {"magic": magic, "version": version, "head_size": head_size, "stamp": stamp,
              "total": total, "head": head}
    r.at = head["files"]
    files = []
    for i in range(head["nfiles"]):
        f = {"synonym": r.number()}
        f["name"] = r.string() if f["synonym"] == i else files[f["synonym"]]["name"]
        f["level"] = r.number()
        if f["level"] == 0:
            f["dir"] = r.string()
        f["use"], f["unnecessary"], f["includer"] = r.number(), r.number(), r.number()
        line = r.number()
        f["at"] = (line, r.number(), r.number() if tokens else 0) if line else (0, 0, 0)
        files.append(f)
    result["files"] = files
    r.at = head["types"]
    words = [r.u32() for _ in range(head["nwords"])]
    numbered, index = [], 32
    for _ in range(head["type_limit"] - 32):
        index += r.number()
        numbered.append(index)
    result["words"], result["numbered"] = words, numbered
    r.at = head["symbols"]
    syms, prev_file, prev_line, base = [], -1, 0, 0
    for _ in range(head["nsymbols"]):
        s = {"class": r.number(), "class2": r.number(), "size": r.number(), "lint": r.number(),
             "value": r.number(), "type": r.number(), "name": r.string(), "flags": r.number()}
        f = s["layout"] = r.u16()
        if f & 0x1000:
            s["dup"] = r.number()
            syms.append(s)
            continue
        col = r.number()
        tok = 0
        if tokens:
            base = tok = r.token(base)
        file = prev_file
        pl = prev_line
        if f & 0x01:
            file, pl = r.number(), 0
        line = pl + r.byte() if f & 0x02 else r.u16() if f & 0x04 else r.u32()
        s["at"] = (file, line, col, tok)
        if s["lint"] & 0x02:
            if s["flags"] & 0xC000:
                ucol = r.number()
                utok = 0
                if tokens:
                    base = utok = r.token(base)
                uline = pl + r.byte() if f & 0x08 else r.u16() if f & 0x10 else r.u32()
                ufile = r.number() if f & 0x20 else file
                s["use"] = (ufile, uline, ucol, utok)
            if f & 0x40:
                s["annot2"] = r.byte()
            if f & 0x80:
                s["annot"] = r.byte()
        prev_file, prev_line = file, line
        syms.append(s)
    result["symbols"] = syms
    r.at = head["units"]
    result["units"] = [(r.number(), r.u32()) for _ in range(head["nunits"])]
    result["unit_records"] = []
    for sym, offset in result["units"]:
        result["unit_records"].append(_records(Reader(data, offset), until_depth0=True, tokens=tokens))
    result["messages"] = _messages(r, head, tokens)
    result["outside"] = []
    if head["noutside"]:
        result["outside"] = _records(Reader(data, head["outside"]), count=head["noutside"], tokens=tokens)
    return result


def _messages(r, head, tokens):
    def coord():
        return (r.number(), r.number(), r.number(), r.number() if tokens else 0)

    r.at = head["messages"]
    out = []
    for _ in range(head["nmessages"]):
        m = {"number": r.u16(), "positions": [], "args": []}
        for _ in range(r.number()):
            subs = [coord() for _ in range(r.number())]
            m["positions"].append((coord(), subs))
        while True:
            kind = r.byte()
            if kind == 0:
                break
            if kind in (1, 2, 4, 5):
                value = r.number()
            elif kind == 3:
                value = r.string()
            elif kind == 7:
                value = struct.unpack("<d", r.take(8))[0]
            elif kind == 6:
                value = []
                for _ in range(r.number()):
                    numbers = (r.number(), r.number() - 1, r.number())
                    line = r.number()
                    at = (r.number(), line, r.number(), r.number() if tokens else 0) if line else None
                    name = r.string()
                    entries = [([r.number() for _ in range(4)], r.string()) for _ in range(r.number())]
                    value.append({"numbers": numbers, "at": at, "name": name, "entries": entries})
            else:
                raise ValueError("message argument kind %d" % kind)
            m["args"].append((kind, value))
        out.append(m)
    return out


def describe(data):
    """The text form of the files and symbols of an enhanced file."""
    d = decode(data)
    lines = ["enhanced version=%d tokens=%d flags=%d" % (d["version"], d["head"]["tokens"], d["head"]["flags"])]
    for f in d["files"]:
        lines.append("file %s level=%d use=%d unnecessary=%d includer=%d at=%d:%d:%d" % (
            (f["name"], f["level"], f["use"], f["unnecessary"], f["includer"]) + tuple(f["at"])))
    for s in d["symbols"]:
        text = "sym %s class=%d type=%d flags=%#x lint=%#x value=%d" % (
            s["name"], s["class"], s["type"], s["flags"], s["lint"], s["value"])
        if "dup" in s:
            text += " dup=%d" % s["dup"]
        else:
            text += " at=%d:%d:%d:%d" % s["at"]
        if "use" in s:
            text += " use=%d:%d:%d:%d" % s["use"]
        lines.append(text)
    return "\n".join(lines) + "\n"


# ---- statement language ----

OPERATORS = {"=": 58, "+": 6, "-": 8, "*": 11, "/": 60, "&&": 23, "||": 24, "==": 80, "!=": 81,
             "<": 83, ">": 85}
UNARY = {"*": 13, "&": 16, "-": 10, "!": 76}
PRECEDENCE = [["="], ["||"], ["&&"], ["==", "!="], ["<", ">"], ["+", "-"], ["*", "/"]]
TOKEN = re.compile(r"\s*(&&|\|\||==|!=|[A-Za-z_.][A-Za-z_0-9.]*|\d+|[-+*/&!=<>(),:{}])")


def statements(text, types):
    """Reference records of a unit body written one statement a line:

        LINE: EXPR | LINE: return [EXPR] | LINE: NAME: (a label) | LINE: goto NAME
        | LINE: ifnot (EXPR) goto NAME (a conditional branch, taken when EXPR is 0)
        | LINE: switch (EXPR) goto NAME (to the switch's dispatch)
        | LINE: dispatch [VALUE=NAME ...] [default=NAME] (the cases of the dispatch)
        | LINE: { | LINE: }

    EXPR: assignments, calls f(a, b) and (EXPR)(a, b), unary * & - !, binary || && == != < > + - * /, names
    and integers. TYPES maps a name to its type (a function to its result type), "*NAME"
    or "&NAME" to the type of that expression and an integer to the type of its constant (int
    when not given). Records are in postfix
    order at the line given; the unit's closing endblock is added."""
    labels = {}
    out = []

    def label(name):
        return labels.setdefault(name, len(labels) + 1)

    for raw in text.strip().splitlines():
        line, _, body = raw.strip().partition(":")
        line = int(line)
        at = f"at=0:{line}:1:0"
        toks = TOKEN.findall(body)
        pos = [0]

        def peek():
            return toks[pos[0]] if pos[0] < len(toks) else None

        def take(expect=None):
            t = peek()
            if expect is not None and t != expect:
                raise ValueError(f"line {line}: {expect!r} expected, not {t!r}")
            pos[0] += 1
            return t

        def arguments():
            take("(")
            args = []
            while peek() != ")":
                args.append(expr())
                if peek() == ",":
                    take(",")
            take(")")
            return [r for a in args for r in a[0]], len(args)

        def primary():
            t = take()
            if t == "(":
                e = expr()
                take(")")
                if peek() == "(":  # a call through the expression
                    recs, n = arguments()
                    ty = types.get(e[1] + "()", "int")
                    return recs + e[0] + [f"callop {n} {ty} {at}"], e[1] + "()", ty
                return e
            if t in UNARY:
                operand = primary()
                key = t + operand[1]
                ty = types.get(key, "int")
                return operand[0] + [f"uoper {UNARY[t]} {ty} {at}"], key, ty
            if t.isdigit():
                ty = types.get(t, "int")
                kind = "const" if ty in BASIC else "string"  # a derived type's constant is text
                return [f"{kind} {ty} {t} {at}"], t, ty
            if peek() == "(":
                recs, n = arguments()
                ty = types.get(t, "int")
                return recs + [f"call {t} {n} {ty} {at}"], t + "()", ty
            return [f"use {t} {at}"], t, types.get(t, "int")

        def binary(level):
            if level == len(PRECEDENCE):
                return primary()
            left = binary(level + 1)
            while peek() in PRECEDENCE[level]:
                op = take()
                right = binary(level if op == "=" else level + 1)
                ty = left[2] if op in ("=", "+", "-") else "int"
                left = (left[0] + right[0] + [f"oper {OPERATORS[op]} {ty} {at}"], left[1], ty)
                if op == "=":
                    break
            return left

        def expr():
            return binary(0)

        head = peek()
        if head == "{":
            out.append(f"block {at}")
        elif head == "}":
            out.append(f"endblock {at}")
        elif head == "goto":
            take()
            out.append(f"goto {label(take())}")
        elif head == "ifnot":
            take()
            take("(")
            e = expr()
            take(")")
            take("goto")
            out += e[0] + [f"cbranch {label(take())}"]
        elif head == "switch":
            take()
            take("(")
            e = expr()
            take(")")
            take("goto")
            out += e[0] + [f"switch {label(take())}"]
        elif head == "dispatch":
            take()
            cases, default = [], 0
            while peek() is not None:
                value = take()
                take("=")
                target = label(take())
                if value == "default":
                    default = target
                else:
                    cases.append(f"numsw {target} {value}")
            out += cases + [f"endsw {default} {len(cases)}"]
        elif head == "return":
            take()
            if peek() is None:
                out.append(f"return 0 {at}")
            else:
                out += expr()[0] + [f"return 1 {at}"]
        elif len(toks) == 2 and toks[1] == ":":
            out.append(f"dcllab {label(toks[0])}")
        else:
            out += expr()[0] + ["stmt"]
        if head in ("{", "}") or (len(toks) == 2 and toks[1] == ":"):
            pos[0] = len(toks)
        if pos[0] < len(toks):
            raise ValueError(f"line {line}: left over {toks[pos[0]:]}")
    last = int(text.strip().splitlines()[-1].partition(":")[0]) + 1
    return out + [f"endblock at=0:{last}:1:0"]
