// Icode records, their operator table, insertion, assembly text and dumps.
#include "icode.h"

#include "asmtext.h"
#include "grist.h"
#include "symtab.h"
#include "ysupport.h"

#include <string>

// Describes the icode operators in a table, builds operands, links instruction records into a
// block's chain, and prints them as assembly text or as readable dumps. A record goes from the
// block's free list through fill_record into the chain by iInsertAfter or iInsertBefore, and the
// links are indices into the block's yIcode array. For output, yGenIcodeInst takes the mnemonic
// and the operand order from yIoptab and sends one finished line to yDots, while the dump
// functions write to stderr. Rows are found by operator number, so the enum and the table must
// change together.
static_assert(ic::cheat == 9 && ic::divi == 15 && ic::ja == 25 && ic::LabelEh == 36 && ic::Line == 43 &&
              ic::muli == 51 && ic::IPh == 60 && ic::ra == 66 && ic::Stb == 84 && ic::Zextb == 100 &&
              ic::Absf == 107 && ic::Ldd == 116 && ic::Std == 126 && ic::Passd == 131 && ic::Cmpf == 136 &&
              ic::FstpSt0 == 144 && ic::N_OPS == 147,
              "icode operators are numbered as the table below");

namespace {
constexpr std::uint32_t D = IT_D, F = IT_F, I = IT_I, L = IT_L, X = IT_X, RT = IT_RTN, LN = IT_LINE,
                        FI = IT_FILE, CH = IT_CHEAT, LB = IT_LABEL, NO = IT_NONE;

}  // namespace

// Row order is the enum order. A result of IT_NONE makes iPlaceType give reg the operand type: reg
// of Std is IT_D, while Ldd has an IT_I operand and an IT_D reg. The same column decides on which
// side of the operand reg is printed. Names are not unique, since LabelEh and Label share one.
const IopRow yIoptab[ic::N_OPS] = {
    {"addi", 3, I, I, "addl"}, {"addl", 3, L, L, "addl"}, {"andi", 3, I, I, "andl"}, {"andl", 3, L, L, "andl"},
    {"call", 0, RT, NO, "call"}, {"calli", 0, RT, I, "call"}, {"calll", 0, RT, L, "call"},
    {"calls", 0, RT, NO, "call"}, {"callluns", 0, RT, NO, "call"}, {"cheat", 0, CH, NO, "cheat"},
    {"cmpi", 3, I, NO, "cmpl"}, {"cmpl", 3, L, NO, "cmpl"}, {"cmpul", 3, L, NO, "cmpl"},
    {"cnvil", 3, I, L, "cnvil"}, {"cnvli", 3, L, I, "movl"}, {"divi", 3, I, I, "idivl"},
    {"Eca", 3, RT, I, "Eca"}, {"Ecd", 0, LB, I, "Ecd"}, {"Entry", 0, RT, NO, "Entry"},
    {"File", 0, FI, NO, "File"}, {"Gotx", 3, LB, I, "Gotx"}, {"icall", 3, I, NO, "call"},
    {"icalli", 3, I, I, "call"}, {"icalls", 3, I, NO, "call"}, {"ijmp", 3, I, NO, "jmp"},
    {"ja", 0, LB, NO, "ja"}, {"jae", 0, LB, NO, "jae"}, {"jb", 0, LB, NO, "jb"}, {"jbe", 0, LB, NO, "jbe"},
    {"je", 0, LB, NO, "je"}, {"jge", 0, LB, NO, "jge"}, {"jgl", 0, LB, NO, "jg"}, {"jl", 0, LB, NO, "jl"},
    {"jle", 0, LB, NO, "jle"}, {"jmp", 0, LB, NO, "jmp"}, {"jne", 0, LB, NO, "jne"},
    {"Label", 0, LB, NO, "Label"}, {"Label", 0, LB, NO, "Label"},
    {"Ldb", 3, I, I, "movb"}, {"Ldh", 3, I, I, "movw"}, {"Ldi", 3, I, I, "movl"}, {"Ldl", 3, I, L, "movl"},
    {"Lea", 3, I, I, "lea"}, {"Line", 0, LN, NO, "Line"}, {"Ldie", 3, RT, I, "Ldie"},
    {"Ldiv", 3, LB, I, "Ldiv"}, {"movd", 3, D, D, "movl"}, {"movf", 3, F, F, "movl"},
    {"movi", 3, I, I, "movl"}, {"movl", 3, L, L, "movl"}, {"movx", 3, X, X, "movl"},
    {"muli", 3, I, I, "imul"}, {"negi", 3, I, I, "negl"}, {"negl", 3, L, L, "negl"},
    {"noti", 3, I, I, "notl"}, {"notl", 3, L, L, "notl"}, {"ori", 3, I, I, "orl"}, {"orl", 3, L, L, "orl"},
    {"passi", 3, I, NO, "pushl"}, {"passl", 3, L, NO, "pushl"}, {"IPh", 0, NO, NO, "IPh"},
    {"remi", 3, I, I, "rem"}, {"ret", 0, NO, NO, "ret"}, {"reti", 3, I, NO, "reti"},
    {"retl", 3, L, NO, "retl"}, {"rets", 0, NO, NO, "rets"},
    {"ra", 3, I, I, "seta"}, {"rae", 3, I, I, "setae"}, {"rb", 3, I, I, "setb"}, {"rbe", 3, I, I, "setbe"},
    {"re", 3, I, I, "sete"}, {"rge", 3, I, I, "setge"}, {"rgl", 3, I, I, "setg"}, {"rl", 3, I, I, "setl"},
    {"rle", 3, I, I, "setle"}, {"rne", 3, I, I, "setne"},
    {"sextb", 3, I, I, "movsbl"}, {"sexth", 3, I, I, "movswl"}, {"shli", 3, I, I, "shll"},
    {"shll", 3, I, L, "shll"}, {"srai", 3, I, I, "sarl"}, {"sral", 3, I, L, "sarl"},
    {"srli", 3, I, I, "shrl"}, {"srll", 3, I, L, "shrl"},
    {"Stb", 3, I, NO, "movb"}, {"Sth", 3, I, NO, "movw"}, {"Sti", 3, I, NO, "movl"},
    {"Stim", 3, I, NO, "movl"}, {"Stim1", 3, I, NO, "movl"}, {"Stl", 3, L, NO, "movl"},
    {"Subi", 3, I, I, "subl"}, {"Subl", 3, L, L, "subl"}, {"Targd", 0, LB, NO, "targd"},
    {"Targm", 0, LB, NO, "targm"}, {"Tjmp", 3, I, NO, "tjmp"}, {"Ucnvil", 3, I, L, "ucnvil"},
    {"Udivi", 3, I, I, "udivi"}, {"Uremi", 3, I, I, "uremi"}, {"Xori", 3, I, I, "xorl"},
    {"Xorl", 3, L, L, "xorl"}, {"Zextb", 3, I, I, "movzbl"}, {"Zexth", 3, I, I, "movzwl"},
    {"Absd", 3, D, D, "fabs"}, {"Addd", 3, D, D, "fadd"}, {"Subd", 3, D, D, "fsub"},
    {"Muld", 3, D, D, "fmul"}, {"Divd", 3, D, D, "fdiv"}, {"Absf", 3, F, F, "fabs"},
    {"Addf", 3, F, F, "fadd"}, {"Subf", 3, F, F, "fsub"}, {"Mulf", 3, F, F, "fmul"},
    {"Divf", 3, F, F, "fdiv"}, {"Addx", 3, X, X, "fadd"}, {"Subx", 3, X, X, "fsub"},
    {"Mulx", 3, X, X, "fmul"}, {"Divx", 3, X, X, "fdiv"},
    {"Ldd", 3, I, D, "fldl"}, {"Ldf", 3, I, F, "flds"}, {"Fldi", 3, I, D, "fildl"},
    {"Fldl", 3, I, D, "fildll"}, {"Ldx", 3, I, X, "fldt"}, {"Negd", 3, D, D, "fchs"},
    {"Negf", 3, F, F, "fchs"}, {"Negx", 3, X, X, "fchs"}, {"Sqrtd", 3, D, D, "fsqrt"},
    {"Sqrtf", 3, F, F, "fsqrt"}, {"Std", 3, D, NO, "fstpl"}, {"Stf", 3, F, NO, "fstps"},
    {"Stfi", 3, D, NO, "fistpl"}, {"Stfl", 3, D, NO, "fistpll"}, {"Stx", 3, X, NO, "fstpt"},
    {"Passd", 3, D, NO, "fstpl"}, {"Passf", 3, F, NO, "fstps"}, {"Passx", 3, X, NO, "fstpt"},
    {"Retd", 3, D, NO, "Retd"}, {"Retf", 3, F, NO, "Retf"}, {"Cmpf", 3, F, NO, "fcomps"},
    {"Cmpd", 3, D, NO, "fcompl"}, {"Cmpx", 3, X, NO, "fcompp"}, {"Cmpux", 3, X, NO, "fucompp"},
    {"Jp", 0, LB, NO, "jp"}, {"Fxch", 3, F, F, "fxch"}, {"Logf", 3, F, F, "logf"},
    {"Log10f", 3, F, F, "log10f"}, {"FstpSt0", 0, NO, NO, "Fstpst0"},
    {"IcBecome", 0, RT, NO, nullptr}, {"IcIbecome", 3, I, NO, nullptr},
};

// Indexed by register number, so the order must follow R_EAX to R_EDI, with %edx before %ecx, and
// then the x87 stack from 8.
const char *const iRegNm[16] = {"%eax", "%edx", "%ecx", "%ebx", "%ebp", "%esp", "%esi", "%edi",
                                "%st(0)", "%st(1)", "%st(2)", "%st(3)", "%st(4)", "%st(5)", "%st(6)", "%st(7)"};
// Same order without the percent sign, which iRegImage adds. Register 8 therefore shows as %st0 in
// dumps but as %st(0) in assembly text.
const char *const yRegName[16] = {"eax", "edx", "ecx", "ebx", "ebp", "esp", "esi", "edi",
                                  "st0", "st1", "st2", "st3", "st4", "st5", "st6", "st7"};

std::vector<std::vector<IcodeInst>> yIcode;
// Null until set; it must be an open stream before yGenOpnd or yGenIcodeInst runs, as yWriteText
// does not test it.
FILE *yDots;

// The meaning of the arguments shifts with the tag: a is the symbol for T_CONST, the index for
// T_INDEX and the base for the other register forms. Parts the tag lacks keep the defaults of
// Opnd. An omitted symbol argument arrives as 0, not as the -1 that means no symbol, so callers
// must pass -1 themselves.
Opnd iFillOpnd(int mem, std::uint32_t tag, int a, int b, int c, int d, int e)
{
    Opnd o;
    o.tag = tag;
    o.mem = static_cast<std::uint8_t>(mem);
    switch (tag) {
    case T_NONE:
        break;
    case T_CONST:
        o.sym = a, o.disp = b;
        break;
    case T_REG:
        o.base = a;
        break;
    case T_BASED:
        o.base = a, o.sym = b, o.disp = c;
        break;
    case T_INDEX:
        o.index = a, o.scale = static_cast<std::uint8_t>(b), o.sym = c, o.disp = d;
        break;
    case T_FULL:
        o.base = a, o.index = b, o.scale = static_cast<std::uint8_t>(c), o.sym = d, o.disp = e;
        break;
    default:
        yFatal("Unexpected tag (%d) in icodev()", static_cast<int>(tag));
    }
    return o;
}

namespace {
// A free record of BLOCK, growing its array when the free list is empty.
int take_record(int block)
{
    yBlk &b = yCurRtn().blocks.at(block);
    auto &insts = yIcode.at(block);
    if (b.free == -1) {
        std::size_t old = insts.size();
        // Grows by about a quarter plus a few: 0 records become 5, and 5 become 11. Resizing may
        // move the records, so indices stay good but references to records do not.
        insts.resize(old + ((old + 4) >> 2) + 4);
        for (std::size_t i = old; i < insts.size(); ++i) {
            // Each new record is pushed on the free list, so the highest index is handed out
            // first: after growth from 0 to 5, record 4 goes out, then 3.
            insts[i].next = b.free;
            b.free = static_cast<int>(i);
        }
    }
    int n = b.free;
    // While a record is free, its next field links the free list, so it is read here before
    // fill_record resets the record.
    b.free = insts[n].next;
    return n;
}

// Resets the whole record, so no free-list link, marks or eh fields survive from earlier use. Both
// chain links are left at -1 for the caller to set.
int fill_record(int block, std::uint32_t op, int reg, const Opnd &operand)
{
    int n = take_record(block);
    // Bound only after take_record, which may have resized the array.
    IcodeInst &in = yIcode[block][n];
    in = IcodeInst();
    in.op = op;
    in.reg = reg;
    in.opnd = operand;
    return n;
}
}  // namespace

// AFTER must already be in the chain, so this cannot start an empty one. With a chain of 4, 3 and
// record 2 next on the free list, inserting after 4 gives 4, 2, 3 and returns 2.
int iInsertAfter(int block, int after, std::uint32_t op, int reg, const Opnd &operand)
{
    int n = fill_record(block, op, reg, operand);
    yBlk &b = yCurRtn().blocks[block];
    auto &insts = yIcode[block];
    insts[n].prev = after;
    insts[n].next = insts[after].next;
    // With no successor the new record becomes the end of the chain, and the block's last index
    // must follow it.
    if (insts[after].next == -1)
        b.last = n;
    else
        insts[insts[after].next].prev = n;
    // Set last, because the steps above still read the old successor from this link.
    insts[after].next = n;
    return n;
}

// Mirror of iInsertAfter: BEFORE must be in the chain, and the block's first index moves when
// BEFORE was the head.
int iInsertBefore(int block, int before, std::uint32_t op, int reg, const Opnd &operand)
{
    int n = fill_record(block, op, reg, operand);
    yBlk &b = yCurRtn().blocks[block];
    auto &insts = yIcode[block];
    insts[n].next = before;
    insts[n].prev = insts[before].prev;
    if (insts[before].prev == -1)
        b.first = n;
    else
        insts[insts[before].prev].next = n;
    insts[before].prev = n;
    return n;
}

// Shared by the three place accessors in icode.h, which accept only places 0 to 2. It is declared
// noreturn there, so it relies on yFatal not coming back.
void iBadPlace(int place)
{
    yFatal("Unknown place %d for register in InsertRegister in intel3.c", place);
}

namespace {
const char *reg_text(int r) { return r >= 0 && r < 16 ? iRegNm[r] : iRegImage(r); }

// The assembly text is built a line at a time and written with one call.
void append_number(yTextLine &text, int n, bool signed_always = false)
{
    if (signed_always && n >= 0)
        text += '+';
    yAppendDecimal(text, n);
}

// A memory operand comes out as displacement(base,index,factor), for example 8(%ebp,%esi,4), and
// an immediate as $name+4. The operand is appended to the caller's line, so yGenIcodeInst can put
// it before or after the register.
void append_opnd(yTextLine &text, const Opnd &o)
{
    if (o.tag == T_NONE)
        return;
    if (!o.mem) {
        // Without mem, a tag other than T_CONST is written as its base register alone.
        if (o.tag != T_CONST) {
            text += reg_text(o.base);
            return;
        }
        text += '$';
        if (o.sym != -1) {
            text += ysymbol_name(o.sym);
            text += '+';
        }
        append_number(text, o.disp);
        return;
    }
    // Tags are sets of bits, so this test also holds for T_BASED, T_INDEX and T_FULL.
    if (o.tag & T_CONST) {
        if (o.sym != -1) {
            text += ysymbol_name(o.sym);
            if (o.disp != 0)
                append_number(text, o.disp, true);
        } else {
            // Without a symbol a zero displacement is still written, as in 0(%eax).
            append_number(text, o.disp);
        }
    }
    if (o.tag == T_CONST)
        return;
    text += '(';
    if (o.tag & T_REG)
        text += reg_text(o.base);
    if (o.tag & 4) {
        // The comma comes even when there is no base, giving (,%esi,4) for T_INDEX.
        text += ',';
        text += reg_text(o.index);
        if (o.scale != 0) {
            text += ',';
            // The scale is a shift count: 2 is written as the factor 4, and 0 is left out.
            append_number(text, 1 << o.scale);
        }
    }
    text += ')';
}

// One static buffer serves every line, and asking for it again wipes the text in progress. Only
// the outermost output function may call this; helpers take the line as a parameter.
yTextLine &line_buffer()
{
    static yTextLine line;
    line.clear();
    return line;
}
}  // namespace

void yGenOpnd(const Opnd &o)
{
    yTextLine &text = line_buffer();
    append_opnd(text, o);
    yWriteText(text);
}

void yGenIcodeInst(const IcodeInst &in)
{
    const IopRow &row = yIoptab[in.op];
    yTextLine &text = line_buffer();
    text += '\t';
    // IcBecome and IcIbecome have no mnemonic, so their table name is used.
    text += row.text ? row.text : row.name;
    text += '\t';
    // With no result, reg is written first, as in movl %eax, 8(%ebp) for Sti; otherwise it follows
    // the operand as the destination, as in movl 8(%ebp), %eax for Ldi.
    if (row.result == IT_NONE) {
        if (in.reg != R_NONE) {
            text += reg_text(in.reg);
            text += ", ";
        }
        append_opnd(text, in.opnd);
    } else {
        append_opnd(text, in.opnd);
        if (in.reg != R_NONE) {
            // Without an operand there is nothing to separate, so a space replaces the comma.
            text += in.opnd.tag != T_NONE ? ',' : ' ';
            text += ' ';
            text += reg_text(in.reg);
        }
    }
    text += '\n';
    yWriteText(text);
}

// Virtual registers count from R_VIRT, so 16 gives %i0 and 18 gives %i2. R_NONE is not special
// here and would give %i-17, so callers test for it where it can occur. The buffer is static: use
// the text before the next call.
const char *iRegImage(int r)
{
    static ySprintfBuffer image;
    if (r >= 0 && r < R_VIRT)
        return ySprintf(image, nullptr, "%%%s", yRegName[r]);
    return ySprintf(image, nullptr, "%%i%d", r - R_VIRT);
}

// Close to append_opnd but not identical: the scale is printed as the raw shift count, and a zero
// displacement without a symbol is dropped unless the operand is a plain constant.
void yDumpOpnd(const Opnd &o)
{
    if (!o.mem) {
        if (o.tag == T_CONST) {
            std::fputc('$', stderr);
            if (o.sym != -1)
                std::fprintf(stderr, "%s+", ysymbol_name(o.sym));
            std::fprintf(stderr, "%d", o.disp);
            return;
        }
        if (o.tag == T_REG) {
            std::fputs(iRegImage(o.base), stderr);
            return;
        }
        if (o.tag == T_NONE)
            return;
    }
    switch (o.tag) {
    case T_CONST: case T_BASED: case T_INDEX: case T_FULL:
        if (o.sym != -1) {
            std::fputs(ysymbol_name(o.sym), stderr);
            if (o.tag == T_CONST || o.disp != 0)
                std::fprintf(stderr, "%+d", o.disp);
        } else if (o.tag == T_CONST || o.disp != 0) {
            std::fprintf(stderr, "%d", o.disp);
        }
        break;
    case T_REG:
        break;
    default:
        // Reached also by a memory operand tagged T_NONE, since the early return above covers only
        // operands without mem.
        yFatal("\nUnexpected rmsib tag in yDumpOpnd()");
    }
    if (o.tag == T_REG || o.tag == T_BASED)
        std::fprintf(stderr, "(%s)", iRegImage(o.base));
    else if (o.tag == T_INDEX)
        std::fprintf(stderr, "(,%s,%d)", iRegImage(o.index), o.scale);
    else if (o.tag == T_FULL) {
        // Two calls, because both register images would share the one static buffer of iRegImage.
        std::fprintf(stderr, "(%s,", iRegImage(o.base));
        std::fprintf(stderr, "%s,%d)", iRegImage(o.index), o.scale);
    }
}

// Markers get a layout of their own; other operators, LabelEh among them, use the table name and
// the operand order of yGenIcodeInst.
void yDumpIcodeInst(const IcodeInst &in)
{
    switch (in.op) {
    case ic::Entry: case ic::Label:
        std::fprintf(stderr, "\t%s:\n", ysymbol_name(in.opnd.sym));
        return;
    case ic::Line:
        std::fprintf(stderr, "/ Line: %d\n", in.opnd.disp);
        return;
    case ic::File:
        std::fprintf(stderr, "/ File: %s\n", ysymbol_name(in.opnd.sym));
        return;
    default:
        break;
    }
    std::fprintf(stderr, "\t\t%s\t", yIopName(in.op));
    if (yIoptab[in.op].result == IT_NONE) {
        if (in.reg != R_NONE)
            std::fprintf(stderr, "%s, ", iRegImage(in.reg));
        yDumpOpnd(in.opnd);
    } else {
        yDumpOpnd(in.opnd);
        if (in.reg != R_NONE)
            std::fprintf(stderr, "%c %s", in.opnd.tag != T_NONE ? ',' : ' ', iRegImage(in.reg));
    }
    std::fputc('\n', stderr);
}

// Prints through LAST inclusive. If LAST is not met, the walk runs to the end of the chain, and a
// FIRST of -1 prints nothing.
void yDumpIcodeCv(const std::vector<IcodeInst> &insts, int first, int last)
{
    for (int i = first; i != -1; i = insts[i].next) {
        std::fprintf(stderr, "\t[%d]", i);
        yDumpIcodeInst(insts[i]);
        if (i == last)
            break;
    }
}

// N is a register number, shown less R_VIRT. For N 18 and a memory operand with displacement 8,
// base %eax, index 16 and scale 2, the line reads r2 <- *(8+%eax+%i0<<2).
void printIopnd(const Opnd &o, int n)
{
    std::fprintf(stderr, "r%d <- \t", n - R_VIRT);
    if (o.mem)
        std::fputs("*(", stderr);
    // Records whether something has been printed, so that a plus sign comes only between parts.
    bool part = false;
    if (o.tag & T_CONST) {
        if (o.sym != -1)
            std::fprintf(stderr, "%s+", ysymbol_name(o.sym));
        std::fprintf(stderr, "%d", o.disp);
        part = true;
    }
    if (o.tag & T_REG) {
        std::fprintf(stderr, "%s%s", part ? "+" : "", iRegImage(o.base));
        part = true;
    }
    if (o.tag & 4)
        std::fprintf(stderr, "%s%s<<%d", part ? "+" : "", iRegImage(o.index), o.scale);
    if (o.mem)
        std::fputc(')', stderr);
    std::fputc('\n', stderr);
}
