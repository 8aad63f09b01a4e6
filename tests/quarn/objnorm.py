"""The code of a relocatable i386 object in a form two assemblers of the same text agree on:
instructions as objdump -d prints them, addresses and branch targets as instruction indices,
relocated fields as the section and offset (or the undefined symbol) they reach, alignment padding
and fwait dropped, leave spelled as its two instructions, jump tables as their resolved entries."""
import re
import struct
import subprocess

SHF_EXECINSTR = 4
SHN_UNDEF, SHN_COMMON = 0, 0xFFF2
R_386 = {1: "32", 2: "PC32", 3: "GOT32", 4: "PLT32", 9: "GOTOFF", 10: "GOTPC", 43: "GOT32"}  # GOT32X as GOT32
PC_RELATIVE = {"PC32", "PLT32"}

# GNU as's multi-byte fill and the 0x90 bytes of the direct object.
PADDING = re.compile(r"(nop\w*|xchg\s+%ax,%ax|data16\b.*|cs nop\w*.*|lea\s+(0x0)?\((%esi|%edi)(,%eiz,1)?\),(%esi|%edi)"
                     r"|mov\s+%esi,%esi|mov\s+%edi,%edi)$")


class Elf:
    def __init__(self, path):
        self.path = str(path)
        data = open(path, "rb").read()
        shoff, = struct.unpack_from("<I", data, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x2E)
        raw = [struct.unpack_from("<10I", data, shoff + k * shentsize) for k in range(shnum)]
        names = data[raw[shstrndx][4]:raw[shstrndx][4] + raw[shstrndx][5]]
        self.sections = []
        for h in raw:
            name = names[h[0]:names.index(b"\0", h[0])].decode()
            body = data[h[4]:h[4] + h[5]] if h[1] != 8 else b""
            self.sections.append({"name": name, "type": h[1], "flags": h[2], "size": h[5], "link": h[6],
                                  "info": h[7], "entsize": h[9], "data": body})
        self.symbols = []
        for s in self.sections:
            if s["type"] == 2:
                strings = self.sections[s["link"]]["data"]
                for k in range(0, len(s["data"]), 16):
                    name, value, size, info, other, shndx = struct.unpack_from("<IIIBBH", s["data"], k)
                    self.symbols.append((strings[name:strings.index(b"\0", name)].decode(), value, shndx, info & 15))
        self.relocs = {}  # section index -> {offset: (type, symbol index)}
        for s in self.sections:
            if s["type"] == 9:
                table = self.relocs.setdefault(s["info"], {})
                for k in range(0, len(s["data"]), 8):
                    offset, info = struct.unpack_from("<II", s["data"], k)
                    table[offset] = (R_386.get(info & 0xFF, str(info & 0xFF)), info >> 8)

    def field(self, section, offset):
        return struct.unpack_from("<i", self.sections[section]["data"], offset)[0]

    def target(self, section, offset):
        """(kind, section index or None, place or symbol name) that the field at OFFSET reaches."""
        kind, symbol = self.relocs[section][offset]
        name, value, shndx, _ = self.symbols[symbol]
        v = self.field(section, offset)
        if kind == "GOTPC":  # the GOT's distance from the base label, which lies V bytes before the field
            return kind, section, offset - v
        if kind not in ("32", "PC32", "PLT32") or shndx in (SHN_UNDEF, SHN_COMMON) or shndx >= 0xFF00:
            return kind, None, f"{name}{v:+d}"
        return kind, shndx, value + v + (4 if kind in PC_RELATIVE else 0)


def disassemble(elf, section, start, stop):
    """[(address, length, text)] of objdump -d between START and STOP."""
    out = subprocess.run(["objdump", "-d", "-z", "-w", "-j", elf.sections[section]["name"],
                          f"--start-address={start}", f"--stop-address={stop}", elf.path],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=True).stdout
    insts = []
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)$", line)
        if m:
            insts.append((int(m[1], 16), len(m[2].split()), re.sub(r"\s+<[^>]*>", "", m[3]).strip()))
    return insts


def tables(elf, section):
    """{start: [entry offsets]} of the jump tables in SECTION: runs of absolute words that a
    relocated field of the same section points at."""
    relocs = elf.relocs.get(section, {})
    starts = set()
    for offset, (kind, _) in relocs.items():
        if kind == "32":
            _, sect, place = elf.target(section, offset)
            if sect == section and place in relocs:
                starts.add(place)
    found = {}
    for s in starts:
        entries = [s]
        while entries[-1] + 4 in relocs and relocs[entries[-1] + 4][0] == "32":
            entries.append(entries[-1] + 4)
        found[s] = entries
    return found


def code_section(elf, index):
    """The normalised lines of code section INDEX."""
    size = elf.sections[index]["size"]
    table = tables(elf, index)
    pieces, at = [], 0
    for start in sorted(table):
        pieces.append(("code", at, start))
        pieces.append(("table", start, start + 4 * len(table[start])))
        at = start + 4 * len(table[start])
    pieces.append(("code", at, size))
    items = []  # (address, length, text or None for a table entry)
    for kind, start, stop in pieces:
        if kind == "table":
            items += [(a, 4, None) for a in range(start, stop, 4)]
        elif stop > start:
            items += [i for i in disassemble(elf, index, start, stop)
                      if not PADDING.match(i[2]) and i[2] not in ("fwait", "wait")]
    first_line, count = [], 0  # an item's index among the lines (leave makes two)
    for _, _, text in items:
        first_line.append(count)
        count += 2 if text == "leave" else 1

    def place(sect, offset):
        if sect is None:
            return offset
        name = elf.sections[sect]["name"]
        if sect == index:
            later = [first_line[k] for k, (a, _, _) in enumerate(items) if a >= offset]
            return f"{name}#{later[0] if later else count}"
        return f"{name}+{offset:#x}"

    relocs = elf.relocs.get(index, {})
    lines = []
    for address, length, text in items:
        if text is None:
            lines.append(".long " + place(*elf.target(index, address)[1:]))
            continue
        mnemonic, _, operands = text.partition(" ")
        operands = operands.strip()
        inside = [o for o in relocs if address <= o < address + length]
        for o in inside:
            kind, sect, where = elf.target(index, o)
            # a branch resolved by the relocation reads as one resolved in place
            reached = place(sect, where) if kind == "PC32" else f"{kind}({place(sect, where)})"
            if kind in PC_RELATIVE:
                operands = reached
                continue
            v = elf.field(index, o)
            forms = [f"${v & 0xFFFFFFFF:#x}", f"{v:#x}" if v >= 0 else f"-{-v:#x}"]
            for form in forms:
                if form in operands:
                    operands = operands.replace(form, ("$" if form.startswith("$") else "") + reached, 1)
                    break
            else:
                operands += " " + reached
        if not inside and (mnemonic.startswith("j") or mnemonic == "call") and re.fullmatch(r"[0-9a-f]+", operands):
            operands = place(index, int(operands, 16))
        if mnemonic == "leave":
            lines += ["mov %ebp,%esp", "pop %ebp"]
        else:
            lines.append(f"{mnemonic} {operands}".strip())
    return lines


def normalised(path):
    """{code section name: [normalised lines]} of the object at PATH."""
    elf = Elf(path)
    return {s["name"]: code_section(elf, k) for k, s in enumerate(elf.sections)
            if s["flags"] & SHF_EXECINSTR and s["size"]}
