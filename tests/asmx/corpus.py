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


def table():
    """The classes as {number: (name, size, family)} and the rows as (name, kind, class, bits,
    opcode), in table order."""
    classes, rows = {}, []
    for text in TABLE.read_text().splitlines():
        f = text.split()
        if not f or text.startswith("//"):
            continue
        if f[0] == "%class":
            classes[int(f[1], 0)] = (f[2], f[3], f[4])
        else:
            rows.append((f[0], int(f[1], 0), int(f[2], 0), int(f[3], 0), int(f[4], 0)))
    return classes, rows


CLASSES, ROWS = table()
# The classes of mnemonics (those with an encoder family), by name.
ENCODERS = {"control", "float", "string", "arith", "move", "bits", "system"}
VISIBLE = {name for name, _, family in CLASSES.values() if family in ENCODERS}


def gnu_name(name, c):
    if c in ("STRING_B", "STRING_W", "STRING_L"):
        stem, suffix = name[:-1], name[-1]
        if suffix not in "bwl":
            stem, suffix = name, "l"
        return STRING_NAMES.get(stem, stem) + suffix
    if c == "FP_CMOV_COMI" and name.startswith("fcmov."):
        return "fcmov" + name[6:]
    if c in ("CMOV_W", "CMOV_L"):
        return "cmov" + name[6:]
    return FLOAT_NAMES.get(name, name)


def size_of(c):
    """The operand size of the class named C: b, w or l."""
    size = next(s for name, s, _ in CLASSES.values() if name == c)
    return "l" if size == "-" else size


def forms(name, c):
    """(asmx operands, GNU operands) pairs of NAME's class C."""
    sz = size_of(c)
    regs = SIZE_REGS[sz]
    imms = [i for i in IMM if sz == "l" or i != "$sym"]  # no 8- or 16-bit relocations
    acc = regs[0]
    others = regs[1:]

    def same(*texts):
        return [(t, t) for t in texts]

    if c in ("NO_OPERANDS", "STRING_B", "STRING_W", "STRING_L", "FP_NO_OPERANDS"):
        return same("")
    if c == "SYS_RM16":
        return same(*MEM, *(R16 if name in ("lldt", "ltr", "verr", "verw") else []))
    if c == "LAR_LSL":
        return same(*(f"{m},%ebx" for m in MEM), *(f"{r},%edx" for r in R32))
    if c == "MSW":
        return same(*MEM, "%ax" if name == "lmsw" else "%eax")
    if c in ("DESC_TABLE", "INVLPG"):
        return same(*MEM)
    if c == "CMPXCHG8B":
        return same(*MEM_PLAIN)
    if c == "ARPL":
        return same(*(f"%bx,{m}" for m in MEM))
    if c in ("BOUND_W", "BOUND_L"):
        return [(f"{m},{regs[3]}", f"{regs[3]},{m}") for m in MEM]  # GNU writes the register first
    if c == "ENTER":
        return same("$8,$0", "$0x1234,$3")
    if c == "FP_MEMORY":
        return same(*MEM)
    if c == "FP_ARITH":
        return same(*(f"%st,{s}" for s in ST), *(f"{s},%st" for s in ST))
    if c == "FP_REG":
        return same(*ST)
    if c == "FP_ARITH_POP":
        return same(*(f"%st,{s}" for s in ST))
    if c == "FP_STATUS":
        return same("%ax", *MEM)
    if c == "FP_COMPARE":
        return same("", *ST)
    if c == "INT":
        return same("$3", "$0x80", "$0")
    if c == "PORT":
        a = {"b": "%al", "w": "%ax", "l": "%eax"}[name[-1] if name[-1] in "bwl" else "l"]
        if name.startswith("in"):
            return [("(%dx)", f"(%dx),{a}"), ("$0x60", f"$0x60,{a}")]
        return [("(%dx)", f"{a},(%dx)"), ("$0x60", f"{a},$0x60")]
    if c == "RET":
        return same("", "$8", "$0x1234")
    if c in ("PUSH_W", "PUSH_L"):
        out = same(*regs, *MEM)
        if name.startswith("push"):
            out += same(*(i for i in imms if i not in ("$-128", "$-127")))
        if c == "PUSH_L":
            out += same(*(s for s in SEG if not (name.startswith("pop") and s == "%cs")))
        return out
    if c in ("CLR_W", "CLR_L", "CLR_B"):
        mov = {"b": "movb", "w": "movw", "l": "movl"}[sz]
        return [(m, f"$0,{m}") for m in MEM]  # GNU has no clr: a move of 0 stands for it
    if c in ("INC_W", "INC_L", "INC_B", "NEG_W", "NEG_L", "NEG_B", "MUL_B", "SETCC"):
        return same(*regs, *MEM)
    if c in ("MUL_W", "MUL_L"):
        out = same(*regs, *MEM)
        if name.startswith("imul"):
            out += same(*(f"{i},{m},{regs[3]}" for i in imms if i != "$-128" for m in MEM[:6] + [regs[1]]))
            out += same(*(f"{i},{regs[2]}" for i in imms if i != "$-128"))
            out += same(*(f"{m},{regs[5]}" for m in MEM), *(f"{r},{regs[6]}" for r in regs))
        return out
    if c in ("LOOP", "JCC"):
        return same(".", ".-2", *(["sym"] if c == "JCC" else []))
    if c in ("JMP", "CALL"):
        # A long jmp ends in a NOP (golden bytes), so jmp reaches only defined targets here.
        return same(".", *(["sym", "sym+8"] if c == "CALL" else ["%cs:."]), *(f"*{r}" for r in R32),
                    *(f"*{m}" for m in MEM))
    if c in ("LCALL", "LJMP"):
        return same("$0x10,$0x1234", "$7,$sym", *(f"*{m}" for m in MEM))
    if c in ("SHIFT_W", "SHIFT_L", "SHIFT_B"):
        return same(*regs, *MEM, *(f"%cl,{x}" for x in regs + MEM), *(f"$1,{x}" for x in regs[:2] + MEM[:3]),
                    *(f"$3,{x}" for x in regs + MEM))
    if c in ("LOGIC_W", "LOGIC_L", "ARITH_W", "ARITH_L", "ARITH_B", "TEST_W", "TEST_L", "TEST_B", "MOV_W", "MOV_B", "MOV_L", "XCHG_W", "XCHG_L", "XCHG_B"):
        logic = c in ("LOGIC_W", "LOGIC_L") or (c == "ARITH_B" and name[:-1] in ("and", "or", "xor"))
        test, mov, xchg = c in ("TEST_W", "TEST_L", "TEST_B"), c in ("MOV_W", "MOV_B", "MOV_L"), c in ("XCHG_W", "XCHG_L", "XCHG_B")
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
        if c == "MOV_W":
            out += same(*(f"{s},{m}" for s in SEG for m in MEM[:4]), *(f"{m},%ds" for m in MEM[:4]),
                        *(f"{r},%es" for r in R16))
        if c == "MOV_L":
            out += same("%cr0,%eax", "%cr2,%ebx", "%cr3,%ecx", "%cr4,%edx", "%eax,%cr0", "%esi,%cr3",
                        "%db0,%eax", "%db7,%edi", "%ebx,%db1", "%edx,%db6", "%dr3,%esi", "%eax,%dr7")
        return out
    if c in ("LEA_W", "LEA_L", "LOAD_SEG_L", "LOAD_SEG_W"):
        return same(*(f"{m},{r}" for m in MEM for r in regs[:2]))
    if c in ("BT_W", "BT_L"):
        return same(*(f"{r},{x}" for r in regs[:2] for x in MEM + regs), *(f"$3,{x}" for x in MEM + regs),
                    *(f"$15,{x}" for x in regs[:2]))
    if c in ("BSF_W", "BSF_L"):
        return same(*(f"{x},{regs[3]}" for x in MEM + regs))
    if c in ("SHLD_W", "SHLD_L"):
        return same(*(f"%cl,{regs[1]},{x}" for x in MEM + regs), *(f"$3,{regs[2]},{x}" for x in MEM + regs))
    if c in ("MOVSX_W", "MOVSX_L", "MOVZX_W", "MOVZX_L"):
        src = R8 if name[4] == "b" else R16
        dst = R16 if c in ("MOVSX_W", "MOVZX_W") else R32
        return same(*(f"{x},{dst[2]}" for x in MEM + src), *(f"{src[1]},{d}" for d in dst))
    if c in ("CMPXCHG_B", "CMPXCHG_W", "CMPXCHG_L", "XADD_B", "XADD_W", "XADD_L"):
        return same(*(f"{r},{x}" for r in regs[:2] for x in MEM + regs))
    if c == "BSWAP":
        return same(*R32)
    if c == "FP_CMOV_COMI":
        return same(*(f"{s},%st" for s in ST))
    if c in ("CMOV_W", "CMOV_L"):
        return same(*(f"{x},{regs[2]}" for x in MEM + regs))
    if c == "MOVD":
        return same(*(f"{m},{x}" for m in MMX[:2] for x in MEM + R32), *(f"{x},{m}" for m in MMX[:2] for x in MEM + R32))
    if c in ("MOVQ", "MMX_ARITH", "MMX_SHIFT"):
        out = same(*(f"{x},%mm3" for x in MEM + MMX), *(f"%mm5,{x}" for x in MMX))
        if c == "MOVQ":
            out += same(*(f"%mm2,{x}" for x in MEM))
        if c == "MMX_SHIFT":
            out += same(*(f"$3,{m}" for m in MMX))
        return out
    return []


def statements():
    """(asmx statement, GNU statement, class name) for the corpus, in table order."""
    seen = set()
    for name, kind, cls, bits, opcode in ROWS:
        c = CLASSES[cls][0]
        if c not in VISIBLE or kind == 12 or any(ch.isupper() for ch in name) or name in seen:
            continue
        seen.add(name)
        if name in NO_GNU:
            continue
        g = gnu_name(name, c)
        for ours, theirs in forms(name, c):
            if c in ("CLR_W", "CLR_L", "CLR_B"):
                g = {"b": "movb", "w": "movw", "l": "movl"}[size_of(c)]
            yield (f"{name}\t{ours}".rstrip(), f"{g}\t{theirs}".rstrip(), c)
