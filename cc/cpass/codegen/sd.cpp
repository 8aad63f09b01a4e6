// The side door: each writer prints its directive on a text stream or queues it as a record of
// cells in preorder (cell 0 the directive) for quarn's executor. A record's names and strings
// go into quarn's tables, so while quarn has a thread of its own the writers run there.
#include "sd.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "back_end.h"
#include "scratch.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
using namespace sdnode;

// The queued records, each whole in one block. A block's cells are reserved whole and never
// grow, so the queue is never copied as it grows; a block is let go once its records ran.
constexpr std::size_t BLOCK_CELLS = 1 << 16;

struct Block {
    std::vector<Sd_cell> cells;
    // Indices into this block's own CELLS, so they begin again at 0 in each block.
    std::vector<std::uint32_t> starts;  // where each record begins in CELLS
};

// TEXT decides the mode for the stream's whole life: with a file the writers print and BLOCKS
// stays empty, with null they queue. When BLOCKS itself grows, the cell vectors are moved and
// their cells stay where they are.
struct Stream {
    bool used = false;
    FILE *text = nullptr;
    std::vector<Block> blocks;
};
// A handle is an index into this array, so 0 is a valid handle.
Stream streams[2];

// A record under construction; operands are built in preorder after their node.
class Record {
public:
    // Returns the new cell's index within the record. Operand links are such indices, counted from
    // the record's cell 0, so a finished record can be copied anywhere in a block without changing
    // them.
    int add(std::uint32_t op, std::uint32_t a = 0, std::uint32_t b = 0)
    {
        cells_.push_back({a, b, op});
        return static_cast<int>(cells_.size() - 1);
    }
    int name(const char *n) { return add(NAME, static_cast<std::uint32_t>(ySeSymbol(n))); }
    int number(std::uint32_t v) { return add(NUMBER, 0, v); }
    // The high half goes in a and the low half in b: 0x100000002 is stored as a = 1, b = 2. A
    // plain number leaves a at 0.
    int number64(std::uint64_t v) { return add(NUMBER, static_cast<std::uint32_t>(v >> 32), static_cast<std::uint32_t>(v)); }
    int string(const char *bytes, std::size_t n)
    {
        // yInstallArbStr must run before yInstallStrLen is read, because the length belongs to the
        // string installed last; hence two statements and not one argument list.
        std::uint32_t at = yInstallArbStr(bytes, n);
        return add(STRING, yInstallStrLen, at);
    }
    int string(const char *text) { return string(text, std::strlen(text)); }
    template <class F>
    int node(std::uint32_t op, F first)
    {
        // The parent is added before its operand is built, which gives the preorder. It is
        // remembered by index and not by reference, since the operand's own add calls may
        // reallocate the cells.
        int n = add(op);
        int a = first();
        cells_[n].a = static_cast<std::uint32_t>(a);
        return n;
    }
    template <class F, class G>
    int node(std::uint32_t op, F first, G second)
    {
        int n = add(op);
        // The two operands are built in separate statements because their order fixes the layout:
        // COMMA over the numbers 5 and 7 gives cell 0 COMMA with a = 1 and b = 2, then cell 1
        // holding 5 and cell 2 holding 7. Each operand must return the index of its topmost cell.
        int a = first();
        int b = second();
        cells_[n].a = static_cast<std::uint32_t>(a);
        cells_[n].b = static_cast<std::uint32_t>(b);
        return n;
    }
    // Fills up with zero cells that no operand link points to; a record already that long is left
    // alone.
    void pad(std::size_t count)
    {
        while (cells_.size() < count)
            add(0);
    }
    const std::vector<Sd_cell> &cells() const { return cells_; }

private:
    // Must stay declared before cells_, which is bound to what it holds; members are initialised
    // in the order of declaration. Because of that reference a copied Record would write into the
    // cells of the first one, so records are passed by reference.
    Scratch<Sd_cell> store_;
    std::vector<Sd_cell> &cells_ = *store_;
};

// Each access to a slot by handle goes through this check: a handle other than 0 or 1, or one that
// is not open, is a fatal error.
Stream &stream(int handle)
{
    if (handle < 0 || handle > 1 || !streams[handle].used)
        yFatal("Assertion failed at line %d of %s", __LINE__, __FILE__);
    return streams[handle];
}

bool text_mode(int handle) { return stream(handle).text != nullptr; }

// The attribute lets the compiler check literal formats against their arguments. The stream must
// be in text mode, as the writers make sure with text_mode first.
void text(int handle, const char *format, ...) __attribute__((format(printf, 2, 3)));
void text(int handle, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stream(handle).text, format, ap);
    va_end(ap);
}

void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char *format, ...)
{
    // The arguments have been evaluated by now, so a string image in a trace call is made even
    // when nothing is printed.
    if (!yDumpInput)
        return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
}

void queue(int handle, const Record &r)
{
    Stream &s = stream(handle);
    const std::vector<Sd_cell> &cells = r.cells();
    // A record is never split: if the last block lacks room for all of it, a new block is begun
    // and the rest of the old one stays unused. With 6 cells left, a record of 9 opens a new
    // block.
    if (s.blocks.empty() || s.blocks.back().cells.capacity() - s.blocks.back().cells.size() < cells.size()) {
        s.blocks.emplace_back();
        // A record longer than BLOCK_CELLS gets a block reserved to its own size, so the insert
        // below never reallocates.
        s.blocks.back().cells.reserve(std::max(BLOCK_CELLS, cells.size()));
    }
    Block &block = s.blocks.back();
    // The start has to be taken before the insert, while the size is still the index of the
    // record's first cell.
    block.starts.push_back(static_cast<std::uint32_t>(block.cells.size()));
    block.cells.insert(block.cells.end(), cells.begin(), cells.end());
}

const char *image(const char *s) { return yStrImage(s, std::strlen(s)); }

// The record of one directive with one operand built by F.
template <class F>
void one(int handle, std::uint32_t op, F f)
{
    // The directive becomes cell 0 and what F builds begins at cell 1; F must return the index of
    // its topmost cell.
    Record r;
    r.node(op, [&] { return f(r); });
    queue(handle, r);
}

// L(type, other, desc, v): Comma(Number type, Comma(Number other, Comma(Number desc, v))).
template <class F>
int stab_fields(Record &r, int type, int other, int desc, F value)
{
    // Under STABS, whose string is cell 1, the chain starts at cell 2: COMMA 2 links to type 3 and
    // COMMA 4, that one to other 5 and COMMA 6, and the last to desc 7 and the value at 8. A
    // numeric value thus makes a record of 9 cells.
    return r.node(COMMA, [&] { return r.number(static_cast<std::uint32_t>(type)); },
                  [&] {
                      return r.node(COMMA, [&] { return r.number(static_cast<std::uint32_t>(other)); },
                                    [&] {
                                        return r.node(COMMA, [&] { return r.number(static_cast<std::uint32_t>(desc)); },
                                                      [&] { return value(r); });
                                    });
                  });
}

int ptr(Record &r, const char *sym, int offset)
{
    // A negative offset is kept as its 32-bit pattern, so -4 is stored as 0xfffffffc.
    return r.node(PTR, [&] { return r.name(sym); }, [&] { return r.number(static_cast<std::uint32_t>(offset)); });
}

// D(s1, off, s2): AdrDiff(Ptr(Name s1, Number off), Name s2).
int difference(Record &r, const char *sym1, int offset, const char *sym2)
{
    // The offset is attached to the first symbol, while the text forms print it last; (s1 + off) -
    // s2 and s1 - s2 + off have the same value.
    return r.node(ADRDIFF, [&] { return ptr(r, sym1, offset); }, [&] { return r.name(sym2); });
}
}

int sdOpen(FILE *file)
{
    // Takes the lowest free slot; with both in use the call is a fatal error.
    int slot = !streams[0].used ? 0 : !streams[1].used ? 1 : -1;
    if (slot < 0)
        yFatal("SdOpen() called; %d side-door streams open", 2);
    // Starts from an empty stream, so nothing of the slot's previous use remains. A null FILE
    // makes it a queueing stream.
    streams[slot] = Stream{};
    streams[slot].used = true;
    streams[slot].text = file;
    if (!file)
        trace("sdOpen(null) returned %d\n", slot);
    return slot;
}

// For a queueing stream this is where the records reach the executor, in the order they were
// queued. Unlike the writers it is not posted but runs on the calling thread, so writers still
// waiting as posted work for this handle have to run first. A text stream just gives up its slot;
// its FILE is not closed here.
void sdClose(int handle, int errors)
{
    Stream &s = stream(handle);
    if (!s.text) {
        trace("sdClose(%d, %d)\n", handle, errors);
        bool failed = false;
        for (Block &block : s.blocks) {
            // When the caller reports errors, the queued records are dropped without being run.
            if (errors)
                break;
            for (std::uint32_t start : block.starts) {
                // The executor gets the record's own cell 0 and the index 0, which is what the
                // operand links inside the record are counted from.
                const Sd_cell *cells = block.cells.data() + start;
                if (yDEVTRACE)
                    yDumpAst(cells, 0);
                bool ok = ySasProcess(cells, 0) != 0;
                if (yDEVTRACE)
                    std::fprintf(stderr, "Result %s\n", ok ? "ok" : "Evil!");
                // A failure is only noted, so that the remaining records still run and the fatal
                // error comes once, after the last of them.
                failed |= !ok;
            }
            // Releases the block's cells as soon as its records have run, before the next block is
            // started.
            block = Block{};
        }
        if (failed) {
            // The slot is freed before yFatal, since the reset at the end is not reached on that
            // path.
            s = Stream{};
            yFatal("Error(s) in side-door stream(s)");
        }
    }
    s = Stream{};
}

// The writers themselves, run on quarn's thread while it has one.
namespace now {
void sdAlign(int h, int alignment)
{
    if (text_mode(h))
        return text(h, "\t.align\t%d\n", alignment);
    trace("sdAlign(%d, %d)\n", h, alignment);
    one(h, ALIGN, [&](Record &r) { return r.number(static_cast<std::uint32_t>(alignment)); });
}

void sdAscii(int h, const char *bytes, unsigned length)
{
    // An empty string leaves no trace in either mode: no line, no record.
    if (length == 0)
        return;
    if (text_mode(h)) {
        // Ten bytes go on a line: 12 bytes give one .byte line of ten and a second of two. The
        // last byte ends its line in a newline even when the line is not full.
        for (unsigned i = 0; i < length; ++i)
            text(h, "%s0x%02x%s", i % 10 == 0 ? "\t.byte\t" : "", static_cast<unsigned char>(bytes[i]),
                 i % 10 == 9 || i + 1 == length ? "\n" : ",");
        return;
    }
    trace("sdAscii(%d, \"%s\", %u)\n", h, yStrImage(bytes, length), length);
    one(h, ASCII, [&](Record &r) { return r.string(bytes, length); });
}

namespace {
// LINE must take just the value, CALL the handle and then the value. They arrive as variables and
// not as literals here, so the pairing with the arguments has to be kept right by hand.
void number_directive(int h, std::uint32_t op, const char *line, const char *call, int value)
{
    if (text_mode(h))
        return text(h, line, value);
    trace(call, h, value);
    one(h, op, [&](Record &r) { return r.number(static_cast<std::uint32_t>(value)); });
}

// As number_directive, but with a %s for the name in both formats; the record holds the name as a
// symbol and not as a string.
void name_directive(int h, std::uint32_t op, const char *line, const char *call, const char *name)
{
    if (text_mode(h))
        return text(h, line, name);
    trace(call, h, name);
    one(h, op, [&](Record &r) { return r.name(name); });
}

// NAME is what the text and the trace show, TARGET the symbol that goes into the record; they
// differ for sdWordF. KIND is the node that joins symbol and offset, PTR or PLTPTR.
void word_ptr(int h, std::uint32_t kind, const char *line, const char *call, const char *name, const char *target,
              int offset)
{
    if (text_mode(h))
        return text(h, line, name, offset);
    trace(call, h, name, offset);
    Record r;
    r.node(WORD, [&] {
        return r.node(kind, [&] { return r.name(target); }, [&] { return r.number(static_cast<std::uint32_t>(offset)); });
    });
    queue(h, r);
}
}

void sdByte(int h, int v) { number_directive(h, BYTE, "\t.byte\t%d\n", "sdByte(%d, %d)\n", v); }
void sdHalf(int h, int v) { number_directive(h, HALF, "\t.value\t%d\n", "sdHalf(%d, %d)\n", v); }
void sdLong(int h, int v) { number_directive(h, LONG, "\t.long\t%d\n", "sdLong(%d, %d)\n", v); }
void sdWordN(int h, int v) { number_directive(h, WORD, "\t.long\t%d\n", "sdWordN(%d, %d)\n", v); }

void sdWordR(int h, const char *name, int offset)
{
    word_ptr(h, PTR, "\t.long\t%s%+d\n", "sdWordR(%d, \"%s\", %d)\n", name, name, offset);
    // The symbol is marked when the record is queued, not when it runs at sdClose. A text stream
    // leaves the symbol table alone.
    if (!text_mode(h))
        ySym[static_cast<std::size_t>(ySeSymbol(name))].flags |= SymWordR;
}

void sdWordP(int h, const char *name, int offset)
{
    // The doubled percent sign prints as one, and %+d always writes a sign: name f with offset 0
    // gives %r_plt32(f+0).
    word_ptr(h, PLTPTR, "\t.long\t%%r_plt32(%s%+d)\n", "sdWordP(%d, \"%s\", %d)\n", name, name, offset);
}

void sdWordF(int h, const char *name, int offset)
{
    // Registers the plain name as an entry when the directive is queued; a text stream does not
    // touch the tables.
    if (!text_mode(h))
        yDefineEntry(ySeSymbol(name));
    // The record refers to a symbol of its own, P%main for main, while text and trace show the
    // plain name. The string must outlive the word_ptr call, which is given its characters.
    std::string p = std::string("P%") + name;
    word_ptr(h, PTR, "\t.func\t%s%+d\n", "sdWordF(%d, \"%s\", %d)\n", name, p.c_str(), offset);
}

void sdWordDiff(int h, const char *name1, const char *name2, int offset)
{
    // A second name of "." asks for the distance from the current place and selects RELPTR; no
    // symbol is looked up for the dot.
    bool rel = std::strcmp(name2, ".") == 0;
    if (text_mode(h)) {
        if (rel)
            text(h, "\t.word\t%s@rel", name1);
        else
            text(h, "\t.word\t%s-%s", name1, name2);
        // The line is put together from pieces, and a zero offset is left out: names a and b with
        // offset 4 print a-b+4, with offset 0 just a-b.
        if (offset)
            text(h, "%+d", offset);
        return text(h, "\n");
    }
    trace("sdWordDiff(%d, \"%s\", \"%s\", %d)\n", h, name1, name2, offset);
    Record r;
    r.node(WORD, [&] {
        if (rel)
            return r.node(RELPTR, [&] { return r.name(name1); }, [&] { return r.number(static_cast<std::uint32_t>(offset)); });
        return difference(r, name1, offset, name2);
    });
    // Gives both forms the same length: the RELPTR form has 4 cells (WORD, RELPTR, NAME, NUMBER)
    // and gets two zero cells, the difference form already has 6.
    r.pad(6);
    queue(h, r);
}

void sdCall(int h, const char *name, int offset)
{
    if (text_mode(h))
        return text(h, "\tcall\t%s\n", name);
    trace("sdCall(%d, \"%s\", %d)\n", h, name, offset);
    Record r;
    r.node(CALL, [&] { return r.name(name); }, [&] {
        // Extends the sign into the high half: -1 becomes ffffffff in both halves. Through
        // number() the high half would be 0 and the pair would read as 4294967295.
        return r.add(NUMBER, offset < 0 ? 0xffffffffu : 0u, static_cast<std::uint32_t>(offset));
    });
    queue(h, r);
}

void sdNop(int h)
{
    if (text_mode(h))
        return text(h, "\tnop\n");
    trace("sdNop(%d)\n", h);
    Record r;
    // The directive has no operands, so the record is this single cell.
    r.add(NOP);
    queue(h, r);
}

void sdComment(int h, const char *comment)
{
    // A comment has no record; on a queueing stream the call does nothing.
    if (text_mode(h))
        text(h, "%s\n", comment);
}

void sdCommon(int h, const char *name, std::uint64_t size, unsigned alignment)
{
    if (text_mode(h))
        return text(h, "\t.comm\t%s,%llu,%u\n", name, static_cast<unsigned long long>(size), alignment);
    trace("sdCommon(%d, \"%s\", %llu, %u)\n", h, name, static_cast<unsigned long long>(size), alignment);
    Record r;
    // Builds Comm(Name, Comma(Number size, Number alignment)), with the size over both halves of
    // its cell and the alignment in the low half.
    r.node(COMM, [&] { return r.name(name); },
           [&] { return r.node(COMMA, [&] { return r.number64(size); }, [&] { return r.number(alignment); }); });
    queue(h, r);
}

void sdCommonShort(int h, const char *name, unsigned size, unsigned alignment)
{
    if (text_mode(h))
        return text(h, "\t.comm\t%s,%u,%u\n", name, size, alignment);
    // Inside this namespace the name means now::sdCommon, so the directive is written at once and
    // not posted again. Its trace line reads sdCommon.
    sdCommon(h, name, size, alignment);
}

void sdEqu(int h, const char *name, const char *value)
{
    if (text_mode(h))
        return text(h, "\t%s = %s\n", name, value);
    trace("sdEqu(%d, \"%s\", \"%s\")\n", h, name, value);
    Record r;
    // The value goes in as a symbol name too, not as a number or string.
    r.node(EQU, [&] { return r.name(name); }, [&] { return r.name(value); });
    queue(h, r);
}

void sdFile(int h, const char *file)
{
    // The text gets the printable image of the name, the record the raw characters.
    if (text_mode(h))
        return text(h, "\t.file\t\"%s\"\n", image(file));
    trace("sdFile(%d, \"%s\")\n", h, image(file));
    one(h, FILE_, [&](Record &r) { return r.string(file); });
}

void sdIdent(int h, const char *ident)
{
    if (text_mode(h))
        return text(h, "\t.ident\t\"%s\"\n", image(ident));
    trace("sdIdent(%d, \"%s\")\n", h, image(ident));
    one(h, IDENT, [&](Record &r) { return r.string(ident); });
}

void sdGlobal(int h, const char *name) { name_directive(h, GLOBAL, "\t.globl\t%s\n", "sdGlobal(%d, \"%s\")\n", name); }
void sdLocal(int h, const char *name) { name_directive(h, LOCAL, "\t.local\t%s\n", "sdLocal(%d, \"%s\")\n", name); }
void sdWeak(int h, const char *name) { name_directive(h, WEAK, "\t.weak\t%s\n", "sdWeak(%d, \"%s\")\n", name); }
void sdLabel(int h, const char *name) { name_directive(h, LABELDEF, "%s:\n", "sdLabel(%d, \"%s\")\n", name); }

void sdType(int h, const char *name, const char *type)
{
    if (text_mode(h))
        return text(h, "\t.type\t%s,@%s\n", name, type);
    trace("sdType(%d, \"%s\", \"%s\")\n", h, name, type);
    Record r;
    r.node(TYPE, [&] { return r.name(name); }, [&] { return r.name(type); });
    queue(h, r);
}

void sdSize(int h, const char *name, std::uint64_t size)
{
    if (text_mode(h))
        return text(h, "\t.size\t%s,%llu\n", name, static_cast<unsigned long long>(size));
    trace("sdSize(%d, \"%s\", %llu)\n", h, name, static_cast<unsigned long long>(size));
    Record r;
    // The size may exceed 32 bits, so it takes both halves of the number cell.
    r.node(SIZE, [&] { return r.name(name); }, [&] { return r.number64(size); });
    queue(h, r);
}

// Widens the size and shares sdSize in both modes, so a trace shows sdSize.
void sdSizeShort(int h, const char *name, unsigned size) { sdSize(h, name, size); }

void sdSkip(int h, std::uint64_t count)
{
    if (text_mode(h))
        return text(h, "\t.zero\t%llu\n", static_cast<unsigned long long>(count));
    trace("sdSkip(%d, %llu)\n", h, static_cast<unsigned long long>(count));
    one(h, SKIP, [&](Record &r) { return r.number64(count); });
}

void sdSkipShort(int h, unsigned count) { sdSkip(h, count); }

void sdSection(int h, const char *name, unsigned bits)
{
    // Indexed by the low three bits: 1 stands for w, 2 for a, 4 for x. Bits of 3 print "aw", and
    // with none of the three set the flag field is left out altogether.
    static const char *const letters[8] = {"", "w", "a", "aw", "x", "xw", "xa", "xaw"};
    if (text_mode(h)) {
        text(h, "\t.section\t%s", name);
        if (bits & 7)
            text(h, ",\"%s\"", letters[bits & 7]);
        return text(h, "\n");
    }
    trace("sdSection(%d, \"%s\", %u)\n", h, name, bits);
    one(h, SECTION, [&](Record &r) { return r.name(name); });
}

void sdPushSection(int h, const char *name)
{
    // The name is quoted in the text, yet the record holds it as a symbol like that of sdSection.
    name_directive(h, PUSHSECTION, "\t.pushsection\t\"%s\"\n", "sdPushSection(%d, \"%s\")\n", name);
}

void sdPopSection(int h)
{
    if (text_mode(h))
        return text(h, "\t.popsection\n");
    trace("sdPopSection(%d)\n", h);
    Record r;
    r.add(POPSECTION);
    queue(h, r);
}

void sdSeg(int h, const char *name)
{
    if (text_mode(h))
        return text(h, "\t.seg\t\"%s\"\n", name);
    trace("sdSeg(%d, \"%s\")\n", h, name);
    // Unlike the section directives, this one records its name as a string.
    one(h, SEG, [&](Record &r) { return r.string(name); });
}

void sdStabsN(int h, const char *s, int type, int other, int desc, int value)
{
    if (text_mode(h))
        return text(h, "\t.stabs\t\"%s\",%d,%d,%d,%d\n", image(s), type, other, desc, value);
    trace("sdStabsN(%d, \"%s\", %d, %d, %d, %d)\n", h, image(s), type, other, desc, value);
    Record r;
    // The string is built first and becomes cell 1, so the chain of fields starts at cell 2.
    r.node(STABS, [&] { return r.string(s); },
           [&] { return stab_fields(r, type, other, desc, [&](Record &q) { return q.number(static_cast<std::uint32_t>(value)); }); });
    queue(h, r);
}

void sdStabsR(int h, const char *s, int type, int other, int desc, const char *sym, int offset)
{
    if (text_mode(h))
        return text(h, "\t.stabs\t\"%s\",%d,%d,%d,%s%+d\n", image(s), type, other, desc, sym, offset);
    trace("sdStabsR(%d, \"%s\", %d, %d, %d, \"%s\", %d)\n", h, image(s), type, other, desc, sym, offset);
    Record r;
    r.node(STABS, [&] { return r.string(s); },
           [&] { return stab_fields(r, type, other, desc, [&](Record &q) { return ptr(q, sym, offset); }); });
    queue(h, r);
}

void sdStabsD(int h, const char *s, int type, int other, int desc, const char *sym1, const char *sym2, int offset)
{
    if (text_mode(h))
        return text(h, "\t.stabs\t\"%s\",%d,%d,%d,%s-%s%+d\n", image(s), type, other, desc, sym1, sym2, offset);
    trace("sdStabsD(%d, \"%s\", %d, %d, %d, \"%s\", \"%s\", %d)\n", h, image(s), type, other, desc, sym1, sym2, offset);
    Record r;
    r.node(STABS, [&] { return r.string(s); }, [&] {
        // The value is a subtree of five cells (ADRDIFF, PTR, NAME, NUMBER, NAME) in place of the
        // single number of sdStabsN.
        return stab_fields(r, type, other, desc, [&](Record &q) { return difference(q, sym1, offset, sym2); });
    });
    queue(h, r);
}

namespace {
// .stabs(String, Comma(Number type, Comma(Number other, Comma(DESC, VALUE)))): the description
// and the value both symbol expressions.
template <class F, class G>
void stabs_two_expressions(int h, const char *s, int type, int other, F desc, G value)
{
    // The fields up to the last COMMA take cells 0 to 6. With a difference as description, that
    // COMMA links to cell 7 for it and, as the difference fills 7 to 11, to cell 12 for the value.
    Record r;
    r.node(STABS, [&] { return r.string(s); }, [&] {
        return r.node(COMMA, [&] { return r.number(static_cast<std::uint32_t>(type)); }, [&] {
            return r.node(COMMA, [&] { return r.number(static_cast<std::uint32_t>(other)); },
                          [&] { return r.node(COMMA, [&] { return desc(r); }, [&] { return value(r); }); });
        });
    });
    queue(h, r);
}
}

void sdStabsDD(int h, const char *s, int type, int other, const char *s1, const char *s2, int off1, const char *s3,
               const char *s4, int off2)
{
    if (text_mode(h))
        return text(h, "\t.stabs\t\"%s\",%d,%d,%s-%s%+d,%s-%s%+d\n", image(s), type, other, s1, s2, off1, s3, s4,
                    off2);
    trace("sdStabsDD(%d, \"%s\", %d, %d, \"%s\", \"%s\", %d, \"%s\", \"%s\", %d)\n", h, image(s), type, other, s1,
          s2, off1, s3, s4, off2);
    // Each offset belongs to the first symbol of its own pair: off1 to s1, off2 to s3.
    stabs_two_expressions(h, s, type, other, [&](Record &r) { return difference(r, s1, off1, s2); },
                          [&](Record &r) { return difference(r, s3, off2, s4); });
}

void sdStabsDR(int h, const char *s, int type, int other, const char *s1, const char *s2, int off1, const char *s3,
               int off2)
{
    if (text_mode(h))
        return text(h, "\t.stabs\t\"%s\",%d,%d,%s-%s%+d,%s%+d\n", image(s), type, other, s1, s2, off1, s3, off2);
    trace("sdStabsDR(%d, \"%s\", %d, %d, \"%s\", \"%s\", %d, \"%s\", %d)\n", h, image(s), type, other, s1, s2, off1,
          s3, off2);
    stabs_two_expressions(h, s, type, other, [&](Record &r) { return difference(r, s1, off1, s2); },
                          [&](Record &r) { return ptr(r, s3, off2); });
}

namespace {
template <class F>
void stabn(int h, int type, int other, int desc, F value)
{
    // There is no string here, so the type is the directive's first operand and the chain has two
    // COMMAs, not three: STABN 0, type 1, COMMA 2, other 3, COMMA 4, desc 5, value from 6 on.
    Record r;
    r.node(STABN, [&] { return r.number(static_cast<std::uint32_t>(type)); }, [&] {
        return r.node(COMMA, [&] { return r.number(static_cast<std::uint32_t>(other)); }, [&] {
            return r.node(COMMA, [&] { return r.number(static_cast<std::uint32_t>(desc)); }, [&] { return value(r); });
        });
    });
    queue(h, r);
}
}

void sdStabnN(int h, int type, int other, int desc, int value)
{
    // The cast is there for the %ld of the text format; the trace prints the same description with
    // %d.
    if (text_mode(h))
        return text(h, "\t.stabn\t%d,%d,%ld,%d\n", type, other, static_cast<long>(desc), value);
    trace("sdStabnN(%d, %d, %d, %d, %d)\n", h, type, other, desc, value);
    stabn(h, type, other, desc, [&](Record &r) { return r.number(static_cast<std::uint32_t>(value)); });
}

void sdStabnR(int h, int type, int other, int desc, const char *sym, int offset)
{
    if (text_mode(h))
        return text(h, "\t.stabn\t%d,%d,%ld,%s%+d\n", type, other, static_cast<long>(desc), sym, offset);
    trace("sdStabnR(%d, %d, %d, %d, \"%s\", %d)\n", h, type, other, desc, sym, offset);
    stabn(h, type, other, desc, [&](Record &r) { return ptr(r, sym, offset); });
}

void sdStabnD(int h, int type, int other, int desc, const char *sym1, const char *sym2, int offset)
{
    if (text_mode(h))
        return text(h, "\t.stabn\t%d,%d,%ld,%s-%s%+d\n", type, other, static_cast<long>(desc), sym1, sym2, offset);
    trace("sdStabnD(%d, %d, %d, %d, \"%s\", \"%s\", %d)\n", h, type, other, desc, sym1, sym2, offset);
    stabn(h, type, other, desc, [&](Record &r) { return difference(r, sym1, offset, sym2); });
}

void sdXstabsN(int h, const char *section, const char *s, int type, int other, int desc, int value)
{
    if (text_mode(h))
        return text(h, "\t.xstabs\t\"%s\",\"%s\",%d,%d,%d,%d\n", section, image(s), type, other, desc, value);
    trace("sdXstabsN(%d, \"%s\", \"%s\", %d, %d, %d, %d)\n", h, section, image(s), type, other, desc, value);
    Record r;
    // A node has at most two operands, so section and string share a COMMA as the first one and
    // the numeric fields form the second.
    r.node(XSTABS, [&] { return r.node(COMMA, [&] { return r.string(section); }, [&] { return r.string(s); }); },
           [&] { return stab_fields(r, type, other, desc, [&](Record &q) { return q.number(static_cast<std::uint32_t>(value)); }); });
    queue(h, r);
}
}  // namespace now

namespace {
// An argument as posted work keeps it: a text is copied (null stays null), the rest as is.
struct Kept_text {
    // Tells a null pointer from an empty string, which would otherwise both be kept as an empty
    // text.
    bool null;
    std::string text;
};
// Chosen for whatever is not exactly a const char *. A plain char * would also land here and be
// kept as a bare pointer, so texts must reach later as const char *.
template <class T>
T keep(T value)
{
    return value;
}
// Copies up to the terminating NUL, so that the caller may free or reuse its text as soon as the
// public writer returns.
Kept_text keep(const char *text) { return text ? Kept_text{false, text} : Kept_text{true, {}}; }
template <class T>
const T &use(const T &value)
{
    return value;
}
// The pointer leads into the kept copy and is valid until the posted work is destroyed, so a
// writer must not hold on to it after it returns.
const char *use(const Kept_text &kept) { return kept.null ? nullptr : kept.text.c_str(); }

// WRITER(ARGS...) posted to quarn's thread.
template <class... Params, class... Args>
void later(void (*writer)(Params...), Args... args)
{
    // The arguments are copied now, on the caller's thread, and turned back into plain arguments
    // when the work runs. If back_end_post runs the work at once, it goes through the same copies.
    back_end_post([writer, kept = std::make_tuple(keep(args)...)] {
        std::apply([writer](const auto &...k) { writer(use(k)...); }, kept);
    });
}
}  // namespace

// The qualified name picks the writer that does the work; the public function of the same name
// just posts it. The same holds for the functions below, and none of them looks at the stream
// itself: the mode is tested when the work runs.
void sdAlign(int handle, int alignment) { later(now::sdAlign, handle, alignment); }

// Does not go through later, whose copy would end at the first NUL: of the three bytes a, NUL, b
// it would keep one. The explicit length keeps all three.
void sdAscii(int handle, const char *bytes, unsigned length)
{
    // the bytes may hold NULs
    back_end_post([handle, kept = std::string(bytes, length)] {
        now::sdAscii(handle, kept.data(), static_cast<unsigned>(kept.size()));
    });
}

void sdByte(int handle, int value) { later(now::sdByte, handle, value); }
void sdHalf(int handle, int value) { later(now::sdHalf, handle, value); }
void sdLong(int handle, int value) { later(now::sdLong, handle, value); }
void sdWordN(int handle, int value) { later(now::sdWordN, handle, value); }
void sdWordR(int handle, const char *name, int offset) { later(now::sdWordR, handle, name, offset); }
void sdWordP(int handle, const char *name, int offset) { later(now::sdWordP, handle, name, offset); }
// The entry is therefore defined on quarn's thread as well, in its place among the procedures
// posted before and after.
void sdWordF(int handle, const char *name, int offset) { later(now::sdWordF, handle, name, offset); }

void sdWordDiff(int handle, const char *name1, const char *name2, int offset)
{
    later(now::sdWordDiff, handle, name1, name2, offset);
}

void sdCall(int handle, const char *name, int offset) { later(now::sdCall, handle, name, offset); }
void sdNop(int handle) { later(now::sdNop, handle); }
void sdComment(int handle, const char *text) { later(now::sdComment, handle, text); }

void sdCommon(int handle, const char *name, std::uint64_t size, unsigned alignment)
{
    later(now::sdCommon, handle, name, size, alignment);
}

void sdCommonShort(int handle, const char *name, unsigned size, unsigned alignment)
{
    // Posted as the short form and widened by the writer, because whether the stream is text is
    // not known until it runs there.
    later(now::sdCommonShort, handle, name, size, alignment);
}

void sdEqu(int handle, const char *name, const char *value) { later(now::sdEqu, handle, name, value); }
void sdFile(int handle, const char *file) { later(now::sdFile, handle, file); }
void sdIdent(int handle, const char *text) { later(now::sdIdent, handle, text); }
void sdGlobal(int handle, const char *name) { later(now::sdGlobal, handle, name); }
void sdLocal(int handle, const char *name) { later(now::sdLocal, handle, name); }
void sdWeak(int handle, const char *name) { later(now::sdWeak, handle, name); }
void sdLabel(int handle, const char *name) { later(now::sdLabel, handle, name); }
void sdType(int handle, const char *name, const char *type) { later(now::sdType, handle, name, type); }
void sdSize(int handle, const char *name, std::uint64_t size) { later(now::sdSize, handle, name, size); }
void sdSizeShort(int handle, const char *name, unsigned size) { later(now::sdSizeShort, handle, name, size); }
void sdSkip(int handle, std::uint64_t count) { later(now::sdSkip, handle, count); }
void sdSkipShort(int handle, unsigned count) { later(now::sdSkipShort, handle, count); }
void sdSection(int handle, const char *name, unsigned bits) { later(now::sdSection, handle, name, bits); }
void sdPushSection(int handle, const char *name) { later(now::sdPushSection, handle, name); }
void sdPopSection(int handle) { later(now::sdPopSection, handle); }
void sdSeg(int handle, const char *name) { later(now::sdSeg, handle, name); }

void sdStabsN(int handle, const char *text, int type, int other, int desc, int value)
{
    later(now::sdStabsN, handle, text, type, other, desc, value);
}

void sdStabsR(int handle, const char *text, int type, int other, int desc, const char *sym, int offset)
{
    later(now::sdStabsR, handle, text, type, other, desc, sym, offset);
}

void sdStabsD(int handle, const char *text, int type, int other, int desc, const char *sym1,
              const char *sym2, int offset)
{
    later(now::sdStabsD, handle, text, type, other, desc, sym1, sym2, offset);
}

void sdStabsDD(int handle, const char *text, int type, int other, const char *s1, const char *s2, int off1,
               const char *s3, const char *s4, int off2)
{
    // Each of the five texts gets a copy of its own, even where the caller passes the same symbol
    // twice.
    later(now::sdStabsDD, handle, text, type, other, s1, s2, off1, s3, s4, off2);
}

void sdStabsDR(int handle, const char *text, int type, int other, const char *s1, const char *s2, int off1,
               const char *s3, int off2)
{
    later(now::sdStabsDR, handle, text, type, other, s1, s2, off1, s3, off2);
}

void sdStabnN(int handle, int type, int other, int desc, int value)
{
    later(now::sdStabnN, handle, type, other, desc, value);
}

void sdStabnR(int handle, int type, int other, int desc, const char *sym, int offset)
{
    later(now::sdStabnR, handle, type, other, desc, sym, offset);
}

void sdStabnD(int handle, int type, int other, int desc, const char *sym1, const char *sym2, int offset)
{
    later(now::sdStabnD, handle, type, other, desc, sym1, sym2, offset);
}

void sdXstabsN(int handle, const char *section, const char *text, int type, int other, int desc, int value)
{
    later(now::sdXstabsN, handle, section, text, type, other, desc, value);
}
