"""Statements for every user-visible mnemonic of asmx's instruction table and every operand form
of its class, each with the text GNU as reads for the same instruction.

The forms in which asmx deliberately encodes otherwise than GNU (two registers, accumulator and
short logic immediates, the short push and imul ranges) are left to golden bytes in the tests."""
import pathlib

TABLE = pathlib.Path(__file__).resolve().parents[2] / "cc" / "asmx" / "instab.tab"

R32 = ["%eax", "%ecx", "%edx", "%ebx", "%esp", "%ebp", "%esi", "%edi"]
R16 = ["%ax", "%cx", "%dx", "%bx", "%sp", "%bp", "%si", "%di"]
R8 = ["%al", "%cl", "%dl", "%bl", "%ah", "%ch", "%dh", "%bh"]
SEG = ["%es", "%cs", "%ss", "%ds", "%fs", "%gs"]
MMX = [f"%mm{i}" for i in range(8)]
ST = [f"%st({i})" for i in range(8)]
MEM = ["(%eax)", "(%esp)", "(%ebp)", "-129(%ebx)", "-128(%ecx)", "-127(%edx)", "127(%esi)", "128(%edi)",
       "(%eax,%ebx)", "(%esp,%ecx,2)", "4(%ebp,%edx,4)", "-4(%ebx,%ebp,8)", "(,%edi,8)", "8(,%esi,1)", "(,%eax)",
       "0x1234", "sym", "sym+4(%eax)", "sym(,%ecx,4)", "%es:(%eax)", "%fs:8(%ebx)", "%gs:0x10"]
MEM_PLAIN = [m for m in MEM if ":" not in m]
EDGES = [-129, -128, -127, -126, 127, 128]
IMM = [f"${v}" for v in EDGES + [0, 1, 0x12345678]] + ["$sym"]

SIZE_REGS = {"b": R8, "w": R16, "l": R32}
NO_GNU = {"addr16", "data16", "esc", "fsetpm"}
# Names GNU spells otherwise.
STRING_NAMES = {"slod": "lods", "smov": "movs", "scmp": "cmps", "sca": "scas", "ssca": "scas", "ssto": "stos"}
FLOAT_NAMES = {n: n + "s" for n in ("fiadd", "ficom", "ficomp", "fidiv", "fidivr", "fild", "fimul", "fist",
                                     "fistp", "fisub", "fisubr")}


def rows():
    """(name, kind, class, bits, opcode) of every row, in table order."""
    out = []
    for text in TABLE.read_text().splitlines():
        f = text.split()
        if f and not text.startswith("//"):
            out.append((f[0], int(f[1], 0), int(f[2], 0), int(f[3], 0), int(f[4], 0)))
    return out


def gnu_name(name, cls):
    if cls in (2, 3, 4):
        stem, suffix = name[:-1], name[-1]
        if suffix not in "bwl":
            stem, suffix = name, "l"
        return STRING_NAMES.get(stem, stem) + suffix
    if cls == 212 and name.startswith("fcmov."):
        return "fcmov" + name[6:]
    if cls in (213, 214):
        return "cmov" + name[6:]
    return FLOAT_NAMES.get(name, name)


def size_of(name, cls):
    if cls in (2, 44, 45, 46, 47, 48, 60, 61, 62, 63, 185, 204, 208):
        return "b"
    if cls in (3, 10, 24, 26, 28, 30, 38, 40, 42, 49, 50, 52, 54, 56, 59, 194, 196, 198, 200, 202, 205, 209, 213):
        return "w"
    return "l"


def forms(name, cls):
    """(asmx operands, GNU operands) pairs of NAME's class."""
    sz = size_of(name, cls)
    regs = SIZE_REGS[sz]
    imms = [i for i in IMM if sz == "l" or i != "$sym"]  # no 8- or 16-bit relocations
    acc = regs[0]
    others = regs[1:]

    def same(*texts):
        return [(t, t) for t in texts]

    if cls in (1, 2, 3, 4, 13):
        return same("")
    if cls == 5:
        return same(*MEM, *(R16 if name in ("lldt", "ltr", "verr", "verw") else []))
    if cls == 6:
        return same(*(f"{m},%ebx" for m in MEM), *(f"{r},%edx" for r in R32))
    if cls == 7:
        return same(*MEM, "%ax" if name == "lmsw" else "%eax")
    if cls in (8, 211):
        return same(*MEM)
    if cls == 215:
        return same(*MEM_PLAIN)
    if cls == 9:
        return same(*(f"%bx,{m}" for m in MEM))
    if cls in (10, 11):
        return [(f"{m},{regs[3]}", f"{regs[3]},{m}") for m in MEM]  # GNU writes the register first
    if cls == 12:
        return same("$8,$0", "$0x1234,$3")
    if cls == 14:
        return same(*MEM)
    if cls == 15:
        return same(*(f"%st,{s}" for s in ST), *(f"{s},%st" for s in ST))
    if cls == 16:
        return same(*ST)
    if cls == 17:
        return same(*(f"%st,{s}" for s in ST))
    if cls == 18:
        return same("%ax", *MEM)
    if cls == 19:
        return same("", *ST)
    if cls == 21:
        return same("$3", "$0x80", "$0")
    if cls == 22:
        a = {"b": "%al", "w": "%ax", "l": "%eax"}[name[-1] if name[-1] in "bwl" else "l"]
        if name.startswith("in"):
            return [("(%dx)", f"(%dx),{a}"), ("$0x60", f"$0x60,{a}")]
        return [("(%dx)", f"{a},(%dx)"), ("$0x60", f"{a},$0x60")]
    if cls == 23:
        return same("", "$8", "$0x1234")
    if cls in (24, 25):
        out = same(*regs, *MEM)
        if name.startswith("push"):
            out += same(*(i for i in imms if i not in ("$-128", "$-127")))
        if cls == 25:
            out += same(*(s for s in SEG if not (name.startswith("pop") and s == "%cs")))
        return out
    if cls in (26, 27, 44):
        mov = {"b": "movb", "w": "movw", "l": "movl"}[sz]
        return [(m, f"$0,{m}") for m in MEM]  # GNU has no clr: a move of 0 stands for it
    if cls in (28, 29, 45, 38, 39, 46, 48, 185):
        return same(*regs, *MEM)
    if cls in (30, 31):
        out = same(*regs, *MEM)
        if name.startswith("imul"):
            out += same(*(f"{i},{m},{regs[3]}" for i in imms if i != "$-128" for m in MEM[:6] + [regs[1]]))
            out += same(*(f"{i},{regs[2]}" for i in imms if i != "$-128"))
            out += same(*(f"{m},{regs[5]}" for m in MEM), *(f"{r},{regs[6]}" for r in regs))
        return out
    if cls in (32, 33):
        return same(".", ".-2", *(["sym"] if cls == 33 else []))
    if cls in (34, 35):
        # A long jmp ends in a NOP (golden bytes), so jmp reaches only defined targets here.
        return same(".", *(["sym", "sym+8"] if cls == 35 else ["%cs:."]), *(f"*{r}" for r in R32),
                    *(f"*{m}" for m in MEM))
    if cls in (36, 37):
        return same("$0x10,$0x1234", "$7,$sym", *(f"*{m}" for m in MEM))
    if cls in (40, 41, 47):
        return same(*regs, *MEM, *(f"%cl,{x}" for x in regs + MEM), *(f"$1,{x}" for x in regs[:2] + MEM[:3]),
                    *(f"$3,{x}" for x in regs + MEM))
    if cls in (42, 43, 52, 53, 62, 50, 51, 61, 49, 60, 184, 56, 57, 63):
        logic = cls in (42, 43) or (cls == 62 and name[:-1] in ("and", "or", "xor"))
        test, mov, xchg = cls in (50, 51, 61), cls in (49, 60, 184), cls in (56, 57, 63)
        out = same(*(f"{r},{m}" for r in regs[:3] for m in MEM), *(f"{m},{r}" for r in regs[1:4] for m in MEM))
        if xchg:
            return out
        for i in imms:
            v = i[1:]
            short = v.lstrip("-").isdigit() and -128 <= int(v) <= 127
            if logic and short and sz != "b":
                continue  # asmx keeps the full-size immediate
            out += same(*(f"{i},{m}" for m in MEM[:8] + MEM[15:]))
            out += same(*(f"{i},{r}" for r in others))
            if mov or test or sz == "b" or not short:
                out += same(f"{i},{acc}")
        if mov:
            out += same(f"{acc},0x1234", f"0x1234,{acc}", f"{acc},sym", f"sym,{acc}")
        if cls == 49:
            out += same(*(f"{s},{m}" for s in SEG for m in MEM[:4]), *(f"{m},%ds" for m in MEM[:4]),
                        *(f"{r},%es" for r in R16))
        if cls == 184:
            out += same("%cr0,%eax", "%cr2,%ebx", "%cr3,%ecx", "%cr4,%edx", "%eax,%cr0", "%esi,%cr3",
                        "%db0,%eax", "%db7,%edi", "%ebx,%db1", "%edx,%db6", "%dr3,%esi", "%eax,%dr7")
        return out
    if cls in (54, 55, 58, 59):
        return same(*(f"{m},{r}" for m in MEM for r in regs[:2]))
    if cls in (194, 195):
        return same(*(f"{r},{x}" for r in regs[:2] for x in MEM + regs), *(f"$3,{x}" for x in MEM + regs),
                    *(f"$15,{x}" for x in regs[:2]))
    if cls in (196, 197):
        return same(*(f"{x},{regs[3]}" for x in MEM + regs))
    if cls in (198, 199):
        return same(*(f"%cl,{regs[1]},{x}" for x in MEM + regs), *(f"$3,{regs[2]},{x}" for x in MEM + regs))
    if cls in (200, 201, 202, 203):
        src = R8 if name[4] == "b" else R16
        dst = R16 if cls in (200, 202) else R32
        return same(*(f"{x},{dst[2]}" for x in MEM + src), *(f"{src[1]},{d}" for d in dst))
    if cls in (204, 205, 206, 208, 209, 210):
        return same(*(f"{r},{x}" for r in regs[:2] for x in MEM + regs))
    if cls == 207:
        return same(*R32)
    if cls == 212:
        return same(*(f"{s},%st" for s in ST))
    if cls in (213, 214):
        return same(*(f"{x},{regs[2]}" for x in MEM + regs))
    if cls == 217:
        return same(*(f"{m},{x}" for m in MMX[:2] for x in MEM + R32), *(f"{x},{m}" for m in MMX[:2] for x in MEM + R32))
    if cls in (218, 219, 220):
        out = same(*(f"{x},%mm3" for x in MEM + MMX), *(f"%mm5,{x}" for x in MMX))
        if cls == 218:
            out += same(*(f"%mm2,{x}" for x in MEM))
        if cls == 220:
            out += same(*(f"$3,{m}" for m in MMX))
        return out
    return []


VISIBLE = set(range(1, 20)) | set(range(21, 64)) | {184, 185} | set(range(194, 216)) | set(range(217, 221))


def statements():
    """(asmx statement, GNU statement, class) for the corpus, in table order."""
    seen = set()
    for name, kind, cls, bits, opcode in rows():
        if cls not in VISIBLE or kind == 12 or any(c.isupper() for c in name) or name in seen:
            continue
        seen.add(name)
        if name in NO_GNU:
            continue
        g = gnu_name(name, cls)
        for ours, theirs in forms(name, cls):
            if cls in (26, 27, 44):
                g = {"b": "movb", "w": "movw", "l": "movl"}[size_of(name, cls)]
            yield (f"{name}\t{ours}".rstrip(), f"{g}\t{theirs}".rstrip(), cls)
