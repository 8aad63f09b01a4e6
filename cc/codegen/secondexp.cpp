// The second expansion as assembly text: one walk over the routine's blocks in chain order.
#include "secondexp.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "asmtext.h"
#include "firstexp.h"
#include "frame.h"
#include "grist.h"
#include "inliner.h"
#include "options.h"
#include "regalloc.h"
#include "symtab.h"
#include "xlate.h"
#include "ysupport.h"

// Writes the current routine as i386 assembly text in AT&T syntax. ySecondExpansion resets the
// walk's state, text_walk follows the linked blocks and the instructions in each, and expand()
// turns one instruction at a time into text through put(). State carries over between
// instructions: the prologue sets frame and saved, which epilogues, tail calls and handler labels
// rely on; pushes add to yArgWords until a call takes them off; an fwait stays pending until an
// instruction needs or cancels it. Jump tables are noted during the walk and written after it.
std::vector<int> yEhBracketLabels;

namespace {
// Indexed by register number, in the order eax, edx, ecx, ebx. byte_register() keeps other
// registers out.
const char *const byte_name[4] = {"%al", "%dl", "%cl", "%bl"};
const char *const word_name[4] = {"%ax", "%dx", "%cx", "%bx"};

// The walk's state.
bool wait_pending, immediate_store, yJtFlag;
int frame;                       // F: the frame's bytes below the saved %ebp
std::vector<int> saved;          // the callee-saved registers the prologue saved
int current_entry = -1;          // the symbol whose .size is still open
int profile_offset;              // this routine's next counter slot
bool profile_request;            // a -pic profiling call waits for the end of the block

void put(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats of %s, %d and %% alone are expanded here, in one write; others go to vfprintf.
void put(const char *format, ...)
{
    static yTextLine text;
    text.clear();
    va_list ap, args;
    va_start(ap, format);
    // The copy serves the trial expansion, so ap is still at the first argument if vfprintf has to
    // start over.
    va_copy(args, ap);
    bool plain = true;
    for (const char *p = format; plain && *p; ++p) {
        if (*p != '%') {
            const char *run = p;
            while (p[1] && p[1] != '%')
                ++p;
            text.append(run, p + 1 - run);
        } else if (p[1] == 's') {
            const char *s = va_arg(args, const char *);
            text += s ? s : "(null)";
            ++p;
        } else if (p[1] == 'd') {
            yAppendDecimal(text, va_arg(args, int));
            ++p;
        } else if (p[1] == '%') {
            text += '%';
            ++p;
        } else {
            // Another conversion, such as %+d or %x, abandons the partial text, and the whole
            // format goes to vfprintf.
            plain = false;
        }
    }
    va_end(args);
    if (plain)
        yWriteText(text);
    else
        std::vfprintf(yDots, format, ap);
    va_end(ap);
}

const char *reg(int r) { return r >= 0 && r < 16 ? iRegNm[r] : iRegImage(r); }
const char *name(int sym) { return ysymbol_name(sym); }
bool is_local(int sym) { return (ySym.at(sym).flags & SymLocal) != 0; }
const char *plt(int sym) { return yPic && !is_local(sym) ? "@PLT" : ""; }

// "\t" PREFIX, operand O, SUFFIX.
void with_opnd(const char *prefix, const Opnd &o, const char *suffix = "\n")
{
    put("\t%s", prefix);
    yGenOpnd(o);
    put("%s", suffix);
}

bool is_register(const Opnd &o, int r) { return o.tag == T_REG && !o.mem && o.base == r; }

void close_size()
{
    // The size is measured from this point back to the symbol, so it must be written before
    // padding or data that is not part of the routine.
    if (current_entry != -1)
        put("\t.size\t%s,.-%s\n", name(current_entry), name(current_entry));
    current_entry = -1;
}

void profile_call(bool pic)
{
    static ySprintfBuffer buffer;
    // There is one counter array per routine number, and each profiling call takes its next
    // four-byte slot.
    int counters = ySeSymbol(ySprintf(buffer, nullptr, ".L_mcountArray.%d", yCurRtn().number));
    ySym.at(counters).flags |= SymReferenced;
    if (pic)
        put("\tmovl\t%s@GOT+%d(%s),%s\n\tcall\t%s@PLT\n", name(counters), profile_offset, "%ebx", "%edx", "_mcount");
    else
        put("\tmovl\t$%s+%d,%s\n\tcall\t%s\n", name(counters), profile_offset, "%edx", "_mcount");
    profile_offset += 4;
}

void prologue(const IcodeInst &in)
{
    int sym = in.opnd.sym;
    if (ySym.at(sym).flags & SymGlobal)
        put("\n\t.globl\t%s\n", name(sym));
    put("\t.type\t%s,@function\n", name(sym));
    close_size();
    current_entry = sym;
    put("\t.align\t16\n%s:\n\tpushl\t%%ebp\n\tmovl\t%%esp,%%ebp\n", name(sym));
    saved = ySavedRegisters();
    frame = yFinalFrame();
    int n = static_cast<int>(saved.size());
    // The saved registers lie below the frame. With a frame of 24 and two registers, 32 bytes are
    // reserved and the slots are at -28 and -32 from %ebp.
    if (frame > 0 || yHasHandlers || n > 0)
        put("\tsubl\t$%d,%%esp\n", frame + 4 * n);
    // The frame is filled once the stack pointer is below it, so the call's return address
    // lies outside the words it fills.
    if (yTrash)
        put("\tmovl\t$-%d,%%eax\n\tcall\t__trash\n", frame);
    // The stack pointer goes into the lowest word of the frame, where LabelEh finds it. It is
    // stored after __trash has run, because that fills the same word.
    if (yHasHandlers)
        put("\tmovl\t%%esp,-%d(%%ebp)\n", frame);
    for (int k = 0; k < n; ++k)
        put("\tmovl\t%s,-%d(%%ebp)\n", reg(saved[k]), frame + 4 * (k + 1));
    if (yProfile) {
        // The -pic call addresses through %ebx, which the prologue has not loaded, so text_walk
        // emits it at the end of the block.
        if (yPic)
            profile_request = true;
        else
            profile_call(false);
    }
}

void restore_saved()
{
    // These are the prologue's slots, addressed from %ebp, so the position of %esp does not
    // matter, but %ebp must not have been popped yet.
    for (std::size_t k = 0; k < saved.size(); ++k)
        put("\tmovl\t-%d(%%ebp),%s\n", frame + 4 * static_cast<int>(k + 1), reg(saved[k]));
}

void epilogue(const char *ret)
{
    restore_saved();
    // The operand of ret can pop more: rets passes "ret $4", which also takes one word off the
    // caller's stack.
    put("\tmovl\t%%ebp,%%esp\n\tpopl\t%%ebp\n\t%s\n", ret);
}

void pop_arguments(int words)
{
    if (words > 0)
        put("\t%s\t$%d,%%%s\n", "addl", 4 * words, "esp");
}

// A call; HIDDEN when the callee pops the structure pointer itself.
void emit_call(const IcodeInst &in, bool indirect, bool hidden, bool pops)
{
    // A call with an ehLabel is bracketed by two labels. The result for the first is handed back
    // for the second, after the arguments are popped.
    int start = in.ehLabel != -1 ? yEhLabel(in, -1) : -1;
    long inlined = -1;
    // Templates are looked up for the plain direct call alone. A negative result means none;
    // otherwise it is a position in the string pool.
    if (!indirect && in.op == ic::call && yAsmInlining)
        inlined = yLookupTemplate(name(in.opnd.sym));
    if (inlined >= 0) {
        put("/ Begin inlining\n%s/ End inlining\n", ystring_pool().c_str() + inlined);
    } else if (indirect) {
        with_opnd("call\t*", in.opnd);
    } else {
        with_opnd("call\t", in.opnd, plt(in.opnd.sym));
        put("\n");
    }
    // A callee that pops the structure pointer has already removed one word, so of 3 words addl $8
    // takes off the other two.
    if (pops)
        pop_arguments(hidden ? yArgWords - 1 : yArgWords);
    // Cleared even when nothing is popped here, so the next call counts its own words from zero.
    yArgWords = 0;
    if (start != -1)
        yEhLabel(in, start);
}

void tail_call(const IcodeInst &in, bool indirect)
{
    // The registers come back first, while %ebp still points to the frame. leave then restores the
    // caller's frame, and the callee returns straight to the caller.
    restore_saved();
    put("\tleave\n");
    if (indirect) {
        with_opnd("jmp\t*", in.opnd);
    } else {
        with_opnd("jmp\t", in.opnd, plt(in.opnd.sym));
        put("\n");
    }
}

void pass_long(const IcodeInst &in)
{
    if (in.opnd.mem) {
        // The stack grows down, so pushing the high word first puts the low word at the lower
        // address.
        with_opnd("pushl\t", yHighWord(in.opnd));
        with_opnd("pushl\t", in.opnd);
    } else {
        put("\tpushl\t%s\n\tpushl\t%s\n", reg(in.opnd.base + 1), reg(in.opnd.base));
    }
    yArgWords += 2;
}

// Two moves of a pair, low words first; nothing when the operand is the pair itself.
void move_pair(const IcodeInst &in, bool store)
{
    if (is_register(in.opnd, in.reg))
        return;
    const Opnd high = yHighWord(in.opnd);
    if (store) {
        put("\tmovl\t%s,", reg(in.reg));
        yGenOpnd(in.opnd);
        put("\n\tmovl\t%s,", reg(in.reg + 1));
        yGenOpnd(high);
        put("\n");
    } else {
        with_opnd("movl\t", in.opnd, ",");
        put("%s\n", reg(in.reg));
        with_opnd("movl\t", high, ",");
        put("%s\n", reg(in.reg + 1));
    }
}

void compare_pair(const IcodeInst &in)
{
    // If the high words differ, the jump keeps their flags; if not, the low words decide. Either
    // way the label is reached with the flags of the deciding comparison.
    int l = yInventLabel();
    with_opnd("cmpl\t", yHighWord(in.opnd), ",");
    put("%s\n\tjne\t%s\n", reg(in.reg + 1), yLabelName(l));
    with_opnd("cmpl\t", in.opnd, ",");
    put("%s\n%s:\n", reg(in.reg), yLabelName(l));
}

// A pair shifted by the count in %ecx: counts of 32 and up first move a word across.
void shift_pair_by_register(const IcodeInst &in)
{
    const char *lo = reg(in.reg), *hi = reg(in.reg + 1), *count = reg(in.opnd.base);
    int l = yInventLabel();
    // i386 shifts use the low five bits of the count, so a count of 40 needs a word move and then
    // a shift by 8. The subtraction changes the count register itself.
    put("\tcmpl\t$32,%s\n\tjl\t%s\n\tsubl\t$32,%s\n", count, yLabelName(l), count);
    switch (in.op) {
    case ic::shll:
        // shldl takes its incoming bits from the low word, so it has to run before shll changes
        // that word.
        put("\tmovl\t%s,%s\n\tsubl\t%s,%s\n%s:\n\tshldl\t%s,%s\n\tshll\t%%cl,%s\n", lo, hi, lo, lo, yLabelName(l), lo,
            hi, lo);
        break;
    case ic::sral:
        put("\tmovl\t%s,%s\n\tsarl\t$31,%s\n%s:\n\tshrdl\t%s,%s\n\tsarl\t%%cl,%s\n", hi, lo, hi, yLabelName(l), hi,
            lo, hi);
        break;
    default:
        put("\tmovl\t%s,%s\n\tsubl\t%s,%s\n%s:\n\tshrdl\t%s,%s\n\tshrl\t%%cl,%s\n", hi, lo, hi, hi, yLabelName(l), hi,
            lo, hi);
        break;
    }
}

void shift_pair(const IcodeInst &in)
{
    if (in.opnd.tag != T_CONST || in.opnd.mem)
        return shift_pair_by_register(in);
    const char *lo = reg(in.reg), *hi = reg(in.reg + 1);
    int c = in.opnd.disp;
    // One word moves across and is shifted by the rest: shll by 40 copies lo to hi, clears lo and
    // shifts hi by 8. sral fills the empty high word with the sign.
    if (c >= 32) {
        switch (in.op) {
        case ic::shll:
            put("\tmovl\t%s,%s\n\tmovl\t$0,%s\n\tshll\t$%d,%s\n", lo, hi, lo, c % 32, hi);
            break;
        case ic::sral:
            put("\tmovl\t%s,%s\n\tsarl\t$31,%s\n", hi, lo, hi);
            if (c > 32)
                put("\tsarl\t$%d,%s\n", c - 32, lo);
            break;
        default:
            put("\tmovl\t%s,%s\n\tmovl\t$0,%s\n", hi, lo, hi);
            if (c > 32)
                put("\tshrl\t$%d,%s\n", c - 32, lo);
            break;
        }
        return;
    }
    if (in.op == ic::shll) {
        with_opnd("shldl\t", in.opnd, ",");
        put("%s,%s\n", lo, hi);
        with_opnd("shll\t", in.opnd, ",");
        put("%s\n", lo);
        return;
    }
    // shrdl needs the bits of the high word, so that word is shifted last.
    with_opnd("shrdl\t", in.opnd, ",");
    put("%s,%s\n", hi, lo);
    with_opnd(in.op == ic::sral ? "sarl\t" : "shrl\t", in.opnd, ",");
    put("%s\n", hi);
}

void shift_word(const IcodeInst &in)
{
    // A variable count must already be in %ecx, because %cl is written whatever register the
    // operand names.
    if (in.opnd.tag == T_CONST && !in.opnd.mem)
        yGenIcodeInst(in);
    else
        put("\t%s\t%%cl,%s\n", yIoptab[in.op].text, reg(in.reg));
}

void division(const IcodeInst &in)
{
    bool uns = in.op == ic::Udivi || in.op == ic::Uremi;
    // The dividend is the pair %edx:%eax, so %edx is cleared for unsigned division and filled with
    // the sign of %eax for signed division.
    put(uns ? "\tsubl\t%%edx,%%edx\n" : "\tcltd\n");
    with_opnd(uns ? "divl\t" : "idivl\t", in.opnd);
    // A remainder is copied out of %edx. A quotient stays in %eax, with no move to in.reg.
    if (in.op == ic::remi || in.op == ic::Uremi)
        put("\tmovl\t%s,%s\n", "%edx", reg(in.reg));
}

int byte_register(const IcodeInst &in, int r, const char *format)
{
    // On the i386 these four registers have low-byte names that %esi and %edi lack, and the range
    // also bounds the index into the name tables.
    if (r < R_EAX || r > R_EBX)
        yFatal(format, reg(r), yIoptab[in.op].text);
    return r;
}

void store_narrow(const IcodeInst &in)
{
    bool byte = in.op == ic::Stb;
    int r = byte_register(in, in.reg, byte ? "\nUnexpected register %s in IStb (%s)"
                                           : "\nUnexpected register %s in ISth (%s)");
    put(byte ? "\tmovb\t%s," : "\tmovw\t%s,", byte ? byte_name[r] : word_name[r]);
    yGenOpnd(in.opnd);
    put("\n");
}

// Sign and zero extensions read the byte or word register of a register operand.
void extend(const IcodeInst &in)
{
    if (in.opnd.mem || in.opnd.tag != T_REG)
        return yGenIcodeInst(in);
    int r = byte_register(in, in.opnd.base, "\nUnexpected register %s in %s");
    bool byte = in.op == ic::sextb || in.op == ic::Zextb;
    put("\t%s\t%s,%s\n", yIoptab[in.op].text, byte ? byte_name[r] : word_name[r], reg(in.reg));
}

void set_condition(const IcodeInst &in)
{
    int r = byte_register(in, in.reg, "\nUnexpected register %s in %s");
    // The condition instruction writes one byte, and movsbl widens it to the full register without
    // touching the flags.
    put("\t%s\t%s\n\tmovsbl\t%s,%s\n", yIoptab[in.op].text, byte_name[r], byte_name[r], reg(r));
}

void lea(const IcodeInst &in)
{
    const Opnd &o = in.opnd;
    // Adding a constant to a register in place is plain arithmetic: -4(%eax) into %eax becomes
    // subl $4. These forms change the flags, which a real lea does not, so a Lea must not stand
    // between a comparison and the jump that uses it.
    if (o.tag == T_BASED && o.sym == -1 && o.base == in.reg) {
        if (o.disp == 1)
            put("\tincl\t%s\n", reg(in.reg));
        else if (o.disp == -1)
            put("\tdecl\t%s\n", reg(in.reg));
        else if (o.disp < 0)
            put("\tsubl\t$%d,%s\n", -o.disp, reg(in.reg));
        else
            put("\taddl\t$%d,%s\n", o.disp, reg(in.reg));
        return;
    }
    // Base plus index, placed in one of the two, is a single addl of the other.
    if (o.tag == T_FULL && o.sym == -1 && o.disp == 0 && o.scale == 0 && (o.base == in.reg || o.index == in.reg)) {
        put("\taddl\t%s,%s\n", reg(o.base == in.reg ? o.index : o.base), reg(in.reg));
        return;
    }
    yGenIcodeInst(in);
}

// The x87 operations on st(0) alone, with R brought to the top and back.
void on_top(const IcodeInst &in, const char *operation)
{
    // The operations passed in leave the stack depth as it was, so the second fxch puts the result
    // back where the operand came from.
    bool exchange = in.reg != R_ST0;
    if (exchange)
        put("\tfxch\t%s\n", reg(in.reg));
    // Some operations contain %st, so the text is passed as an argument and not as the format.
    put("%s", operation);
    if (exchange)
        put("\tfxch\t%s\n", reg(in.reg));
}

// memory is null for the extended operators, because x87 arithmetic has no 80-bit memory operand.
// genFbin uses pop when the register is not st(0), and plain when it is.
struct Fbin {
    std::uint32_t op;
    const char *pop, *memory, *plain;
};
constexpr Fbin fbins[] = {
    {ic::Addd, "faddp", "faddl", "fadd"},  {ic::Subd, "fsubrp", "fsubl", "fsub"}, {ic::Muld, "fmulp", "fmull", "fmul"},
    {ic::Divd, "fdivrp", "fdivl", "fdiv"}, {ic::Addf, "faddp", "fadds", "fadd"}, {ic::Subf, "fsubrp", "fsubs", "fsub"},
    {ic::Mulf, "fmulp", "fmuls", "fmul"},  {ic::Divf, "fdivrp", "fdivs", "fdiv"}, {ic::Addx, "faddp", nullptr, "fadd"},
    {ic::Subx, "fsubrp", nullptr, "fsub"}, {ic::Mulx, "fmulp", nullptr, "fmul"},  {ic::Divx, "fdivrp", nullptr, "fdiv"},
};

constexpr bool fbins_in_range()
{
    for (const Fbin &f : fbins)
        if (f.op < ic::Addd || f.op > ic::Divx)
            return false;
    return true;
}
static_assert(fbins_in_range(), "the walk looks in fbins for the operators from Addd to Divx only");

void genFbin(const IcodeInst &in, const Fbin &f)
{
    if (in.opnd.mem) {
        if (!f.memory)
            yFatal("Unexpected OP %s", yIopName(in.op));
        put("\t%s\t", f.memory);
        yGenOpnd(in.opnd);
        put("\n");
    } else if (in.reg == R_ST0) {
        put("\t%s\n", f.plain);
    } else {
        put("\t%s\t%%st,%s\n", f.pop, reg(in.reg));
    }
}

void compare_float(const IcodeInst &in)
{
    if (in.opnd.mem) {
        if (in.op != ic::Cmpf && in.op != ic::Cmpd)
            yFatal("Unexpected OP %s", yIopName(in.op));
        with_opnd(in.op == ic::Cmpf ? "fcomps\t" : "fcompl\t", in.opnd);
    } else {
        // fcompp compares st(0) with st(1) and pops both, so the two may have to change places
        // first.
        if (in.reg != R_ST0)
            put("\tfxch\n");
        put(in.op == ic::Cmpux ? "\tfucompp\n" : "\tfcompp\n");
    }
    // Moves the x87 condition bits into the CPU flags, where the unsigned and parity jumps can
    // test them. %ax is overwritten.
    put("\tfstsw\t%%ax\n\tsahf\n");
}

// How an operator stands to a pending fwait.
enum class Wait { General, Sets, Clears, Keeps };

// General operators get an fwait in front if one is pending. x87 loads, moves and stores make one
// pending, x87 arithmetic and comparisons cancel it, and operators in Keeps leave the state alone.
Wait wait_class(const IcodeInst &in)
{
    using namespace ic;
    switch (in.op) {
    case movd: case movf: case movx:
        // A move of a register to itself writes no code, so it must not change the state.
        return is_register(in.opnd, in.reg) ? Wait::Keeps : Wait::Sets;
    case Ldd: case Ldf: case Fldi: case Fldl: case Ldx: case Std: case Stf: case Stfi: case Stfl: case Stx:
    case FstpSt0:
        return Wait::Sets;
    case Absd: case Addd: case Subd: case Muld: case Divd: case Absf: case Addf: case Subf: case Mulf: case Divf:
    case Addx: case Subx: case Mulx: case Divx: case Negd: case Negf: case Negx: case Sqrtd: case Sqrtf:
    case Logf: case Log10f: case Fxch: case Cmpf: case Cmpd: case Cmpx: case Cmpux:
        return Wait::Clears;
    // Stim1 belongs here because it finishes the line that Stim began: an fwait between them would
    // split the instruction.
    case cheat: case File: case Line: case Label: case IPh: case Targd: case Targm: case Stim1:
        return Wait::Keeps;
    case Ldi: case movi: case Sti: case Ldl: case movl: case Stl:
        return is_register(in.opnd, in.reg) ? Wait::Keeps : Wait::General;
    default:
        return Wait::General;
    }
}

void expand(int block, int index)
{
    const IcodeInst &in = yIcode[block][index];
    switch (wait_class(in)) {
    case Wait::General:
        // An addi straight after an Std gets an fwait in front; with an Addd between them it would
        // not.
        if (wait_pending)
            put("\tfwait\n");
        wait_pending = false;
        break;
    case Wait::Sets:
        wait_pending = true;
        break;
    case Wait::Clears:
        wait_pending = false;
        break;
    case Wait::Keeps:
        break;
    }
    if (in.op >= ic::Addd && in.op <= ic::Divx)  // the range of fbins
        for (const Fbin &f : fbins)
            if (f.op == in.op)
                return genFbin(in, f);
    using namespace ic;
    switch (in.op) {
    case Entry:
        return prologue(in);
    case ret: case reti:
        return epilogue("ret");
    case rets:
        return epilogue("ret\t$4");
    case IcBecome:
        return tail_call(in, false);
    case IcIbecome:
        return tail_call(in, true);
    case passi:
        yGenIcodeInst(in);
        // Each pushed word is counted so that the call knows how much to pop.
        ++yArgWords;
        return;
    case passl:
        return pass_long(in);
    case Passd:
        return floatPass(in.op, in.opnd, 8);
    case Passf:
        return floatPass(in.op, in.opnd, 4);
    case Passx:
        return floatPass(in.op, in.opnd, 12);
    case call:
        return emit_call(in, false, false, true);
    case calls:
        return emit_call(in, false, true, true);
    case callluns:
        return emit_call(in, false, false, false);
    case icall:
        return emit_call(in, true, false, true);
    case icalls:
        return emit_call(in, true, true, true);
    case Eca: {
        // the displacement counts too: a jump table's base lies before its label
        int l = yInventLabel();
        // The call pushes the address of the label right after it, and popl fetches that address.
        // Adding the distance from the label to the symbol gives the symbol's address wherever the
        // code is loaded.
        put("\tcall\t%s\n%s:\n\tpopl\t%s\n\taddl\t$[%s-%s]", yLabelName(l), yLabelName(l), reg(in.reg),
            name(in.opnd.sym), yLabelName(l));
        if (in.opnd.disp)
            put("%+d", in.opnd.disp);
        put(",%s\n", reg(in.reg));
        return;
    }
    case Ecd:
        // disp holds a second symbol here, not a displacement.
        put("\tmovl\t$[%s-%s],%s\n", name(in.opnd.sym), name(in.opnd.disp), reg(in.reg));
        return;
    case Gotx:
        put("\tmovl\t$%s+[.-%s],%s\n", "_GLOBAL_OFFSET_TABLE_", name(in.opnd.sym), reg(in.reg));
        return;
    case Ldie: case Ldiv:
        return yGotLoad(in.opnd.base, in.opnd.sym, in.reg);
    case addl:
        // The low words need the first instruction and the high words the second, which takes in
        // the carry. The logical operators have no carry and use one instruction twice.
        return lintBin("addl", "adcl", in);
    case andl:
        return lintBin("andl", "andl", in);
    case orl:
        return lintBin("orl", "orl", in);
    case Subl:
        return lintBin("subl", "sbbl", in);
    case Xorl:
        return lintBin("xorl", "xorl", in);
    case cmpl: case cmpul:
        return compare_pair(in);
    case negl:
        // Negation is complement plus one. negl sets the carry when the low word is not 0, but the
        // high word needs the extra one when it is 0, hence cmc. For high 1 and low 0, the high
        // word becomes 0xfffffffe and then 0xffffffff.
        put("\tnotl\t%s\n\tnegl\t%s\n\tcmc\n\tadcl\t$0,%s\n", reg(in.reg + 1), reg(in.reg), reg(in.reg + 1));
        return;
    case notl:
        put("\t%s\t%s\n\t%s\t%s\n", "notl", reg(in.reg), "notl", reg(in.reg + 1));
        return;
    case cnvil:
        // The operand is read once, into the high register. Its copy is the low word, and sarl
        // then spreads the sign over the high one.
        with_opnd("movl\t", in.opnd, ",");
        put("%s\n\tmovl\t%s,%s\n\tsarl\t$31,%s\n", reg(in.reg + 1), reg(in.reg + 1), reg(in.reg), reg(in.reg + 1));
        return;
    case Ucnvil:
        with_opnd("movl\t", in.opnd, ",");
        put("%s\n\tmovl\t$0,%s\n", reg(in.reg), reg(in.reg + 1));
        return;
    case cnvli: case cmpi:
        with_opnd(in.op == cnvli ? "movl\t" : "cmpl\t", in.opnd, ",");
        put("%s\n", reg(in.reg));
        return;
    case Ldl: case movl:
        return move_pair(in, false);
    case Stl:
        return move_pair(in, true);
    case shll: case sral: case srll:
        return shift_pair(in);
    case shli: case srai: case srli:
        return shift_word(in);
    case divi: case remi: case Udivi: case Uremi:
        return division(in);
    case ja: case jae: case jb: case jbe: case je: case jge: case jgl: case jl: case jle: case jne: case Jp:
        put("\t%s\t%s\n", yIoptab[in.op].text, name(in.opnd.sym));
        return;
    case jmp:
        // Control does not fall through an unconditional jump, so the padding is not executed.
        put("\t%s\t%s\n\t.align\t4\n", "jmp", name(in.opnd.sym));
        return;
    case Tjmp:
        // Notes the place for the tables written after the walk. The flag makes the next Label
        // pass without being printed or marked as defined.
        yJumpTables.push_back({block, index});
        yJtFlag = true;
        with_opnd("jmp\t*", in.opnd);
        return;
    case ijmp:
        with_opnd("jmp\t*", in.opnd);
        return;
    case Label:
        if (yJtFlag) {
            yJtFlag = false;
        } else {
            put("%s:\n", name(in.opnd.sym));
            ySym.at(in.opnd.sym).flags |= SymDefined;  // stabs may refer to it
        }
        return;
    case LabelEh:
        // %esp may differ when control arrives here, so it is reloaded from the word the prologue
        // stored, which it does when yHasHandlers is set.
        put("%s:\n\tmovl\t-%d(%%ebp),%%esp\n", name(in.opnd.sym), frame);
        return;
    case Targd: case Targm: case IPh:
        return;
    case Ldi: case movi: case Sti:
        if (!is_register(in.opnd, in.reg))
            yGenIcodeInst(in);
        return;
    case Ldb: case Ldh:
        with_opnd(in.op == Ldb ? "movsbl\t" : "movswl\t", in.opnd, ",");
        put("%s\n", reg(in.reg));
        return;
    case Stb: case Sth:
        return store_narrow(in);
    case Stim:
        // The line stays open after the comma until Stim1 supplies the destination.
        put("\tmovl\t$%d, ", in.opnd.disp);
        immediate_store = true;
        return;
    case Stim1:
        if (!immediate_store)
            yFatal("Bad immediate store!");
        immediate_store = false;
        yGenOpnd(in.opnd);
        put("\n");
        return;
    case Lea:
        return lea(in);
    case ra: case rae: case rb: case rbe: case re: case rge: case rgl: case rl: case rle: case rne:
        return set_condition(in);
    case sextb: case sexth: case Zextb: case Zexth:
        return extend(in);
    case addi: case andi: case muli: case ori: case Subi: case Xori: case negi: case noti:
        return yGenIcodeInst(in);
    case cheat:
        put("%s /* cheater code ! */\n", ystring_pool().c_str() + in.opnd.disp);
        return;
    case File:
        put("\n/ File %s:\n", name(in.opnd.sym));
        return;
    case Line:
        if (yEmbed)
            put("/ Line %d\n", in.opnd.disp);
        return;
    case movd: case movf: case movx:
        if (in.opnd.mem || in.opnd.tag != T_REG)
            yFatal("Unexpected OP %s", yIopName(in.op));
        if (in.opnd.base == in.reg)
            return;
        // fld pushes a copy. For st(0) that copy is already the result; otherwise fstp stores it
        // and pops it.
        put("\tfld\t%s\n", reg(in.opnd.base));
        if (in.reg != R_ST0)
            put("\tfstp\t%s\n", reg(in.reg));
        return;
    case Ldd: case Ldf: case Fldi: case Fldl: case Ldx:
        put("\t%s\t", yIoptab[in.op].text);
        yGenOpnd(in.opnd);
        put("\n");
        return;
    case Std: case Stf: case Stfi: case Stfl: case Stx:
        if (in.reg != R_ST0)
            put("\tfxch\t%s\n", reg(in.reg));
        put("\t%s\t", yIoptab[in.op].text);
        yGenOpnd(in.opnd);
        put("\n");
        return;
    case Absd: case Absf:
        return on_top(in, "\tfabs\n");
    case Negd: case Negf: case Negx:
        return on_top(in, "\tfchs\n");
    case Sqrtd: case Sqrtf:
        return on_top(in, "\tfsqrt\n");
    case Logf:
        // fyl2x multiplies st(1) by the base-2 logarithm of st(0), so ln 2 in st(1) gives the
        // natural logarithm. Log10f does the same with the base-10 logarithm of 2.
        return on_top(in, "\tfldln2\n\tfxch\t%st(1)\n\tfyl2x\n");
    case Log10f:
        return on_top(in, "\tfldlg2\n\tfxch\t%st(1)\n\tfyl2x\n");
    case Fxch:
        put("\tfxch\t%s\n", reg(in.reg));
        return;
    case FstpSt0:
        put("\tfstp\t%%st(0)\n");
        return;
    case Cmpf: case Cmpd: case Cmpx: case Cmpux:
        return compare_float(in);
    default:
        // calli, calll, icalli, retl, Retd, Retf: the first expansion rewrites them all
        yFatal("****** %s", yIopName(in.op));
    }
}

void text_walk()
{
    const auto &blocks = yCurRtn().blocks;
    put("\t.align\t4\n");
    for (int b = blocks.empty() ? -1 : 0; b != -1; b = blocks[b].next) {
        // A block beyond the end of yIcode has no instructions, but its next link is still
        // followed.
        if (static_cast<std::size_t>(b) < yIcode.size())
            for (int i = blocks[b].first; i != -1; i = yIcode[b][i].next)
                expand(b, i);
        if (profile_request && yProfile && yPic) {
            profile_call(true);
            profile_request = false;
        }
    }
    // Closing the size before the jump tables keeps them out of the routine's size.
    close_size();
    if (!yJumpTables.empty()) {
        put("\n");
        yEmitJts(emitJtInst);
    }
}
}  // namespace

void ySecondExpansion()
{
    yJtFlag = false;
    wait_pending = immediate_store = profile_request = false;
    profile_offset = 0;
    frame = 0;
    saved.clear();
    yEhBracketLabels.clear();
    // Without an output stream there is no walk, yet the jump tables are cleared either way, so
    // none reach the next routine.
    if (yDots)
        text_walk();
    yJumpTables.clear();
}

void yTrashShutDown()
{
    // The null entry marks the store, whose fill value is inserted below. The prologue passes
    // minus the frame size in %eax: for 8, the words at -8 and -4 from %ebp are filled and the
    // loop ends at 0. A size of 0 skips the loop.
    static const char *const lines[] = {
        "__trash:", "\ttestl\t%eax,%eax", "\tjge\t.L_trash_end", ".L_trash_word:", nullptr, "\taddl\t$4,%eax",
        "\tjl\t.L_trash_word", ".L_trash_end:", "\tret", "\t.type\t__trash,@function", "\t.size\t__trash,.-__trash",
    };
    for (const char *line : lines) {
        if (line)
            put("%s\n", line);
        else
            put("\tmovl\t$0x%x,(%%ebp,%%eax)\n", static_cast<unsigned>(yTrashInt));
    }
}

void yRefreshSecondExpansion()
{
    yArgWords = 0;
    yEhBracketLabels.clear();
    // Forgets the open symbol without writing its .size, unlike close_size().
    current_entry = -1;
    yJumpTables.clear();
}
