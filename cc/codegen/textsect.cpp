// The object walk: a routine's final icode encoded into the text buffer, the same expansions
// as the assembly text with the encoding choices of the direct object. Labels and entries are
// defined at buffer offsets; cross-references become relocations and fix-ups.
#include <cstdio>
#include <utility>
#include <vector>

#include "encode.h"
#include "ert.h"
#include "firstexp.h"
#include "frame.h"
#include "grist.h"
#include "objcode.h"
#include "objmodel.h"
#include "options.h"
#include "regalloc.h"
#include "secondexp.h"
#include "symtab.h"
#include "textbuf.h"
#include "xlate.h"
#include "ysupport.h"

namespace {
// The walk's state: the pushed-argument count lives for the whole compilation, the rest for
// one routine.
int pushed;
struct Walk {
    // True while an x87 load, store or register move has been emitted whose pending exception no
    // later instruction has yet checked. encode() emits the fwait byte 0x9B before the next
    // instruction that wait_class() puts in Flush.
    bool wait = false;
    // Set by Stim, which only notes the constant, and cleared by Stim1, which brings the address
    // and emits the store.
    bool stim = false;
    std::int32_t stim_value = 0;
    // Byte offset into the routine's counter array. It grows by 4 with each _mcount call, so a
    // second entry of the same routine counts in the next word.
    int prof_offset = 0;
    // The prologue asks for a profiling call that yTextSection() emits after the last instruction
    // of that block.
    bool pic_prof = false;
    // Index of the global entry whose size is still open, or -1 when there is none.
    int current_entry = -1;
    // Set by Tjmp and cleared by the next Label. That label belongs to the jump table, so encode()
    // leaves its definition to emit_table().
    bool yJtFlag = false;
    std::vector<std::pair<int, int>> jump_tables;  // block and index of each Tjmp
    // Bytes of frame below %ebp before the saved registers, which are stored directly under it.
    int frame = 0;
    std::vector<int> saved;  // the callee-saved registers stored by the prologue
    std::size_t bracket = 0;  // the next of yEhBracketLabels
} w;

Opnd frame_slot(std::int32_t disp) { return iFillOpnd(1, T_BASED, R_EBP, -1, disp); }
Opnd stack_top() { return iFillOpnd(1, T_BASED, R_ESP, -1, 0); }
bool is_reg(const Opnd &o, int r) { return !o.mem && o.tag == T_REG && o.base == r; }

// The operand moved to its high word.
Opnd high(const Opnd &o)
{
    Opnd h = o;
    // A 64-bit value has its low word first in memory, so the high word lies 4 bytes up. In
    // registers it is a pair of consecutive numbers, low word in the first.
    if (o.mem)
        h.disp += 4;
    else if (o.tag == T_REG)
        h.base = o.base + 1;
    return h;
}

// Gives the symbol the current end of the buffer as its offset. Call it before emitting the
// instruction that the label should name, since the offset is taken at once.
void define(int sym)
{
    ySymbol &s = ySym.at(sym);
    s.section = ySecInfo[SecText].number;
    s.offset = yText.length;
    s.flags |= SymDefined;
}

// A fresh label defined here; its symbol.
int label_here()
{
    int sym = yLab.at(yInventLabel()).symbol;
    define(sym);
    return sym;
}

// The word's value is the symbol plus, less the symbol minus, with the addend added. The fix-up
// takes yText.length as its place, so it has to be recorded before the placeholder word is
// emitted.
void fixup_word(int plus, int minus, std::uint32_t addend)
{
    yRecordFixup(FixWord, static_cast<int>(ySecInfo[SecText].number), yText.length, plus, minus, addend);
    emitWord(0);
}

// The size runs from the entry's own offset to the current end of the buffer. With no open entry
// this does nothing, so prologue() may call it at the first entry too.
void close_entry()
{
    if (w.current_entry == -1)
        return;
    const ySymbol &s = ySym.at(yEntrySymbol(w.current_entry));
    ySetEntrySize(w.current_entry, static_cast<std::int32_t>(yText.length - s.offset));
    w.current_entry = -1;
}

int referenced_symbol(const char *name)
{
    int sym = ySeSymbol(name);
    ySym[sym].flags |= SymReferenced;
    return sym;
}

// The name is built from the routine number, so the entries of one routine share one array and
// differ just in w.prof_offset.
int counter_array()
{
    char name[40];
    std::snprintf(name, sizeof name, ".L_mcountArray.%d", yCurRtn().number);
    return referenced_symbol(name);
}

void call_mcount(std::uint32_t kind)
{
    // 0xE8 is a call with a 32-bit displacement. The relocation is relative to the start of that
    // field, but the processor counts from the end of the instruction, 4 bytes later, hence the
    // addend of -4.
    emitByte(0xE8);
    textReloc(kind, referenced_symbol("_mcount"));
    emitWord(static_cast<std::uint32_t>(-4));
    w.prof_offset += 4;
}

// Alignment comes first, so that the symbol is defined at the aligned address and not in front of
// the padding. The earlier entry is closed before current_entry is replaced, or its size would be
// lost.
void prologue(const IcodeInst &in)
{
    padText(16);
    int sym = in.opnd.sym;
    if (ySym.at(sym).flags & SymGlobal) {
        close_entry();
        w.current_entry = ySym[sym].index;
    }
    define(sym);
    // These three bytes are push %ebp and mov %esp,%ebp. The slots below are addressed from %ebp,
    // so later pushes of arguments do not move them.
    emitByte(0x55);
    emitByte(0x8B);
    emitByte(0xEC);
    // The stack drops by the frame and the saved registers in one step. With a frame of 8 and two
    // registers, 16 is subtracted and the registers go to -12 and -16 from %ebp.
    auto n = static_cast<std::int32_t>(w.saved.size());
    if (w.frame > 0 || yHasHandlers || n > 0)
        genIop(xi::sub, R_ESP, iConstOpnd(w.frame + 4 * n));
    // Keeps the settled stack pointer at the bottom of the frame. LabelEh reloads %esp from this
    // same slot, so the two places must agree.
    if (yHasHandlers)
        genIop(xi::movl_store, R_ESP, frame_slot(-w.frame));
    for (std::int32_t k = 0; k < n; ++k)
        genIop(xi::movl_store, w.saved[k], frame_slot(-(w.frame + 4 * (k + 1))));
    if (!yProfile)
        return;
    // The position-independent call goes through %ebx, which this point of the prologue has not
    // loaded. The request is therefore left for the end of the block.
    if (yPic) {
        w.pic_prof = true;
        return;
    }
    // This is mov $imm32,%edx. The absolute relocation adds the array's address to the word
    // already there, so %edx points at this entry's counter when _mcount is called.
    emitByte(static_cast<std::uint8_t>(0xB8 + yRegCode(R_EDX)));
    textReloc(RelAbs, counter_array());
    emitWord(static_cast<std::uint32_t>(w.prof_offset));
    call_mcount(RelPc);
}

void pic_profiling()
{
    // The two bytes are a load of %edx from %ebx plus a 32-bit displacement, so %ebx must already
    // hold the address of the global offset table.
    emitByte(0x8B);
    emitByte(0x93);
    textReloc(RelGot, counter_array());
    emitWord(static_cast<std::uint32_t>(w.prof_offset));
    call_mcount(RelPlt);
}

void reload_saved()
{
    // Reads the same slots that prologue() wrote, so the two formulas must change together. It has
    // to run before the leave instruction (0xC9), which gives %ebp back to the caller.
    for (std::size_t k = 0; k < w.saved.size(); ++k)
        genIop(xi::movl_load, w.saved[k], frame_slot(-(w.frame + 4 * static_cast<std::int32_t>(k + 1))));
}

bool needs_plt(int sym) { return yPic && !(ySym.at(sym).flags & SymLocal); }

// The label of an exception bracket here: the one the text walk printed for the same place,
// else a fresh one.
int bracket_label()
{
    // Labels of the text walk are taken strictly in turn, so this walk must ask for brackets in
    // the same order: the start and then the end of each call that has a handler.
    if (w.bracket == yEhBracketLabels.size())
        return label_here();
    int sym = yLab.at(yEhBracketLabels[w.bracket++]).symbol;
    define(sym);
    return sym;
}

// Emits the call, removes the arguments still on the stack and brackets both for the exception
// table. The question whether the range is already registered is settled before the first
// bracket_label(), because that call advances w.bracket.
void call(const IcodeInst &in)
{
    // ranges the text walk registered stand for both forms
    bool registered = w.bracket < yEhBracketLabels.size();
    int start = in.ehLabel != -1 ? bracket_label() : -1;
    int words = pushed;
    switch (in.op) {
    case ic::call: case ic::calls: case ic::callluns:
        genIop(xi::call, R_NONE, in.opnd);
        break;
    default:  // icall, icalls
        // The 2 in the register field of opcode 0xFF selects the indirect call; the 4 used for
        // jumps elsewhere selects the indirect jump.
        GenRmsib(0xFF, 2 << 3, in.opnd);
        break;
    }
    // The routine called here returns with ret 4, as encode() emits for rets, and so has removed
    // one word itself. With three words pushed, the caller adds 8 to %esp and not 12.
    if (in.op == ic::calls || in.op == ic::icalls)
        --words;
    if (in.op != ic::callluns && words > 0)
        genIop(xi::add, R_ESP, iConstOpnd(4 * words));
    // The count is reset after callluns as well, although that form leaves its words on the stack.
    pushed = 0;
    if (start == -1)
        return;
    int end = bracket_label();
    if (!registered)
        yExceptionRange(start, 0, end, 0, yLab.at(in.ehLabel).symbol, in.ehSym);
}

void pass_float(const IcodeInst &in, int size)
{
    const Opnd &o = in.opnd;
    if (o.mem) {
        // Pushing runs from the highest word down, so the value lies in memory order at the new
        // %esp. For 8 bytes, the word at offset 4 goes first and the one at 0 second.
        for (int k = size / 4 - 1; k >= 0; --k) {
            Opnd word = o;
            word.disp += 4 * k;
            genIop(xi::push, R_NONE, word);
        }
    } else {
        // x87 can store with a pop from the top of its stack alone, so another register is first
        // exchanged to the top. The room is made by hand because there is no push for these
        // registers. An extended value takes 12 bytes, of which the store writes 10.
        if (o.base != R_ST0)
            genFop(xf::fxch, o);
        genIop(xi::sub, R_ESP, iConstOpnd(size));
        genFop(size == 4 ? xf::fstp_m32 : size == 8 ? xf::fstp_m64 : xf::fstp_m80, stack_top());
    }
    pushed += size / 4;
}

// Two registers as ModR/M with SRC in the register field and DST as r/m.
void regs(std::uint8_t opcode, int src, int dst)
{
    emitByte(opcode);
    // The two high bits 0xC0 select the form with registers on both sides. The source code is
    // shifted into bits 3 to 5 and the destination sits in bits 0 to 2.
    emitByte(static_cast<std::uint8_t>(0xC0 | yRegCode(src) << 3 | yRegCode(dst)));
}
void move(int src, int dst) { genIop(xi::movl_load, dst, iRegOpnd(src)); }
// Subtracts the register from itself, which gives zero in two bytes. It changes the flags, and
// shift_pair() counts on the length.
void clear(int r) { regs(0x2B, r, r); }

// The 64-bit shifts; the count is a constant or in %ecx.
void shift_pair(const IcodeInst &in)
{
    int r = in.reg, h = in.reg + 1;
    const Opnd &o = in.opnd;
    bool left = in.op == ic::shll, arith = in.op == ic::sral;
    int single = left ? xi::shl : arith ? xi::sar : xi::shr;
    std::uint8_t dbl = left ? 0xA4 : 0xAC;  // shld, shrd by a count byte; +1 by %cl
    int from = left ? r : h, to = left ? h : r;
    if (o.mem || o.tag != T_CONST) {
        int c = yRegCode(o.base);
        // These bytes compare the count with 32 and jump ahead if it is less. The skipped part is
        // a 3-byte subtraction of 32, a 2-byte move and a 2-byte clear, or a 3-byte sar for the
        // arithmetic case. That makes the distances 7 and 8, so a change to the skipped
        // instructions must change them too.
        emitByte(0x83);
        emitByte(static_cast<std::uint8_t>(0xF8 + c));
        emitByte(0x20);
        emitByte(0x7C);
        emitByte(arith ? 0x08 : 0x07);
        emitByte(0x83);
        emitByte(static_cast<std::uint8_t>(0xE8 + c));
        emitByte(0x20);
        // For counts of 32 and more a whole word moves across first, and the common shifts below
        // do the rest. A left shift by 40 leaves 8 in the count, puts the low word in h, clears r
        // and then shifts h by 8.
        move(from, to);
        if (arith)
            genIop(xi::sar, h, iConstOpnd(31));
        else
            clear(from);
        // The double shift must come before the single one, because it reads the bits of the
        // giving word that the single shift destroys.
        emitByte(0x0F);
        regs(static_cast<std::uint8_t>(dbl + 1), from, to);
        genIop(single, left ? r : h, iRegOpnd(R_ECX));
        return;
    }
    int c = o.disp;
    // With a constant count the choice is made here and no compare is emitted. A logical right
    // shift by 40 copies h to r, sets h to 0 and shifts r by 8; one by exactly 32 needs no further
    // shift.
    if (c >= 32) {
        move(from, to);
        // Shifting right by 31 spreads the sign bit over the whole high word, which is what an
        // arithmetic shift leaves there.
        if (arith)
            genIop(xi::sar, h, iConstOpnd(31));
        else
            genIop(xi::movl_load, from, iConstOpnd(0));
        if (left)
            genIop(xi::shl, h, iConstOpnd(c % 32));
        else if (c > 32)
            genIop(single, r, iConstOpnd(c - 32));
        return;
    }
    emitByte(0x0F);
    regs(dbl, from, to);
    emitByte(static_cast<std::uint8_t>(c));
    genIop(single, left ? r : h, o);
}

// The low words go first because adc and sbb take the carry or borrow that the low operation
// leaves. Nothing that changes the flags may be put between the two. For the bitwise operators the
// order has no effect.
void long_binary(int low, int high_row, const IcodeInst &in)
{
    genIop(low, in.reg, in.opnd);
    genIop(high_row, in.reg + 1, high(in.opnd));
}

// If the high words differ, the jump leaves with the flags of that comparison. If they are equal,
// the low words are compared and their flags remain. The label is defined directly behind, so both
// paths reach the following conditional with flags set.
void long_compare(const IcodeInst &in)
{
    genIop(xi::cmp, in.reg + 1, high(in.opnd));
    int label = yLab.at(yInventLabel()).symbol;
    genIop(xi::jne, R_NONE, iFillOpnd(1, T_CONST, label, 0));
    genIop(xi::cmp, in.reg, in.opnd);
    define(label);
}

// In 32-bit code just the first four registers have a low byte that can be named. Another register
// here is a fatal error, since its code would select a different byte register.
void byte_register(int r, const char *format, const char *what)
{
    if (r < R_EAX || r > R_EBX)
        yFatal(format, iRegImage(r), what);
}

void lea(const IcodeInst &in)
{
    const Opnd &o = in.opnd;
    int r = in.reg;
    // An address formed from the target register itself becomes plain arithmetic: a displacement
    // of 1 is inc, -1 is dec, -8 is sub 8 and 12 is add 12. Unlike lea these change the flags, so
    // no flags may be live across such a Lea.
    if (o.tag == T_BASED && o.sym == -1 && o.base == r) {
        if (o.disp == 1)
            return genIop(xi::inc, r, o);
        if (o.disp == -1)
            return genIop(xi::dec, r, o);
        if (o.disp < 0)
            return genIop(xi::sub, r, iConstOpnd(-o.disp));
        return genIop(xi::add, r, iConstOpnd(o.disp));
    }
    // Base plus unscaled index with the target as one of the two is an add of the other. If both
    // are the target, the register is added to itself and so doubled.
    if (o.tag == T_FULL && o.sym == -1 && o.disp == 0 && o.scale == 0 && (o.base == r || o.index == r))
        return genIop(xi::add, r, iRegOpnd(o.base == r ? o.index : o.base));
    genIop(xi::lea, r, o);
}

// The x87 stack register R as an operand.
Opnd st(int r) { return iRegOpnd(r); }

void fxch_unless_top(int r)
{
    if (r != R_ST0)
        genFop(xf::fxch, st(r));
}

// One x87 arithmetic instruction by its rows: popping, memory, plain.
void fbin(const IcodeInst &in, int pop, int memory, int plain)
{
    if (in.opnd.mem)
        genFop(memory, in.opnd);
    else if (in.reg == R_ST0)
        genFop(plain, st(R_ST0 + 1));
    else
        genFop(pop, st(in.reg));
}

void fbin_rows(const IcodeInst &in)
{
    struct Rows {
        std::uint32_t d, f, x;
        int pop, m64, m32, plain;
    };
    // Subtraction and division need two register rows because order matters. The e8 and f8 forms
    // compute st(i) op st(0), and the e0 and f0 forms st(0) op st(i). fbin() chooses so that the
    // target register is the left operand in both cases. Addition and multiplication use one row
    // for both.
    static const Rows rows[] = {
        {ic::Addd, ic::Addf, ic::Addx, xf::faddp, xf::fadd_m64, xf::fadd_m32, xf::faddp},
        {ic::Subd, ic::Subf, ic::Subx, xf::sub_de_e8, xf::fsub_m64, xf::fsub_m32, xf::sub_de_e0},
        {ic::Muld, ic::Mulf, ic::Mulx, xf::fmulp, xf::fmul_m64, xf::fmul_m32, xf::fmulp},
        {ic::Divd, ic::Divf, ic::Divx, xf::div_de_f8, xf::fdiv_m64, xf::fdiv_m32, xf::div_de_f0},
    };
    for (const Rows &r : rows)
        if (in.op == r.d || in.op == r.f || in.op == r.x)
            return fbin(in, r.pop, in.op == r.f ? r.m32 : r.m64, r.plain);
}

// An x87 operation on R, exchanged to the top around it.
void around_top(int r, void (*operation)())
{
    // The second exchange puts the result back in R and returns the former top to its place, so
    // later instructions find the stack order they expect.
    fxch_unless_top(r);
    operation();
    fxch_unless_top(r);
}

void float_compare(const IcodeInst &in)
{
    if (in.opnd.mem) {
        genFop(in.op == ic::Cmpf ? xf::fcomp_m32 : xf::fcomp_m64, in.opnd);
    } else {
        // The two values are expected in the top two places. The exchange puts the target
        // register's value on top, as the left operand of the comparison. The compare then pops
        // both.
        if (in.reg != R_ST0)
            genFop(xf::fxch, st(R_ST0 + 1));
        if (in.op == ic::Cmpux) {
            // DA E9 is fucompp, the unordered compare, which raises no invalid exception for a
            // quiet NaN.
            emitByte(0xDA);
            emitByte(0xE9);
        } else {
            genFop(xf::fcompp, st(R_ST0 + 1));
        }
    }
    // The bytes are fwait and fnstsw %ax, and sahf then copies %ah into the processor flags. The
    // result is thus read with the unsigned conditions and the parity condition, and the old
    // contents of %eax are lost.
    emitByte(0x9B);
    emitByte(0xDF);
    emitByte(0xE0);
    genIop(xi::sahf, R_NONE, Opnd());
}

// How an instruction meets the wait rule.
enum class Wait { Flush, Set, Clear, Keep };

// An x87 exception shows up at the next waiting x87 instruction or at an fwait. Loads and stores
// therefore leave a wait due, arithmetic clears it by checking for itself, and integer
// instructions and labels get the fwait in front. Things that emit no code keep the state as it
// is.
Wait wait_class(const IcodeInst &in)
{
    switch (in.op) {
    case ic::movd: case ic::movf: case ic::movx:
        return is_reg(in.opnd, in.reg) ? Wait::Keep : Wait::Set;
    case ic::Ldd: case ic::Ldf: case ic::Fldi: case ic::Fldl: case ic::Ldx:
    case ic::Std: case ic::Stf: case ic::Stfi: case ic::Stfl: case ic::Stx:
        return Wait::Set;
    case ic::Absd: case ic::Absf: case ic::Negd: case ic::Negf: case ic::Negx: case ic::Sqrtd: case ic::Sqrtf:
    case ic::Logf: case ic::Log10f: case ic::Fxch: case ic::Cmpf: case ic::Cmpd: case ic::Cmpx: case ic::Cmpux:
    case ic::FstpSt0:
        return Wait::Clear;
    // Stim1 can keep the state because Stim falls under the default and has already flushed the
    // wait.
    case ic::cheat: case ic::File: case ic::Line: case ic::IPh: case ic::Targd: case ic::Targm: case ic::Stim1:
        return Wait::Keep;
    case ic::Ldi: case ic::movi: case ic::Sti: case ic::Ldl: case ic::movl: case ic::Stl:
        return is_reg(in.opnd, in.reg) ? Wait::Keep : Wait::Flush;  // an omitted move is no instruction
    default:
        // Relies on the arithmetic operators Addd to Divx being numbered without a foreign
        // operator between them.
        return in.op >= ic::Addd && in.op <= ic::Divx ? Wait::Clear : Wait::Flush;
    }
}

[[noreturn]] void unexpected(const IcodeInst &in)
{
    // An operator number outside the table cannot be dumped as an instruction, so just the number
    // is printed.
    if (in.op < ic::N_OPS)
        yDumpIcodeInst(in);
    else
        std::fprintf(stderr, "\t\top %u\n", in.op);
    yFatal("Unexpected OP");
}

int set_row(std::uint32_t op)
{
    switch (op) {
    case ic::rge: return xi::setge;
    case ic::rgl: return xi::setg;  // the rows run setg, setge; the operators rge, rgl
    // The remaining operators are mapped by their distance from ra, so both lists must keep the
    // same order apart from the swapped pair above.
    default: return xi::seta + static_cast<int>(op - ic::ra);
    }
}
int jump_row(std::uint32_t op)
{
    switch (op) {
    case ic::ja: return xi::ja;
    case ic::jae: return xi::jae;
    case ic::jb: return xi::jb;
    case ic::jbe: return xi::jbe;
    case ic::je: return xi::je;
    case ic::jge: return xi::jge;
    case ic::jgl: return xi::jg;
    case ic::jl: return xi::jl;
    case ic::jle: return xi::jle;
    case ic::jne: return xi::jne;
    // encode() sends just the listed jumps here, so what reaches the default is Jp.
    default: return xi::jp;
    }
}
int generic_row(std::uint32_t op)
{
    switch (op) {
    case ic::addi: return xi::add;
    case ic::andi: return xi::and_;
    case ic::ori: return xi::or_;
    case ic::Subi: return xi::sub;
    case ic::Xori: return xi::xor_;
    case ic::muli: return xi::imul;
    case ic::cmpi: return xi::cmp;
    case ic::negi: return xi::neg;
    case ic::noti: return xi::not_;
    case ic::sextb: return xi::movsbl;
    case ic::sexth: return xi::movswl;
    case ic::Zextb: return xi::movzbl;
    case ic::Zexth: return xi::movzwl;
    case ic::shli: return xi::shl;
    case ic::srai: return xi::sar;
    case ic::srli: return xi::shr;
    case ic::Ldb: return xi::movsbl;
    case ic::Ldh: return xi::movswl;
    default: return xi::movl_load;  // cnvli
    }
}

// Settles a pending fwait first, so that its byte comes before the instruction and also before a
// label is defined. Then it emits the expansion of one instruction. Operators without an expansion
// end in unexpected().
void encode(int block, int index)
{
    const IcodeInst &in = yIcode[block][index];
    if (in.op >= ic::N_OPS)
        unexpected(in);
    switch (wait_class(in)) {
    case Wait::Flush:
        if (w.wait)
            emitByte(0x9B);
        w.wait = false;
        break;
    case Wait::Set:
        w.wait = true;
        break;
    case Wait::Clear:
        w.wait = false;
        break;
    case Wait::Keep:
        break;
    }
    const Opnd &o = in.opnd;
    int r = in.reg;
    switch (in.op) {
    case ic::Entry:
        return prologue(in);
    case ic::ret: case ic::reti: case ic::rets:
        reload_saved();
        emitByte(0xC9);
        // The return of rets removes 4 bytes of arguments, the word that call() leaves out of its
        // cleanup after calls and icalls.
        if (in.op != ic::rets)
            return emitByte(0xC3);
        emitByte(0xC2);
        return emitHalf(4);
    case ic::IcBecome:
        // A jump in place of a call and return: the frame is taken down first, so the target finds
        // the stack as this routine's caller left it and returns straight to that caller.
        reload_saved();
        emitByte(0xC9);
        emitByte(0xE9);
        textReloc(needs_plt(o.sym) ? RelPlt : RelPc, o.sym);
        emitWord(static_cast<std::uint32_t>(-4));
        return padText(4);
    case ic::IcIbecome:
        reload_saved();
        emitByte(0xC9);
        // The operand is read after the registers are restored and the frame is gone, so it must
        // not depend on %ebp or on a restored register.
        return GenRmsib(0xFF, 4 << 3, o);
    case ic::call: case ic::calls: case ic::callluns: case ic::icall: case ic::icalls:
        return call(in);
    case ic::passi:
        ++pushed;
        return genIop(xi::push, R_NONE, o);
    case ic::passl:
        pushed += 2;
        // The high word is pushed first, which leaves the low word at the lower address.
        genIop(xi::push, R_NONE, high(o));
        return genIop(xi::push, R_NONE, o);
    case ic::Passd: return pass_float(in, 8);
    case ic::Passf: return pass_float(in, 4);
    case ic::Passx: return pass_float(in, 12);
    case ic::Eca: {
        // Calls the next instruction, so the return address pushed is that of the pop, and the
        // label must be defined exactly there. The pop brings this address into r, and the added
        // word is o.sym less the label plus o.disp. The sum is the run-time address of o.sym plus
        // o.disp, wherever the code is loaded.
        emitByte(0xE8);
        emitWord(0);
        int l = label_here();
        genIop(xi::pop, r, iRegOpnd(r));
        emitByte(0x81);
        emitByte(static_cast<std::uint8_t>(0xC0 + yRegCode(r)));
        return fixup_word(o.sym, l, static_cast<std::uint32_t>(o.disp));
    }
    case ic::Ecd:
        emitByte(static_cast<std::uint8_t>(0xB8 + yRegCode(r)));
        // Here o.disp is a second symbol and not a number; the register receives the distance
        // between the two.
        return fixup_word(o.sym, o.disp, 0);
    case ic::Gotx:
        emitByte(static_cast<std::uint8_t>(0xB8 + yRegCode(r)));
        // Two records act on the same word. The relocation gives the table's address less the
        // place of the word; the fix-up adds that place and subtracts o.sym. What remains is the
        // distance from o.sym to the global offset table. Both must be recorded before the word is
        // emitted.
        yRecordFixup(FixWord, static_cast<int>(ySecInfo[SecText].number), yText.length, -1, o.sym, yText.length);
        textReloc(RelGotPc, referenced_symbol("_GLOBAL_OFFSET_TABLE_"));
        return emitWord(0);
    case ic::Ldie: case ic::Ldiv:
        emitByte(0x8B);
        // The mode bits 0x80 force a 32-bit displacement, since the relocation needs a full word.
        // With %esp as base the encoding demands an extra byte, 0x24, before the displacement.
        emitByte(static_cast<std::uint8_t>(0x80 | yRegCode(r) << 3 | yRegCode(o.base)));
        if (o.base == R_ESP)
            emitByte(0x24);
        textReloc(RelGot, o.sym);
        return emitWord(0);
    case ic::ja: case ic::jae: case ic::jb: case ic::jbe: case ic::je: case ic::jge: case ic::jgl: case ic::jl:
    case ic::jle: case ic::jne: case ic::Jp:
        return genIop(jump_row(in.op), R_NONE, o);
    case ic::jmp:
        return genIop(xi::jmp, R_NONE, o);
    case ic::Tjmp:
        // The table itself is written after the routine's code. Its place is kept here, and the
        // target instructions that follow emit nothing during the main walk.
        w.jump_tables.emplace_back(block, index);
        w.yJtFlag = true;
        return GenRmsib(0xFF, 4 << 3, o);
    case ic::ijmp:
        return GenRmsib(0xFF, 4 << 3, o);
    case ic::Label:
        if (w.yJtFlag) {
            w.yJtFlag = false;
            return;
        }
        return define(o.sym);
    case ic::LabelEh:
        define(o.sym);
        // On arrival in a handler %esp may be anywhere below the frame. The value that the
        // prologue stored in this slot is loaded again through %ebp.
        return genIop(xi::movl_load, R_ESP, frame_slot(-w.frame));
    case ic::File: case ic::Line: case ic::IPh: case ic::Targd: case ic::Targm:
        return;
    case ic::Ldi: case ic::movi:
        // wait_class() makes the same test and answers Keep, so a move that emits nothing does not
        // flush the wait either. Change both together.
        if (is_reg(o, r))
            return;
        return genIop(xi::movl_load, r, o);
    case ic::Sti:
        if (is_reg(o, r))
            return;
        return genIop(xi::movl_store, r, o);
    case ic::Stb:
        byte_register(r, "\nUnexpected register %s in IStb (%s)", "movb");
        return genIop(xi::movb_store, r, o);
    case ic::Sth:
        byte_register(r, "\nUnexpected register %s in ISth (%s)", "movw");
        return genIop(xi::movw_store, r, o);
    case ic::Stim:
        w.stim = true;
        w.stim_value = o.disp;
        return;
    case ic::Stim1:
        if (!w.stim)
            yFatal("Bad immediate store!");
        w.stim = false;
        // 0xC7 stores an immediate, and the constant follows the address bytes, so the order of
        // these two calls is fixed.
        GenRmsib(0xC7, 0, o);
        return emitWord(static_cast<std::uint32_t>(w.stim_value));
    case ic::Lea:
        return lea(in);
    case ic::ra: case ic::rae: case ic::rb: case ic::rbe: case ic::re: case ic::rge: case ic::rgl: case ic::rl:
    case ic::rle: case ic::rne:
        if (r < R_EAX || r > R_EBX)
            yFatal("\nUnexpected register %d in %d", r, set_row(in.op));
        // The set instruction writes just the low byte, 0 or 1. The movsbl behind it widens that
        // to the full register and leaves the value the same.
        genIop(set_row(in.op), r, o);
        emitByte(0x0F);
        return regs(0xBE, r, r);
    case ic::divi: case ic::remi:
        // The dividend is taken from %eax, and cltd spreads its sign into %edx. idiv leaves the
        // quotient in %eax and the remainder in %edx, so only the remainder is moved. The divisor
        // must not be in %edx, which is overwritten first.
        genIop(xi::cltd, R_NONE, o);
        genIop(xi::idiv, R_NONE, o);
        if (in.op == ic::remi)
            move(R_EDX, r);
        return;
    case ic::Udivi: case ic::Uremi:
        clear(R_EDX);
        genIop(xi::div, R_NONE, o);
        if (in.op == ic::Uremi)
            move(R_EDX, r);
        return;
    case ic::addl: return long_binary(xi::add, xi::adc, in);
    case ic::andl: return long_binary(xi::and_, xi::and_, in);
    case ic::orl: return long_binary(xi::or_, xi::or_, in);
    case ic::Subl: return long_binary(xi::sub, xi::sbb, in);
    case ic::Xorl: return long_binary(xi::xor_, xi::xor_, in);
    case ic::cmpl: case ic::cmpul:
        return long_compare(in);
    case ic::negl:
        // neg sets the carry unless the low word was 0, and cmc inverts it. So 1 is added to the
        // inverted high word exactly when the low word is 0. For the value 1 both words become
        // ffffffff; for 0 the high word goes from ffffffff back to 0.
        genIop(xi::not_, r + 1, o);
        genIop(xi::neg, r, o);
        emitByte(0xF5);  // cmc
        return genIop(xi::adc, r + 1, iConstOpnd(0));
    case ic::notl:
        genIop(xi::not_, r, o);
        return genIop(xi::not_, r + 1, o);
    case ic::cnvil:
        // Loads the word into the high half, copies it to the low half and then reduces the high
        // half to copies of its sign. For -5 the high word becomes ffffffff.
        genIop(xi::movl_load, r + 1, o);
        move(r + 1, r);
        return genIop(xi::sar, r + 1, iConstOpnd(31));
    case ic::Ucnvil:
        genIop(xi::movl_load, r, o);
        return genIop(xi::movl_load, r + 1, iConstOpnd(0));
    case ic::Ldl: case ic::movl:
        if (is_reg(o, r))
            return;
        genIop(xi::movl_load, r, o);
        return genIop(xi::movl_load, r + 1, high(o));
    case ic::Stl:
        if (is_reg(o, r))
            return;
        genIop(xi::movl_store, r, o);
        return genIop(xi::movl_store, r + 1, high(o));
    case ic::shll: case ic::sral: case ic::srll:
        return shift_pair(in);
    case ic::addi: case ic::andi: case ic::ori: case ic::Subi: case ic::Xori: case ic::muli: case ic::cmpi:
    case ic::negi: case ic::noti: case ic::sextb: case ic::sexth: case ic::Zextb: case ic::Zexth: case ic::shli:
    case ic::srai: case ic::srli: case ic::Ldb: case ic::Ldh: case ic::cnvli:
        return genIop(generic_row(in.op), r, o);
    case ic::movd: case ic::movf: case ic::movx:
        if (is_reg(o, r))
            return;
        // fld pushes a copy. For a target other than the top, fstp writes the copy there and pops
        // it again, so the depth of the stack does not change.
        genFop(xf::fld_st, o);
        if (r != R_ST0)
            genFop(xf::fstp_st, st(r));
        return;
    case ic::Ldd: return genFop(xf::fld_m64, o);
    case ic::Ldf: return genFop(xf::fld_m32, o);
    case ic::Fldi: return genFop(xf::fild_m32, o);
    case ic::Fldl: return genFop(xf::fild_m64, o);
    case ic::Ldx: return genFop(xf::fld_m80, o);
    case ic::Std: case ic::Stf: case ic::Stfi: case ic::Stfl: case ic::Stx: {
        // Indexed by the distance from Std, so the rows must follow the numbering Std, Stf, Stfi,
        // Stfl, Stx. The stores pop, which is why no second exchange follows the first.
        static const int rows[] = {xf::fstp_m64, xf::fstp_m32, xf::fistp_m32, xf::fistp_m64, xf::fstp_m80};
        fxch_unless_top(r);
        return genFop(rows[in.op - ic::Std], o);
    }
    case ic::Addd: case ic::Subd: case ic::Muld: case ic::Divd: case ic::Addf: case ic::Subf: case ic::Mulf:
    case ic::Divf: case ic::Addx: case ic::Subx: case ic::Mulx: case ic::Divx:
        return fbin_rows(in);
    case ic::Absd: case ic::Absf:
        return around_top(r, [] { genFop(xf::fabs, Opnd()); });
    case ic::Negd: case ic::Negf: case ic::Negx:
        return around_top(r, [] { genFop(xf::fchs, Opnd()); });
    case ic::Sqrtd: case ic::Sqrtf:
        return around_top(r, [] { genFop(xf::fsqrt, Opnd()); });
    case ic::Logf:
        return around_top(r, [] {
            // The low byte is emitted first, giving D9 ED, which pushes the natural logarithm of
            // 2. The exchange brings the argument back to the top, and fyl2x multiplies its base-2
            // logarithm by the constant, leaving ln x in one place.
            emitHalf(0xEDD9);
            genFop(xf::fxch, iRegOpnd(R_ST0 + 1));
            genFop(xf::fyl2x, Opnd());
        });
    case ic::Log10f:
        return around_top(r, [] {
            // D9 EC pushes the decimal logarithm of 2, so the same steps give log10 x.
            emitHalf(0xECD9);
            genFop(xf::fxch, iRegOpnd(R_ST0 + 1));
            genFop(xf::fyl2x, Opnd());
        });
    case ic::Fxch:
        return genFop(xf::fxch, st(r));
    case ic::FstpSt0:
        return genFop(xf::fstp_st, st(R_ST0));
    case ic::Cmpf: case ic::Cmpd: case ic::Cmpx: case ic::Cmpux:
        return float_compare(in);
    default:  // calli, calll, icalli, retl, Retd, Retf, cheat
        unexpected(in);
    }
}

// One instruction of a jump table.
void emitJtInst(const IcodeInst &in)
{
    switch (in.op) {
    case ic::Targd:
        return fixup_word(in.opnd.sym, in.opnd.disp, 0);
    case ic::Targm:
        textReloc(RelAbs, in.opnd.sym);
        return emitWord(0);
    case ic::Label:
        define(in.opnd.sym);
        for (int k = 0; k < 7; ++k)
            emitByte(0x90);
        return;
    default:
        yFatal("Unexpected op (%d) in emitJtInst() in intel5.c", static_cast<int>(in.op));
    }
}

// The instructions after the Tjmp at BLOCK, INDEX up to the first label, crossing blocks.
void emit_table(int block, int index)
{
    const auto &blocks = yCurRtn().blocks;
    for (;;) {
        const yBlk &b = blocks[block];
        // The block's last instruction ends it even if its next link is set, as in the main walk.
        // Empty blocks are then passed over, and running out of blocks before a label is fatal.
        if (index == b.last || yIcode[block][index].next == -1) {
            do {
                block = blocks[block].next;
                if (block == -1)
                    yFatal("Unexpected end of a jump table in emitJtInst() in intel5.c");
            } while (blocks[block].first == -1);
            index = blocks[block].first;
        } else {
            index = yIcode[block][index].next;
        }
        const IcodeInst &in = yIcode[block][index];
        emitJtInst(in);
        if (in.op == ic::Label)
            return;
    }
}

// Under -F the routine gets the section the translator named for it; the previous routine's
// code goes into its own.
void start_routine_section()
{
    // A section number of zero means that no text section exists yet, so there is no code to hand
    // over.
    if (ySecInfo[SecText].number)
        yTakeText(static_cast<int>(ySecInfo[SecText].number), yEndText());
    yCreateCanonicalSection(SecText);
}
}  // namespace

void yTextSection()
{
    // The section has to exist before the walk, because define() and the fix-ups record its
    // number.
    if (yFragment)
        start_routine_section();
    // Resets the state of the previous routine. The count in pushed is outside w and survives
    // this.
    w = Walk();
    w.frame = yFinalFrame();
    w.saved = ySavedRegisters();
    const auto &blocks = yCurRtn().blocks;
    for (int b = 0; b != -1; b = blocks[b].next) {
        for (int i = blocks[b].first; i != -1; i = yIcode[b][i].next) {
            encode(b, i);
            if (i == blocks[b].last)
                break;
        }
        // By the end of the block with the entry, the code that loads %ebx has run, and the call
        // through it can be made.
        if (w.pic_prof && yProfile && yPic) {
            pic_profiling();
            w.pic_prof = false;
        }
    }
    // Closed before the tables are written, so they do not count in the size of the last entry.
    close_entry();
    for (const auto &t : w.jump_tables)
        emit_table(t.first, t.second);
}

void yRefreshText()
{
    // Starts again with an empty buffer. The fix-ups hold offsets into the old text and must go
    // with it, and pushed is cleared here since yTextSection() does not do so.
    yInitText();
    yFixups.clear();
    pushed = 0;
}
