// Jump tables, exception-range labels, floating argument pushes, GOT loads and two-word
// operations as assembly text; the start and end of the assembly output.
#include "asmtext.h"

#include <charconv>
#include <memory>
#include <vector>

#include "ert.h"
#include "grist.h"
#include "objmodel.h"
#include "options.h"
#include "sasexec.h"
#include "secondexp.h"
#include "symtab.h"
#include "xlate.h"
#include "ysupport.h"

// Writes pieces of i386 assembly to yDots, which yDotsInit points at a temporary file that
// collects the routines' text. yRoutineTextWrite later copies that file to the real output, and
// yDotsShutDown adds the closing text and discards the file, so the copy has to come before the
// shutdown. Jump tables are recorded as positions in the instruction chains and printed by walking
// on from there.
std::vector<yJumpTable> yJumpTables;
int yArgWords;

namespace {
const char *reg_name(int r) { return r >= 0 && r < 16 ? iRegNm[r] : iRegImage(r); }

// The record after AT in chain order, crossing into the next block whose chain is not empty.
bool advance(int &block, int &inst)
{
    const auto &blocks = yCurRtn().blocks;
    inst = yIcode.at(block).at(inst).next;
    while (inst == -1) {
        block = blocks.at(block).next;
        if (block == -1)
            return false;
        inst = blocks[block].first;
    }
    return true;
}
}  // namespace

// Starts with the record after the noted position and stops once a label has been emitted, so the
// label closes the table. Reaching the end of the blocks first is fatal.
void yEmitJts(void (*emit)(const IcodeInst &))
{
    for (const yJumpTable &t : yJumpTables) {
        int block = t.block, inst = t.inst;
        for (;;) {
            if (!advance(block, inst))
                yFatal("Malformed jump table in yEmitJts()");
            const IcodeInst &in = yIcode[block][inst];
            emit(in);
            if (in.op == ic::Label)
                break;
        }
    }
}

void emitJtInst(const IcodeInst &in)
{
    switch (in.op) {
    case ic::Label:
        std::fprintf(yDots, "%s:\n", ysymbol_name(in.opnd.sym));
        return;
    // Here disp holds a second symbol, not an offset; the entry is the distance between the two,
    // while Targm writes a plain address.
    case ic::Targd:
        std::fprintf(yDots, "\t.4byte \t%s-%s\n", ysymbol_name(in.opnd.sym), ysymbol_name(in.opnd.disp));
        return;
    case ic::Targm:
        std::fprintf(yDots, "\t.4byte \t%s\n", ysymbol_name(in.opnd.sym));
        return;
    default:
        yFatal("Unexpected op (%s) in emitJtInst() in intel4.c", yIoptab[in.op].text);
    }
}

// Places a label after a call and, unless start is -1, records the range from start to it with the
// call's handler. Both start and the result index yLab, so a result can serve as a later start.
int yEhLabel(const IcodeInst &call, int start)
{
    int label = yInventLabel();
    yEhBracketLabels.push_back(label);
    std::fprintf(yDots, "%s:\n", yLabelName(label));
    if (start != -1)
        yExceptionRange(yLab.at(start).symbol, 0, yLab.at(label).symbol, 0, yLab.at(call.ehLabel).symbol,
                        call.ehSym);
    return label;
}

void floatPass(std::uint32_t op, const Opnd &operand, int size)
{
    yArgWords += size / 4;
    if (operand.mem) {
        Opnd word = operand;
        // The stack grows downwards, so the highest word goes first: for 8 bytes disp + 4, then
        // disp, which leaves the words in their original order.
        for (int at = size - 4; at >= 0; at -= 4) {
            word.disp = operand.disp + at;
            std::fputs("\tpushl\t", yDots);
            yGenOpnd(word);
            std::fputc('\n', yDots);
        }
        return;
    }
    // The store takes its value from the top of the floating stack, so another register is
    // exchanged to the top first.
    if (operand.base != R_ST0)
        std::fprintf(yDots, "\tfxch\t%s\n", reg_name(operand.base));
    std::fprintf(yDots, "\tsubl\t$%d,%%esp\n\t%s\t(%%esp)\n", size, yIoptab[op].text);
}

// The base register must already hold the address of the global offset table; the load fetches the
// symbol's address from its slot.
void yGotLoad(int base, int symbol, int destination)
{
    std::fprintf(yDots, "\tmovl\t%s@GOT(%s),%s\n", ysymbol_name(symbol), reg_name(base), reg_name(destination));
}

void yAppendDecimal(yTextLine &text, int n)
{
    // The longest int, -2147483648, has 11 characters, so the conversion cannot run out of room.
    // No terminator is written, hence the explicit length.
    char digits[16];
    char *end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text.append(digits, static_cast<std::size_t>(end - digits));
}

// Memory is little-endian, so the high word lies 4 bytes on; a register pair uses the next
// register number. Other operands come back unchanged.
Opnd yHighWord(const Opnd &o)
{
    Opnd high = o;
    if (o.mem)
        high.disp += 4;
    else if (o.tag == T_REG)
        high.base += 1;
    return high;
}

// The low words are combined before the high ones, so a pair such as addl and adcl can pass the
// carry. Nothing that changes the flags may be put between the two lines.
void lintBin(const char *first, const char *second, const IcodeInst &in)
{
    std::fprintf(yDots, "\t%s\t", first);
    yGenOpnd(in.opnd);
    std::fprintf(yDots, ",%s\n\t%s\t", reg_name(in.reg), second);
    yGenOpnd(yHighWord(in.opnd));
    std::fprintf(yDots, ",%s\n", reg_name(in.reg + 1));
}

namespace {
// The routines' text: an unnamed temporary file, gone with the process.
struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
std::vector<char> routine_text_buffer;  // declared first: outlives the file that writes through it
std::unique_ptr<FILE, FileCloser> routine_text;
}  // namespace

void yDotsInit()
{
    // A repeated call keeps the text gathered so far.
    if (routine_text)
        return;
    routine_text.reset(std::tmpfile());
    if (!routine_text)
        yFatal("Unable to open %s for access %s", "a temporary file", "w+");
    // written in large pieces: a unit's text runs to megabytes (without a buffer of its own,
    // the stream keeps its default size whatever size is asked)
    routine_text_buffer.resize(1 << 16);
    // The buffer must be set before the stream is first used and must last until it is closed.
    std::setvbuf(routine_text.get(), routine_text_buffer.data(), _IOFBF, routine_text_buffer.size());
    yDots = routine_text.get();
}

void yRoutineTextWrite(FILE *out)
{
    if (!routine_text)
        return;
    FILE *text = routine_text.get();
    // Flushing first brings out write errors that were still buffered, and the seek is what allows
    // reading after writing on the same stream.
    if (std::fflush(text) != 0 || std::ferror(text) || std::fseek(text, 0, SEEK_SET) != 0)
        yFatal("Close failure on %s", "the routines' text");
    char chunk[8192];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, text)) > 0;)
        std::fwrite(chunk, 1, n, out);
    // fread returns 0 both at the end and on failure; this tells them apart.
    if (std::ferror(text))
        yFatal("Close failure on %s", "the routines' text");
}

void yRoutineTextDrop()
{
    // Closing the file would leave yDots dangling. If yDots points at another stream, it is left
    // alone.
    if (routine_text && yDots == routine_text.get())
        yDots = nullptr;
    routine_text.reset();
}

void yDotsShutDown(FILE *out)
{
    yEmitEndGuck(out);
    yRoutineTextDrop();
}

void yInitFragText()
{
    // Goes to yDots, so an output stream must have been set before.
    std::fprintf(yDots, "\n\t.section\t%s%s\n", ySecInfo[SecText].name, ySecAttrs(SecText));
}
