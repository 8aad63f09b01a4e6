#include "encode.h"

#include <initializer_list>
#include <string>

#include "actions.h"
#include "asdiag.h"
#include "instab.h"
#include "operand.h"
#include "sym.h"
#include "options.h"
#include "sdi.h"
#include "sect.h"

unsigned actreloc(std::uint16_t modifier, unsigned default_action)
{
    std::uint16_t kind = modifier & RK_MASK;
    if (kind != RK_REL && (modifier & 0xF0))
        return (modifier & XM_OFFSET) ? ACT_OFFSET : ACT_SEG;
    switch (kind) {
    case RK_GOT: return ACT_GOT;
    case RK_PLT: return ACT_PLT;
    case RK_GOTOFF: return ACT_GOTOFF;
    case RK_REL: return ACT_REL;
    default: return default_action;
    }
}

namespace {
// A target that takes a jump record: a symbol, no GOT, PLT or GOTOFF keyword.
sdi_rec *jump_record(const exp_value &target, int type)
{
    std::uint16_t kind = target.modifier & RK_MASK;
    if (target.tree || kind == RK_GOT || kind == RK_PLT || kind == RK_GOTOFF)
        return nullptr;
    sdi_rec *r = shortsdi(target.sym, target.value);
    if (r)
        r->type = type;
    return r;
}

// The 32-bit PC-relative field of a long form.
void pc32(const exp_value &target)
{
    unsigned act = actreloc(target.modifier, ACT_PC32) | deferred_flag(target.tree);
    Generate(32, act, static_cast<std::uint32_t>(target.value), target.sym, target.tree);
}
}

void jmp2opgen(const instr &entry, const exp_value &target)
{
    if (spanopt && jump_record(target, SDI_UJMP)) {
        Generate(16, ACT_UJMP, (entry.opcode | 2) << 8);
        return;
    }
    Generate(8, ACT_NONE, entry.opcode);
    pc32(target);
}

void jmp1opgen(const instr &entry, const exp_value &target)
{
    if (spanopt && jump_record(target, SDI_CJMP)) {
        Generate(16, ACT_CJMP, entry.opcode << 8);
        return;
    }
    Generate(8, ACT_NONE, 0x0F);
    Generate(8, ACT_NONE, 0x80 | (entry.opcode & 0x0F));
    pc32(target);
}

void loopgen(const instr &entry, const exp_value &target)
{
    if (sdi_rec *r = jump_record(target, SDI_LOOP)) {
        if (!spanopt)
            r->flags = (r->flags & ~SDI_SHORT) | SDI_LONG;
        Generate(entry.bits + (spanopt ? 8 : 72), ACT_LOOP, entry.opcode);
        return;
    }
    Generate(entry.bits, ACT_NONE, entry.opcode);
    for (std::uint32_t b : {0x02u, 0xEBu, 0x05u, 0xE9u})
        Generate(8, ACT_NONE, b);
    pc32(target);
}

void callgen(const instr &entry, const exp_value &target)
{
    Generate(8, ACT_NONE, entry.opcode);
    pc32(target);
}

namespace {
std::uint32_t insn_start;  // the location of the statement's first byte

enum op_size { SZ_BYTE = 8, SZ_WORD = 16, SZ_LONG = 32 };

bool in(int cls, std::initializer_list<int> list)
{
    for (int c : list)
        if (c == cls)
            return true;
    return false;
}

// The operand size of every class: bytes and words as listed, the rest longs.
struct class_sizes {
    op_size of[256];
};
constexpr class_sizes make_class_sizes()
{
    class_sizes t{};
    for (op_size &s : t.of)
        s = SZ_LONG;
    for (int c : {3, 10, 24, 26, 28, 30, 38, 40, 42, 49, 50, 52, 54, 56, 59, 194, 196, 198, 200, 202, 205, 209, 213})
        t.of[c] = SZ_WORD;
    for (int c : {2, 44, 45, 46, 47, 48, 60, 61, 62, 63, 185, 204, 208})
        t.of[c] = SZ_BYTE;
    return t;
}
constexpr class_sizes sizes_of_classes = make_class_sizes();

op_size class_size(int cls) { return cls >= 0 && cls < 256 ? sizes_of_classes.of[cls] : SZ_LONG; }

// Forms that take the operand-size prefix.
bool word_form(const instr &e)
{
    return e.cls == 22 ? e.kind == 2 : class_size(e.cls) == SZ_WORD;
}

const instr *variant(const instr &e, const char *suffix)
{
    std::string name = e.name;
    name += suffix;
    return instlookup(name.c_str());
}

const instr &need(const instr &e, const char *suffix, const char *fatal)
{
    const instr *v = variant(e, suffix);
    if (!v)
        aerror(fatal);
    return *v;
}

void syntax() { yyerror("syntax error"); }

bool constant(const exp_value &v) { return v.absolute() && !v.sym && !(v.modifier & 0xFF); }
bool fits(const exp_value &v, int lo, int hi) { return constant(v) && v.value >= lo && v.value <= hi; }

// The prefixes of the statement: 0x9B of a waiting form, segment overrides, 0x66.
const std::uint32_t override_byte[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};

void prefixes(bool wait, bool word)
{
    if (wait)
        Generate(8, ACT_NONE, 0x9B);
    for (const operand &o : operands)
        if (o.seg >= 0)
            Generate(8, ACT_NONE, override_byte[o.seg]);
    if (word)
        Generate(8, ACT_NONE, 0x66);
}

void disp32(const exp_value &d)
{
    unsigned act = d.tree ? (ACT_32 | ACT_DEFERRED) : actreloc(d.modifier, ACT_32);
    Generate(32, act, static_cast<std::uint32_t>(d.value), d.sym, d.tree);
}

// Opcode bytes (BITS wide, the last one the ModRM template) for the register or memory M, with
// its SIB and displacement.
void addrgen(unsigned bits, std::uint32_t opcode, const operand &m)
{
    if (!m.mem()) {
        Generate(bits, ACT_NONE, opcode | 0xC0 | static_cast<std::uint32_t>(m.regno));
        return;
    }
    std::uint32_t modrm = m.modrm;
    bool sib = (modrm & 7) == 4;
    if ((modrm >> 6) == 2 && !m.exp.sym && !m.exp.tree && fits(m.exp, -128, 127)) {
        Generate(bits, ACT_NONE, opcode | (modrm & 0x3F) | 0x40);
        if (sib)
            Generate(8, ACT_NONE, m.sib);
        Generate(8, ACT_NONE, static_cast<std::uint32_t>(m.exp.value) & 0xFF);
        return;
    }
    Generate(bits, ACT_NONE, opcode | modrm);
    if (sib)
        Generate(8, ACT_NONE, m.sib);
    if (m.kind & (OK_ABS | OK_DISP))
        disp32(m.exp);
}

void addrgen32(std::uint32_t opcode, const operand &m) { addrgen(16, opcode, m); }
void laddrgen32(std::uint32_t opcode, const operand &m) { addrgen(24, opcode, m); }
void opgen(const instr &e, std::uint32_t opcode, const operand &m) { addrgen(e.bits == 24 ? 24 : 16, opcode, m); }

bool is_got(const symbol *sym) { return sym && sym->name == "_GLOBAL_OFFSET_TABLE_"; }

// Whether the GOT symbol is a term of T added to the rest.
bool adds_got(const tree_node *t)
{
    if (t->leaf)
        return is_got(t->sym);
    return (t->op == T_ADD && (adds_got(t->left) || adds_got(t->right))) || (t->op == T_SUB && adds_got(t->left));
}

// An immediate of WIDTH bits.
void immedgen(unsigned width, const exp_value &v)
{
    unsigned act;
    if (v.modifier & 0xF0) {
        if (width == 8 && (v.modifier & XM_SEG))
            yyerror("Cannot request 12 bits in 8 bit expr");
        act = (v.modifier & XM_OFFSET) ? ACT_OFFSET : ACT_SEG;
    } else if (width == 8) {
        act = ACT_ABS8;
    } else {
        act = actreloc(v.modifier, width == 16 ? ACT_16 : ACT_32);
    }
    auto value = static_cast<std::uint32_t>(v.value);
    tree_node *tree = v.tree;
    // The GOT's distance is counted from the start of the instruction.
    std::int32_t distance = static_cast<std::int32_t>(newdot() - insn_start);
    if (width == 32 && tree && adds_got(tree))
        tree = treenode(T_ADD, tree, treeleaf(exp_abs(distance)));
    else if (width == 32 && is_got(v.sym))
        value += static_cast<std::uint32_t>(distance);
    Generate(width, act | deferred_flag(tree), value, v.sym, tree);
}

// An immediate with a field of its own (vector, count, frame size, bytes popped) whatever the
// operand size: a constant must fit it, signed or unsigned.
bool field_fits(unsigned width, const exp_value &v)
{
    if (!constant(v) || fits(v, -(1 << (width - 1)), (1 << width) - 1))
        return true;
    yyerror("Immediate value out of range");
    return false;
}

void field_immedgen(unsigned width, const exp_value &v)
{
    if (field_fits(width, v))
        immedgen(width, v);
}

std::uint32_t reg_field(const operand &r) { return static_cast<std::uint32_t>(r.regno) << 3; }
std::uint32_t two_regs(const operand &src, const operand &dst)
{
    return 0xC0 + 8 * static_cast<std::uint32_t>(dst.regno) + static_cast<std::uint32_t>(src.regno);
}

// A general register of the class's size (a 16-bit operand may also be a 32-bit register).
bool sized_reg(const operand &o, op_size size)
{
    switch (size) {
    case SZ_BYTE: return o.reg == RT_8;
    case SZ_WORD: return o.reg == RT_16 || o.reg == RT_32;
    default: return o.reg == RT_32;
    }
}
bool rm(const operand &o, op_size size) { return !o.indirect && (o.mem() || sized_reg(o, size)); }
bool accumulator(const operand &o, op_size size)
{
    return sized_reg(o, size) && o.regno == 0 && (size == SZ_BYTE ? o.kind == OK_ACC8 : o.kind == OK_ACC);
}
bool stack_top(const operand &o) { return o.is(RT_ST) && o.regno == 0; }

// Register with itself or memory: R variant for a register, else the entry through addrgen.
void rmongen32(const instr &e, const operand &m)
{
    if (m.mem()) {
        addrgen32(e.opcode, m);
        return;
    }
    const instr &r = need(e, "R", "Cannot find instr");
    Generate(r.bits, ACT_NONE, r.opcode | static_cast<std::uint32_t>(m.regno));
}

enum arith_kind { AK_ARITH, AK_LOGIC, AK_TEST, AK_MOV };

arith_kind arith_of(int cls)
{
    if (in(cls, {42, 43}))
        return AK_LOGIC;
    if (in(cls, {50, 51, 61}))
        return AK_TEST;
    if (in(cls, {49, 60, 184}))
        return AK_MOV;
    return AK_ARITH;
}

// $imm, r/m of the arithmetic, logic, test and move classes.
void immediate_form(const instr &e, arith_kind ak, op_size size, const operand &imm, const operand &dst)
{
    if (ak == AK_MOV) {
        if (spanopt && !dst.mem()) {
            const instr &ir = need(e, "IR", "Cannot find mov instr");
            Generate(ir.bits, ACT_NONE, ir.opcode | static_cast<std::uint32_t>(dst.regno));
        } else {
            addrgen32(need(e, "IG", "Cannot find mov instr").opcode, dst);
        }
        immedgen(size, imm.exp);
        return;
    }
    const char *missing = ak == AK_TEST ? "Cannot find test" : "Cannot find dyad";
    bool seg = imm.exp.modifier & XM_SEG;
    if (seg && imm.exp.value)
        yyerror("Illegal fixup");
    std::uint32_t dbit = ak == AK_ARITH && size != SZ_BYTE && spanopt && !seg && fits(imm.exp, -128, 127) ? 0x200 : 0;
    if (spanopt && accumulator(dst, size)) {
        const instr &ia = need(e, "IA", ak == AK_TEST ? missing : "Cannot find dyadic (acc)");
        Generate(ia.bits, ACT_NONE, ia.opcode);
        dbit = 0;
    } else {
        addrgen32(need(e, "IG", missing).opcode | dbit, dst);
    }
    immedgen(dbit ? 8 : size, imm.exp);
}

// The classes that take two operands as class 42 does.
void dyadic(const instr &e, op_size size)
{
    arith_kind ak = arith_of(e.cls);
    std::uint32_t dbit = ak == AK_TEST ? 0 : 0x200;
    const operand &src = operands[0], &dst = operands[1];
    if (src.imm() && rm(dst, size)) {
        immediate_form(e, ak, size, src, dst);
    } else if (sized_reg(src, size) && sized_reg(dst, size) && !src.indirect && !dst.indirect) {
        Generate(16, ACT_NONE, e.opcode | dbit | two_regs(src, dst));
    } else if (sized_reg(src, size) && dst.mem()) {
        if (ak == AK_MOV && src.regno == 0 && dst.kind == OK_ABS) {
            Generate(8, ACT_NONE, need(e, "A", "cannot find mov instruction").opcode | 2);
            disp32(dst.exp);
        } else {
            addrgen32(e.opcode | reg_field(src), dst);
        }
    } else if (src.mem() && sized_reg(dst, size)) {
        if (ak == AK_MOV && dst.regno == 0 && src.kind == OK_ABS) {
            Generate(8, ACT_NONE, need(e, "A", "cannot find mov instruction").opcode);
            disp32(src.exp);
        } else {
            addrgen32(e.opcode | reg_field(dst) | dbit, src);
        }
    } else {
        syntax();
    }
}

// movw with a segment register, movl with a control, debug or test register.
bool special_move(const instr &e)
{
    const operand &src = operands[0], &dst = operands[1];
    if (e.cls == 49 && (src.is(RT_SEG) || dst.is(RT_SEG))) {
        if (src.is(RT_SEG) && rm(dst, SZ_WORD))
            addrgen32(need(e, "SG", "Cannot find mov (seg) instr").opcode | reg_field(src), dst);
        else if (dst.is(RT_SEG) && rm(src, SZ_WORD))
            addrgen32(need(e, "GS", "Cannot find mov (seg) instr").opcode | reg_field(dst), src);
        else
            syntax();
        return true;
    }
    if (e.cls != 184)
        return false;
    static const struct { reg_type type; const char *suffix; } special[] = {
        {RT_CTL, "C"}, {RT_DBG, "D"}, {RT_TST, "T"}};
    for (const auto &s : special) {
        bool to = dst.is(s.type), from = src.is(s.type);
        if (!to && !from)
            continue;
        const operand &gen = to ? src : dst, &spec = to ? dst : src;
        const instr *v = variant(e, s.suffix);
        if (!v || !gen.gen(RT_32)) {
            yyerror("Illegal instruction");
            return true;
        }
        Generate(v->bits, ACT_NONE, (v->opcode | (to ? 0x200 : 0)) + 0xC0 + reg_field(spec) +
                                        static_cast<std::uint32_t>(gen.regno));
        return true;
    }
    return false;
}

void multiply(const instr &e, op_size size)
{
    std::size_t n = operands.size();
    if (n == 1) {
        if (!rm(operands[0], size))
            return syntax();
        addrgen32(e.opcode, operands[0]);
        return;
    }
    std::string name = e.name;
    bool imul = name.compare(0, 4, "imul") == 0, mul = name.compare(0, 3, "mul") == 0;
    if (n == 3 && !imul && !mul)
        return yyerror("illegal three operand multiply");
    const instr *base = mul ? instlookup(("i" + name).c_str()) : &e;
    if (n == 2 && !imul) {
        yyerror(operands[0].imm() ? "illegal uncharacterized multiply" : "Illegal instruction");
        return;
    }
    const operand &first = operands[0], &reg = operands[n - 1];
    const operand &src = n == 3 ? operands[1] : reg;
    if (n > 3 || !sized_reg(reg, size))
        return syntax();
    if (first.imm()) {
        if (!rm(src, size))
            return syntax();
        const instr &v = need(*base, "I", "Illegal instruction");
        bool shortened = spanopt && fits(first.exp, -127, 127);
        addrgen32(v.opcode | (shortened ? 0x200 : 0) | reg_field(reg), src);
        immedgen(shortened ? 8 : size, first.exp);
    } else if (n == 2 && rm(first, size)) {
        laddrgen32(need(*base, "R", "Illegal instruction").opcode | reg_field(reg), first);
    } else {
        syntax();
    }
}

void push_pop(const instr &e, op_size size)
{
    const operand &o = operands[0];
    bool pop = std::string(e.name).compare(0, 3, "pop") == 0;
    if (o.imm()) {
        if (pop)
            return yyerror("cannot pop to an immediate ");
        if (fits(o.exp, -126, 127)) {
            Generate(8, ACT_NONE, need(e, "IB", "Illegal instruction").opcode);
            immedgen(8, o.exp);
        } else {
            Generate(8, ACT_NONE, need(e, "I", "Illegal instruction").opcode);
            immedgen(size, o.exp);
        }
    } else if (o.is(RT_SEG) && e.cls == 25) {
        if (pop && o.regno == 1)
            return yyerror("illegal use of %cs");
        const instr &v = need(e, o.regno < 4 ? "S" : "S1", "Illegal instruction");
        Generate(v.bits, ACT_NONE, v.opcode | reg_field(o));
    } else if (rm(o, size)) {
        rmongen32(e, o);
    } else {
        syntax();
    }
}

void clear(op_size size)
{
    const operand &o = operands[0];
    static const char *const mov[] = {"movb", "movw", "movl"}, *const xr[] = {"xorb", "xorw", "xorl"};
    int i = size == SZ_BYTE ? 0 : size == SZ_WORD ? 1 : 2;
    if (!rm(o, size))
        return syntax();
    if (o.mem()) {
        const instr *v = instlookup((std::string(mov[i]) + "IG").c_str());
        if (!v)
            aerror(size == SZ_BYTE ? "Lost movb (immed) instr" : "Lost mov (immed) instr");
        addrgen32(v->opcode, o);
        immedgen(size, exp_abs(0));
        return;
    }
    const instr *x = instlookup(xr[i]);
    if (!x)
        aerror(size == SZ_BYTE ? "Lost xorb instr" : "Lost xor instr");
    Generate(16, ACT_NONE, x->opcode | 0x200 | two_regs(o, o));
}

void shift(const instr &e, op_size size)
{
    std::size_t n = operands.size();
    const operand &dst = operands[n - 1];
    if (n > 2 || !rm(dst, size))
        return syntax();
    if (n == 1) {
        addrgen32(e.opcode, dst);
    } else if (operands[0].is(RT_8) && operands[0].regno == 1) {
        addrgen32(e.opcode ^ 0x200, dst);
    } else if (operands[0].imm()) {
        if (fits(operands[0].exp, 1, 1)) {
            addrgen32(e.opcode, dst);
        } else {
            addrgen32(e.opcode & 0xC1FF, dst);
            field_immedgen(8, operands[0].exp);
        }
    } else {
        syntax();
    }
}

// %st(i) operands of the floating-point classes.
void floating(const instr &e)
{
    std::size_t n = operands.size();
    for (const operand &o : operands)
        if (!o.is(RT_ST))
            return syntax();
    auto i = [](const operand &o) { return static_cast<std::uint32_t>(o.regno); };
    const char *not_top = " Syntax error - stack register index should be 0";
    switch (e.cls) {
    case 15:
        if (n == 0)
            Generate(16, ACT_NONE, e.opcode | 0x0E01);
        else if (n == 2 && stack_top(operands[1]))
            Generate(16, ACT_NONE, e.opcode | i(operands[0]));
        else if (n == 2 && stack_top(operands[0]))
            Generate(16, ACT_NONE, e.opcode | 0x0400 | i(operands[1]));
        else
            n == 2 ? yyerror(not_top) : syntax();
        break;
    case 16:
        n == 1 ? Generate(16, ACT_NONE, e.opcode | i(operands[0])) : syntax();
        break;
    case 17:
        if (n == 0)
            Generate(16, ACT_NONE, e.opcode | 1);
        else if (n == 2 && stack_top(operands[0]))
            Generate(16, ACT_NONE, e.opcode | i(operands[1]));
        else
            n == 2 ? yyerror(not_top) : syntax();
        break;
    case 19:
        if (n == 0)
            Generate(16, ACT_NONE, e.opcode | 1);
        else if (n == 1)
            Generate(16, ACT_NONE, e.opcode | i(operands[0]));
        else
            syntax();
        break;
    default:  // fcmov, fcomi
        if (n == 1 || (n == 2 && stack_top(operands[1])))
            Generate(16, ACT_NONE, e.opcode | i(operands[0]));
        else
            n == 2 ? yyerror(not_top) : syntax();
        break;
    }
}

// A string instruction; a segment register operand is the override of its source.
void string_op(const instr &e)
{
    std::size_t n = operands.size();
    if (n > 1 || (n == 1 && !operands[0].is(RT_SEG)))
        return syntax();
    if (n == 1)
        Generate(8, ACT_NONE, override_byte[operands[0].regno]);
    prefixes(false, word_form(e));
    Generate(e.bits, ACT_NONE, e.opcode);
}

void port_io(const instr &e)
{
    const operand *port = nullptr;
    for (const operand &o : operands) {
        bool acc = (o.kind & (OK_ACC | OK_ACC8)) && !o.mem();
        if (o.is(RT_PORT) || (o.gen(RT_16) && o.regno == 2) || o.imm()) {
            if (port)
                return syntax();
            port = &o;
        } else if (!acc) {
            return syntax();
        }
    }
    if (!port)
        return syntax();
    prefixes(false, word_form(e));
    if (!port->imm()) {
        Generate(8, ACT_NONE, e.opcode);
        return;
    }
    if (!port->exp.absolute() || port->exp.sym) {
        yyerror("invalid instruction argument");
        return;
    }
    Generate(8, ACT_NONE, need(e, "E", "Illegal instruction").opcode);
    immedgen(8, port->exp);
}

// REG in the reg field of the entry's opcode (plus EXTRA), M the register or memory operand.
void reg_rm(const instr &e, const operand &reg, const operand &m, std::uint32_t extra = 0)
{
    opgen(e, (e.opcode | extra) + reg_field(reg), m);
}

// Internal variants carry an upper-case suffix (the table's names are ASCII).
bool is_variant(const instr &e)
{
    for (const char *p = e.name; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            return true;
    return false;
}

void jump(const instr &e)
{
    if (operands.size() != 1)
        return syntax();
    const operand &t = operands[0];
    if (t.indirect) {
        if (e.cls != 34 && e.cls != 35 && e.cls != 36 && e.cls != 37)
            return syntax();
        if (!(t.mem() || t.gen(RT_32)))
            return syntax();
        prefixes(false, false);
        addrgen32(need(e, "IN", "Cannot find deferred instr").opcode, t);
        return;
    }
    if (t.kind != OK_ABS || e.cls == 36 || e.cls == 37)
        return syntax();
    prefixes(false, false);
    switch (e.cls) {
    case 32: loopgen(e, t.exp); break;
    case 33: jmp1opgen(e, t.exp); break;
    case 34: jmp2opgen(e, t.exp); break;
    default: callgen(e, t.exp); break;
    }
}

// The count of a bit test or double shift, masked to the operand size.
exp_value bit_count(const exp_value &v, op_size size)
{
    exp_value count = v;
    if (constant(count))
        count.value &= size == SZ_WORD ? 15 : 31;
    return count;
}
}

void encode(const instr &e)
{
    if (is_variant(e))
        return syntax();
    insn_start = newdot();
    std::size_t n = operands.size();
    int cls = e.cls;
    op_size size = class_size(cls);
    auto ops = [&](std::size_t count) {
        if (n != count)
            syntax();
        return n == count;
    };
    const operand no_operand;
    const operand &a = n > 0 ? operands[0] : no_operand;
    const operand &b = n > 1 ? operands[1] : no_operand;
    if (cls >= 32 && cls <= 37 && (n == 1 || cls < 36))
        return jump(e);
    if (cls == 22)
        return port_io(e);
    if (cls >= 2 && cls <= 4)
        return string_op(e);
    bool wait = (cls == 14 || cls == 18) && (e.opcode >> 16) == 0x9B;
    prefixes(wait, word_form(e) && !(cls == 49 && n == 2 && (a.is(RT_SEG) || b.is(RT_SEG))));
    switch (cls) {
    case 1:
    case 13:
        if (ops(0))
            Generate(e.bits, ACT_NONE, e.opcode);
        break;
    case 5:
    case 7:
        if (ops(1) && (a.mem() || a.gen(RT_16) || a.gen(RT_32)))
            laddrgen32(e.opcode, a);
        else if (n == 1)
            syntax();
        break;
    case 8:
    case 211:
        if (ops(1) && a.mem())
            laddrgen32(e.opcode, a);
        else if (n == 1)
            syntax();
        break;
    case 215:
        if (ops(1) && a.mem() && a.seg < 0)
            laddrgen32(e.opcode, a);
        else if (n == 1)
            syntax();
        break;
    case 185:
        if (ops(1) && rm(a, SZ_BYTE))
            laddrgen32(e.opcode, a);
        else if (n == 1)
            syntax();
        break;
    case 6:
        if (!ops(2))
            break;
        if (a.mem() && b.gen(RT_32))
            reg_rm(e, b, a);
        else if (a.gen(RT_32) && b.gen(RT_32))
            Generate(24, ACT_NONE, e.opcode | two_regs(a, b));
        else
            yyerror("Syntax error - use mem , reg");
        break;
    case 9:
        if (!ops(2))
            break;
        if (sized_reg(a, SZ_WORD) && (b.mem() || sized_reg(b, SZ_WORD)))
            addrgen32(e.opcode | reg_field(a), b);
        else
            yyerror("Syntax error - use arpl reg , mem");
        break;
    case 10:
    case 11:
        if (!ops(2))
            break;
        if (a.mem() && sized_reg(b, size))
            addrgen32(e.opcode | reg_field(b), a);
        else
            yyerror("Syntax error - use bound mem , reg");
        break;
    case 12:
        if (ops(2) && a.imm() && b.imm()) {
            Generate(8, ACT_NONE, e.opcode);
            field_immedgen(16, a.exp);
            field_immedgen(8, b.exp);
        } else if (n == 2) {
            syntax();
        }
        break;
    case 14:
        if (ops(1) && a.mem())
            addrgen32(e.opcode & 0xFFFF, a);
        else if (n == 1)
            syntax();
        break;
    case 18:
        if (ops(1) && a.gen(RT_16) && a.regno == 0)
            Generate(16, ACT_NONE, 0xDFE0);
        else if (n == 1 && a.mem())
            addrgen32(e.opcode & 0xFFFF, a);
        else if (n == 1)
            syntax();
        break;
    case 15:
    case 16:
    case 17:
    case 19:
    case 212:
        floating(e);
        break;
    case 21:
        if (!ops(1) || !a.imm())
            return n == 1 ? syntax() : void();
        if (fits(a.exp, 3, 3)) {
            Generate(8, ACT_NONE, need(e, "I", "Illegal instruction").opcode);
        } else {
            Generate(8, ACT_NONE, e.opcode);
            field_immedgen(8, a.exp);
        }
        break;
    case 23:
        if (n == 0) {
            Generate(e.bits, ACT_NONE, e.opcode);
        } else if (n == 1 && a.imm()) {
            const instr *v = variant(e, "E");
            if (!v)
                return yyerror("Illegal ret");
            if (!field_fits(16, a.exp))
                return;
            Generate(8, ACT_NONE, v->opcode);
            Generate(16, actreloc(a.exp.modifier, ACT_16) | deferred_flag(a.exp.tree),
                     static_cast<std::uint32_t>(a.exp.value), a.exp.sym, a.exp.tree);
        } else {
            syntax();
        }
        break;
    case 24:
    case 25:
        if (ops(1))
            push_pop(e, size);
        break;
    case 26:
    case 27:
    case 44:
        if (ops(1))
            clear(size);
        break;
    case 28:
    case 29:
        if (ops(1) && rm(a, size))
            rmongen32(e, a);
        else if (n == 1)
            syntax();
        break;
    case 45:
    case 46:
    case 48:
    case 38:
    case 39:
        if (ops(1) && rm(a, size))
            addrgen32(e.opcode, a);
        else if (n == 1)
            syntax();
        break;
    case 30:
    case 31:
        if (n == 0)
            syntax();
        else
            multiply(e, size);
        break;
    case 36:
    case 37:
        if (ops(2) && a.imm() && b.imm()) {
            Generate(8, ACT_NONE, e.opcode);
            immedgen(32, b.exp);
            immedgen(16, a.exp);
        } else if (n == 2) {
            syntax();
        }
        break;
    case 40:
    case 41:
    case 47:
        if (n == 0)
            syntax();
        else
            shift(e, size);
        break;
    case 42: case 43: case 49: case 50: case 51: case 52: case 53: case 60: case 61: case 62: case 184:
        if (ops(2) && !special_move(e))
            dyadic(e, size);
        break;
    case 54:
    case 55:
        if (!ops(2))
            break;
        if (a.mem() && sized_reg(b, size))
            addrgen32(e.opcode | reg_field(b), a);
        else if (sized_reg(a, size) && sized_reg(b, size))
            Generate(16, ACT_NONE, e.opcode | two_regs(a, b));
        else
            syntax();
        break;
    case 56:
    case 57:
    case 63:
        if (!ops(2))
            break;
        if (sized_reg(a, size) && sized_reg(b, size)) {
            if (spanopt && size != SZ_BYTE && (accumulator(a, size) || accumulator(b, size))) {
                const operand &other = accumulator(a, size) ? b : a;
                const instr &x = need(e, "A", "Cannot find xchg instr");
                Generate(8, ACT_NONE, x.opcode | static_cast<std::uint32_t>(other.regno));
            } else {
                Generate(16, ACT_NONE, e.opcode | two_regs(a, b));
            }
        } else if (sized_reg(a, size) && b.mem()) {
            addrgen32(e.opcode | reg_field(a), b);
        } else if (a.mem() && sized_reg(b, size)) {
            addrgen32(e.opcode | reg_field(b), a);
        } else {
            syntax();
        }
        break;
    case 58:
    case 59:
        if (ops(2) && a.mem() && sized_reg(b, size))
            reg_rm(e, b, a);
        else if (n == 2)
            syntax();
        break;
    case 194:
    case 195:
        if (!ops(2))
            break;
        if (sized_reg(a, size) && rm(b, size)) {
            reg_rm(e, a, b);
        } else if (a.imm() && rm(b, size)) {
            // The reg field: bt 4, bts 5, btr 6, btc 7, after the register form's opcode.
            std::uint32_t digit = 4 + ((e.opcode >> 11) & 3);
            laddrgen32(need(e, "I", "Illegal instruction").opcode | digit << 3, b);
            immedgen(8, bit_count(a.exp, size));
        } else {
            syntax();
        }
        break;
    case 196: case 197: case 200: case 201: case 202: case 203:
        if (!ops(2))
            break;
        {
            std::string name = e.name;
            op_size from = cls == 196 || cls == 197 ? size : name[4] == 'b' ? SZ_BYTE : SZ_WORD;
            if (rm(a, from) && sized_reg(b, cls == 202 || cls == 200 ? SZ_WORD : size))
                reg_rm(e, b, a);
            else
                syntax();
        }
        break;
    case 198:
    case 199:
        if (n == 3 && a.imm() && sized_reg(b, size) && rm(operands[2], size)) {
            reg_rm(need(e, "I", "Illegal instruction"), b, operands[2]);
            immedgen(8, bit_count(a.exp, size));
        } else if ((n == 2 || (n == 3 && a.is(RT_8) && a.regno == 1)) && sized_reg(operands[n - 2], size) &&
                   rm(operands[n - 1], size)) {
            reg_rm(e, operands[n - 2], operands[n - 1]);
        } else {
            syntax();
        }
        break;
    case 204: case 205: case 206: case 208: case 209: case 210:
        if (ops(2) && sized_reg(a, size) && rm(b, size))
            reg_rm(e, a, b);
        else if (n == 2)
            syntax();
        break;
    case 207:
        if (ops(1) && a.gen(RT_32))
            Generate(16, ACT_NONE, e.opcode | static_cast<std::uint32_t>(a.regno));
        else if (n == 1)
            syntax();
        break;
    case 213:
    case 214:
        if (!ops(2))
            break;
        if (sized_reg(a, size) && sized_reg(b, size))
            Generate(24, ACT_NONE, e.opcode | two_regs(a, b));
        else if (a.mem() && sized_reg(b, size))
            reg_rm(e, b, a);
        else
            syntax();
        break;
    case 217:
        if (!ops(2))
            break;
        if (a.is(RT_MMX) && rm(b, SZ_LONG))
            reg_rm(e, a, b, 0x1000);
        else if (rm(a, SZ_LONG) && b.is(RT_MMX))
            reg_rm(e, b, a);
        else
            syntax();
        break;
    case 218:
    case 219:
    case 220:
        if (!ops(2))
            break;
        if (a.is(RT_MMX) && b.is(RT_MMX))
            Generate(24, ACT_NONE, e.opcode | two_regs(a, b));
        else if (a.mem() && b.is(RT_MMX))
            reg_rm(e, b, a);
        else if (cls == 218 && a.is(RT_MMX) && b.mem())
            reg_rm(e, a, b, 0x1000);
        else if (cls == 220 && a.imm() && b.is(RT_MMX)) {
            const instr &v = need(e, "I", "Illegal instruction");
            Generate(24, ACT_NONE, v.opcode | 0xC0 | (v.kind & 7u) << 3 | static_cast<std::uint32_t>(b.regno));
            immedgen(8, a.exp);
        } else
            syntax();
        break;
    default:
        syntax();
        break;
    }
}
