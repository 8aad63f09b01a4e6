// The executor: every statement of the subset is accepted or rejected.
#include "sasexec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "objmodel.h"
#include "options.h"
#include "quarn.h"
#include "sasparse.h"
#include "symtab.h"
#include "ysupport.h"

// Executes parsed assembler statements held as trees of cells. ySas scans and parses a line of
// text, while ySasProcess takes ready cells and can record or refuse them instead; otherwise both
// reach ySegExecute, which points nodes at the cells and lets execute dispatch on the root's
// operator. The live section state is cur, with the other sections parked in slots: a label opens
// a segment there, and data statements fill it while advancing the location. Weak declarations,
// equates and file-scope asm wait in lists for yEmitEndGuck. ySideDoorShutdown gives the last open
// segments their lengths.
std::vector<yStabEntry> yStab;
std::vector<int> yInitCall, yFiniCall;
std::string yIdent;
std::uint32_t yFile = 0, yFilen = 0;

namespace {
using namespace sdnode;

// Locations count from the start of the section, not of the segment; an offset within the open
// segment is location - start.
struct State {
    int open = -1;                 // segment of the last label, -1: none
    std::uint32_t location = 0;
    std::uint32_t start = 0;       // location of the open segment's label
    std::uint32_t align = 0;       // log2 known to hold at the alignment point
    std::uint32_t align_point = 0;
};
State slots[SecKinds];
// The live copy of the current section's state. slots[kind] is out of date until switch_to or
// ySideDoorShutdown writes cur back.
State cur;
int kind = SecUnknown;
std::vector<int> section_stack;
// Set between a call and the nop that must follow it, separately for .init and .fini.
bool init_pending = false, fini_pending = false;

struct End_item {
    std::uint32_t op;
    int first, second;
};
std::vector<End_item> endGuck;
std::vector<std::string> file_asm;  // file-scope asm texts, in order

const Sd_cell *nodes;

void trace(const char *format, const char *text)
{
    if (yDEVTRACE)
        std::fprintf(stderr, format, text);
}

int symbol_of(const Sd_cell &name) { return static_cast<int>(name.a); }
std::uint32_t low(const Sd_cell &c) { return c.b; }

void switch_to(int k)
{
    trace("Switching section old=%s\n", ySecKindName(kind));
    // Saving comes before loading, so that switching to the section already current gives back the
    // same state.
    slots[kind] = cur;
    cur = slots[k];
    kind = k;
    trace("Switching section new=%s\n", ySecKindName(kind));
}

// SEG chooses the table of names without a dot, where "text" means read-only data. The text
// section's own name is tested first in either case, and an unknown name leaves the current
// section as it was.
bool switch_by_name(const std::string &name, bool seg)
{
    static const struct { const char *name; int kind; } sections[] = {
        {".bss", SecBss}, {".comment", SecComment}, {".data", SecData}, {".data1", SecData1}, {".fini", SecFini},
        {".init", SecInit}, {".picdata", SecPicData}, {".rodata", SecRodata}, {".rodata1", SecRodata1}};
    static const struct { const char *name; int kind; } segs[] = {
        {"bss", SecBss}, {"data", SecData}, {"data1", SecData1}, {"rodata", SecRodata}, {"rodata1", SecRodata1},
        {"text", SecRodata}};
    int k = SecUnknown;
    // ".text" is the text being filled, also the routine's own section under -F
    if (name == ySecInfo[SecText].name || name == ".text") {
        trace("%s", "Attempting to switch to Text\n");
        k = SecText;
    } else {
        if (seg) {
            for (const auto &s : segs)
                if (name == s.name)
                    k = s.kind;
        } else {
            for (const auto &s : sections)
                if (name == s.name)
                    k = s.kind;
        }
        if (k == SecUnknown) {
            trace("%s", "Attempting to switch, FAIL (None)\n");
            return false;
        }
        trace("Attempting to switch, to %s\n", ySecKindName(k));
    }
    switch_to(k);
    return true;
}

// A string cell holds the length with its NUL in a and the pool offset in b. The NUL is dropped,
// so a length of 4 yields 3 characters, and a length of 0 yields an empty string.
std::string pooled(const Sd_cell &string) { return std::string(ystring_pool(), string.b, string.a ? string.a - 1 : 0); }

// Installs one list item of SIZE bytes at the open segment.
void install(const Sd_cell &item, int size, std::uint32_t op)
{
    // Taken once, before anything is installed, so each item may call bytes only once: a second
    // call would write at the same offset.
    std::uint32_t offset = cur.location - cur.start;
    auto bytes = [&](const void *data, std::uint32_t n, std::uint32_t unit) {
        yInstallInitConst(cur.open, offset, n, unit, data);
        cur.location += n;
    };
    switch (item.op) {
    case FLOAT: {
        // The high word of the double is in b and the low word in a. A SINGLE is rounded to float
        // first and takes 4 bytes instead of 8.
        std::uint64_t bits = (static_cast<std::uint64_t>(item.b) << 32) | item.a;
        unsigned char b[8];
        if (op == SINGLE) {
            double d;
            std::memcpy(&d, &bits, 8);
            float f = static_cast<float>(d);
            std::uint32_t fb;
            std::memcpy(&fb, &f, 4);
            for (int i = 0; i < 4; ++i)
                b[i] = static_cast<unsigned char>(fb >> (8 * i));
            bytes(b, 4, 4);
        } else {
            for (int i = 0; i < 8; ++i)
                b[i] = static_cast<unsigned char>(bits >> (8 * i));
            bytes(b, 8, 8);
        }
        break;
    }
    // One part of a QUAD item, low word first. The first part is installed with size 8; the second
    // with size 4, which writes only the word in a, making 12 bytes in all.
    case HALFLONGFLOAT: {
        unsigned char b[8];
        for (int i = 0; i < 4; ++i) {
            b[i] = static_cast<unsigned char>(item.a >> (8 * i));
            b[i + 4] = static_cast<unsigned char>(item.b >> (8 * i));
        }
        std::uint32_t n = size == 8 ? 8 : 4;
        bytes(b, n, n);
        break;
    }
    case STRING: {
        std::string s = pooled(item);
        bytes(s.data(), static_cast<std::uint32_t>(s.size()), 1);
        break;
    }
    // Operand a leads to the symbol's cell and b to the cell with the constant to add. The field
    // takes 4 bytes whichever kind it is.
    case PTR:
    case PLTPTR:
    case RELPTR:
        yInstallInitPtr(item.op == PTR ? InitAbs : item.op == PLTPTR ? InitPlt : InitRel, cur.open, offset,
                        symbol_of(nodes[item.a]), static_cast<std::int32_t>(low(nodes[item.b])));
        cur.location += 4;
        break;
    // The difference of two symbols plus a constant: a is a nested pointer cell with symbol and
    // constant, b the symbol to subtract.
    case ADRDIFF: {
        const Sd_cell &ptr = nodes[item.a];
        yInstallInitPtr(InitDiff, cur.open, offset, symbol_of(nodes[ptr.a]), static_cast<std::int32_t>(low(nodes[ptr.b])),
                        symbol_of(nodes[item.b]));
        cur.location += 4;
        break;
    }
    default:
        break;
    }
}

// Installs every item of the list at LIST; rejected without an open segment. The numbers of
// one statement go in as one piece, as a record's string does.
bool data(std::uint32_t list, int size, std::uint32_t op)
{
    if (cur.open < 0)
        return false;
    std::string numbers;
    auto flush = [&] {
        yInstallInitConst(cur.open, cur.location - cur.start, static_cast<std::uint32_t>(numbers.size()),
                          static_cast<std::uint32_t>(size), numbers.data());
        cur.location += static_cast<std::uint32_t>(numbers.size());
        numbers.clear();
    };
    // A list is a chain of COMMA cells with an item in a and the rest in b. The last item stands
    // without a COMMA, so a list of one is the item itself and three items need two COMMA cells.
    for (std::uint32_t n = list;; n = nodes[n].b) {
        const Sd_cell &item = nodes[nodes[n].op == COMMA ? nodes[n].a : n];
        if (item.op == NUMBER && op != QUAD) {
            for (int i = 0; i < size; ++i)
                numbers += static_cast<char>(item.b >> (8 * i));
        } else {
            // The gathered numbers must go in first, because install takes its offset from
            // cur.location. For 4-byte items 1, 2, sym, the numbers fill offsets 0 to 7 and the
            // pointer lands at 8.
            flush();
            if (op != QUAD)
                install(item, size, op);
            else if (item.op == LONGFLOAT) {
                install(nodes[item.a], 8, op);
                install(nodes[item.b], 4, op);
            }
        }
        if (nodes[n].op != COMMA)
            break;
    }
    flush();
    return true;
}

// Turns an expression into plus symbol, minus symbol and constant: a plain number leaves both
// symbols at -1, and sym+4 gives plus = sym and value = 4. Symbols named here are marked as
// referenced.
yStabField stab_field(const Sd_cell &e)
{
    yStabField f;
    switch (e.op) {
    case NUMBER:
        f.value = low(e);
        break;
    case PTR:
        f.plus = symbol_of(nodes[e.a]);
        f.value = low(nodes[e.b]);
        ySym.at(f.plus).flags |= SymReferenced;
        break;
    case ADRDIFF: {
        const Sd_cell &ptr = nodes[e.a];
        f.plus = symbol_of(nodes[ptr.a]);
        f.minus = symbol_of(nodes[e.b]);
        f.value = low(nodes[ptr.b]);
        ySym.at(f.plus).flags |= SymReferenced;
        ySym.at(f.minus).flags |= SymReferenced;
        break;
    }
    default:
        yFatal("Unexpected op in recordExpr() in sas");
    }
    return f;
}

// FIELDS: the expressions in a Comma list; the first may already be given.
void stab(yStabEntry e, std::uint32_t fields, int first_field)
{
    // Four fields hang on three COMMA cells: fields 0 to 2 come from operand a of a COMMA, and
    // field 3 is what remains. For .stabn the caller has filled field 0, so only two COMMA cells
    // are left to walk.
    std::uint32_t n = fields;
    for (int i = first_field; i < 4; ++i) {
        if (i < 3) {
            if (nodes[n].op != COMMA)
                yFatal("Unexpected op in recordExpr() in sas");
            e.field[i] = stab_field(nodes[nodes[n].a]);
            n = nodes[n].b;
        } else {
            e.field[i] = stab_field(nodes[n]);
        }
    }
    yStab.push_back(e);
}

// These statements take effect at the end of the assembly text, so they are only queued here. An
// entry with no second symbol carries -1.
void yCollectEndGuck(std::uint32_t op, int first, int second = -1)
{
    endGuck.push_back({op, first, second});
    yForceAs = 1;
}

bool label(int symbol)
{
    trace("LabelDef %s\n", ySecKindName(kind));
    if (kind == SecUnknown)
        // A routine's line labels come with its text, which is not translated yet.
        return std::strncmp(ysymbol_name(symbol), ".L", 2) == 0;
    // A segment's length is known only when the next label in its section arrives, so it is set
    // here for the previous one. Padding and skipped bytes since that label count towards it.
    if (cur.open >= 0)
        yUpdateSegmentLength(cur.open, static_cast<std::int32_t>(cur.location - cur.start), false);
    // The label can claim only the alignment that its distance from the last alignment point still
    // guarantees. After a 16-byte alignment (cur.align = 4), a label 16 bytes on gets 4, one 8
    // bytes on gets 3 and one 6 bytes on gets 1.
    std::uint32_t m = (cur.location - cur.align_point) & ((1u << cur.align) - 1);
    int alignment = m ? yQuarnAlign(m) : static_cast<int>(cur.align);
    cur.open = yDeclareSegment(symbol, 0, alignment, SegDefined, kind, false);
    cur.start = cur.location;
    return true;
}

// Returns whether the statement was accepted. Malformed trees that should not occur end in yFatal
// instead of a false result.
bool execute(int root)
{
    const Sd_cell &r = nodes[root];
    switch (r.op) {
    case ALIGN: {
        if (kind == SecText || kind == SecInit || kind == SecFini || kind == SecUnknown) {
            trace("Align %s\n", ySecKindName(kind));
            return false;
        }
        auto n = static_cast<std::int32_t>(low(nodes[r.a]));
        if (n <= 0)  // .align 0 would divide by zero, a negative one move back
            return false;
        auto u = static_cast<std::uint32_t>(n);
        // Rounds the location up to a multiple of u: location 5 with .align 4 leaves a remainder
        // of 1 and moves by 3 to 8.
        if (cur.location % u)
            cur.location += u - cur.location % u;
        // Only the power of two in u is kept for later labels, so .align 12 records 2, that is 4
        // bytes. The point is taken after the rounding, since label measures distances from the
        // aligned location.
        cur.align = static_cast<std::uint32_t>(yQuarnAlign(u));
        cur.align_point = cur.location;
        return true;
    }
    case ASCII:
    case BYTE:
        return data(r.a, 1, r.op);
    case CALL: {
        // In .init and .fini, calls and nops must alternate, starting with a call. A second call
        // before the nop, a nop without a call, or either one in another section is rejected.
        bool *pending = kind == SecInit ? &init_pending : kind == SecFini ? &fini_pending : nullptr;
        if (!pending || *pending)
            return false;
        (kind == SecInit ? yInitCall : yFiniCall).push_back(yDefineEntry(symbol_of(nodes[r.a])));
        *pending = true;
        return true;
    }
    case NOP: {
        bool *pending = kind == SecInit ? &init_pending : kind == SecFini ? &fini_pending : nullptr;
        if (!pending || !*pending)
            return false;
        *pending = false;
        return true;
    }
    case COMM: {
        int s = symbol_of(nodes[r.a]);
        const Sd_cell &comma = nodes[r.b];
        auto size = static_cast<std::int32_t>(low(nodes[comma.a]));
        // The byte alignment is turned into its log2, so 32 becomes 5.
        int align = yQuarnAlign(low(nodes[comma.b]));
        // The flag is read now, so a .local must come before the .comm it applies to. Without one
        // the symbol becomes global and common, and no section is given.
        if (ySym.at(s).flags & SymLocal) {
            yDeclareSegment(s, size, align, SegDefined, SecBss, true);
        } else {
            ySym[s].flags |= SymGlobal;
            yDeclareSegment(s, size, align, SegCommon, SecUnknown, true);
        }
        return true;
    }
    case DOUBLE:
        return data(r.a, 8, r.op);
    case FILE_:
        yFile = nodes[r.a].b;
        yFilen = nodes[r.a].a;
        return true;
    case GLOBAL:
    case SAS_GLOBL:
        ySym.at(symbol_of(nodes[r.a])).flags |= SymGlobal;
        return true;
    case HALF:
    case SAS_VALUE:
        return data(r.a, 2, r.op);
    case IDENT: {
        const Sd_cell &s = nodes[r.a];
        yIdent.append(ystring_pool(), s.b, s.a);
        return true;
    }
    case LOCAL:
        ySym.at(symbol_of(nodes[r.a])).flags |= SymLocal;
        return true;
    case LONG:
    case WORD:
        trace("Word %s\n", ySecKindName(kind));
        return data(r.a, 4, r.op);
    case POPSECTION: {
        if (section_stack.empty())
            return false;
        int k = section_stack.back();
        section_stack.pop_back();
        trace("In SasPopsection, attempting switch to %s\n", ySecKindName(k));
        switch_to(k);
        return true;
    }
    case PUSHSECTION:
        // The current kind is pushed before the shared code below switches, because switch_to
        // overwrites it and .popsection needs it to return.
        section_stack.push_back(kind);
        [[fallthrough]];
    case SECTION: {
        std::string name = ysymbol_name(symbol_of(nodes[r.a]));
        trace("In SasSection, attempting switch to %s\n", name.c_str());
        return switch_by_name(name, false);
    }
    case SEG: {
        std::string name = pooled(nodes[r.a]);
        trace("In SasSeg, attempting switch to %s\n", name.c_str());
        return switch_by_name(name, true);
    }
    case QUAD:
        return data(r.a, 12, r.op);
    case SINGLE:
        return data(r.a, 4, r.op);
    case SIZE: {
        const ySymbol &s = ySym.at(symbol_of(nodes[r.a]));
        // The symbol must already stand for a segment, because its index is used as a segment
        // number in the call below.
        if (s.kind != SymSegment)
            yFatal("Assertion failed at line %d of %s", 1306, "sas");
        yUpdateSegmentLength(s.index, static_cast<std::int32_t>(low(nodes[r.b])), true);
        return true;
    }
    case SKIP:
    case SAS_ZERO: {
        // The count is operand a for SKIP but b for SAS_ZERO. Either one only moves the location
        // and installs no bytes; SKIP alone also needs an open segment.
        auto n = static_cast<std::int32_t>(low(nodes[r.op == SKIP ? r.a : r.b]));
        if (n < 0 || (r.op == SKIP && cur.open < 0))  // a negative count would move back
            return false;
        cur.location += static_cast<std::uint32_t>(n);
        return true;
    }
    case STABN: {
        yStabEntry e;
        e.kind = 1;
        e.field[0] = stab_field(nodes[r.a]);
        stab(e, r.b, 1);
        return true;
    }
    case STABS: {
        yStabEntry e;
        e.kind = 2;
        e.string = static_cast<std::int32_t>(nodes[r.a].b);
        e.length = nodes[r.a].a;
        stab(e, r.b, 0);
        return true;
    }
    case XSTABS: {
        const Sd_cell &strings = nodes[r.a];
        yStabEntry e;
        e.kind = 3;
        e.section = nodes[strings.a].b;
        e.section_length = nodes[strings.a].a;
        e.string = static_cast<std::int32_t>(nodes[strings.b].b);
        e.length = nodes[strings.b].a;
        stab(e, r.b, 0);
        return true;
    }
    case TYPE: {
        int s = symbol_of(nodes[r.a]);
        // The type's name is itself kept as a symbol. "object" makes a reference segment,
        // "function" an entry, and "no_type" is accepted without effect.
        std::string type = ysymbol_name(symbol_of(nodes[r.b]));
        if (type == "object")
            yDeclareSegment(s, 0, 0, SegReference, SecUnknown, false);
        else if (type == "function")
            yDefineEntry(s);
        else if (type != "no_type")
            yFatal("Assertion failed at line %d of %s", 1395, "sas");
        return true;
    }
    case WEAK:
        yCollectEndGuck(WEAK, symbol_of(nodes[r.a]));
        return true;
    case SAS_BSS:
    case SAS_DATA:
    case SAS_DATA1:
    case SAS_RODATA:
    case EMPTY:
        return true;
    case EQU: {
        int a = symbol_of(nodes[r.a]);
        // A symbol not yet global is marked local here. A later .globl still counts, since
        // yEmitEndGuck reads the global flag only when it writes the line.
        if (!(ySym.at(a).flags & SymGlobal))
            ySym[a].flags |= SymLocal;
        yCollectEndGuck(EQU, a, symbol_of(nodes[r.b]));
        return true;
    }
    case ERROR:
        return false;
    case LABELDEF:
        return label(symbol_of(nodes[r.a]));
    case LABELEDSTMT: {
        // Both halves run before the results are combined, so a rejected label does not keep its
        // statement from being executed.
        bool first = execute(static_cast<int>(r.a));
        bool second = execute(static_cast<int>(r.b));
        return first && second;
    }
    default:
        yFatal("Unexpected op (%u) in ySasProcess()", r.op);
    }
}
}

int yQuarnAlign(std::uint32_t n)
{
    // Zero has to leave here: it has no set bit, and the loop below would never end.
    if (n == 0 || n % 2)
        return 0;
    int l = 0;
    // Counts the halvings until N is odd: 24 goes to 12, 6 and 3, giving 3.
    while (!(n & 1)) {
        n >>= 1;
        ++l;
    }
    return l;
}

bool ySegExecute(const Sd_cell *cells, int root)
{
    if (yDEVTRACE)
        std::fprintf(stderr, "Current Section is %s\n", ySecKindName(kind));
    // The previous pointer is put back afterwards, so a call made while other cells are being
    // executed does not disturb them.
    const Sd_cell *saved = nodes;
    nodes = cells;
    bool ok = execute(root);
    nodes = saved;
    return ok;
}

// Resets the section states only; the collected stabs, calls, pending flags and lists are emptied
// by ySasRefresh.
void ySasInit()
{
    ySeOps();
    ySeOtherNames();
    for (auto &s : slots)
        s = State{};
    cur = State{};
    kind = SecUnknown;
    for (const char *type : {"object", "function", "no_type"})
        ySeSymbol(type);
}

void ySideDoorShutdown()
{
    // The current section must be written back first, or the loop would see its old state and miss
    // its open segment.
    slots[kind] = cur;
    for (auto &s : slots) {
        if (s.open >= 0)
            yUpdateSegmentLength(s.open, static_cast<std::int32_t>(s.location - s.start), false);
        // With no segment open, a repeated call changes no lengths, and data is rejected until a
        // new label comes.
        s.open = -1;
    }
    cur = slots[SecText];
    kind = SecText;
}

bool notWeak(int symbol)
{
    bool weak = false, equated = false;
    // The weak declaration and the equate are separate entries in either order, so the whole list
    // is read before deciding. Ask before yEmitEndGuck, which empties the list.
    for (const auto &e : endGuck) {
        if (e.op == WEAK)
            weak |= e.first == symbol;
        else if (e.op == EQU)
            equated |= e.first == symbol;
        else
            yFatal("Unexpected op (%u) in notWeak()", e.op);
    }
    return !(weak && equated);
}

void yFileAsm(const char *text)
{
    file_asm.emplace_back(text);
    yForceAs = 1;
}

void yEmitEndGuck(FILE *out)
{
    for (const std::string &text : file_asm)
        std::fprintf(out, "/ASM\n%s\n/ASMEND\n", text.c_str());
    // Cleared ahead of the early return, so the asm texts are not written again when there is no
    // end list.
    file_asm.clear();
    if (endGuck.empty())
        return;
    std::fputc('\n', out);
    for (const auto &e : endGuck) {
        if (e.op == WEAK) {
            std::fprintf(out, "\t.weak\t%s\n", ysymbol_name(e.first));
        } else if (e.op == EQU) {
            // An equated global gets its own .globl line first: for a = b that is .globl a,
            // followed by the equate.
            if (ySym.at(e.first).flags & SymGlobal)
                std::fprintf(out, "\t.globl\t%s\n", ysymbol_name(e.first));
            std::fprintf(out, "%s\t=\t%s\n", ysymbol_name(e.first), ysymbol_name(e.second));
        } else {
            yFatal("Unexpected op (%u) in yEmitEndGuck()", e.op);
        }
    }
    endGuck.clear();
}

// Forgets everything gathered from one compilation. The recorded statements, the refused operators
// and the accept-all switch further down are left alone.
void ySasRefresh()
{
    yStab.clear();
    yInitCall.clear();
    yFiniCall.clear();
    yIdent.clear();
    yFile = yFilen = 0;
    for (auto &s : slots)
        s = State{};
    cur = State{};
    kind = SecUnknown;
    section_stack.clear();
    init_pending = fini_pending = false;
    endGuck.clear();
    file_asm.clear();
}

namespace {
std::vector<Sas_record> executed;
std::vector<std::uint32_t> rejected;
bool accept_all = false;

// The highest cell index reachable from N.
int last_cell(const Sd_cell *cells, int n)
{
    const Sd_cell &c = cells[n];
    int last = n;
    switch (ySasOperands(c.op)) {
    case Operands::Two:
        last = std::max(last, last_cell(cells, static_cast<int>(c.b)));
        [[fallthrough]];
    case Operands::First:
        return std::max(last, last_cell(cells, static_cast<int>(c.a)));
    case Operands::Second:
        return std::max(last, last_cell(cells, static_cast<int>(c.b)));
    default:
        return last;
    }
}
}

int ySasProcess(const Sd_cell *cells, int root)
{
    // Accept-all comes before the refused operators and executes nothing. Operand indices are
    // copied unchanged, so the cell numbered i is element i - root of the record.
    if (accept_all) {
        Sas_record r;
        r.cells.assign(cells + root, cells + last_cell(cells, root) + 1);
        executed.push_back(std::move(r));
        return 1;
    }
    // Only the root's operator is compared, so a refused statement behind a label, under a
    // LABELEDSTMT root, still goes through.
    for (std::uint32_t op : rejected)
        if (cells[root].op == op)
            return 0;
    return ySegExecute(cells, root);
}

// Text lines go straight to ySegExecute, so neither the refused operators nor accept-all applies
// to them.
int ySas(const char *line, std::size_t length)
{
    if (yDumpInput)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(length), line);
    std::string text(line, length);
    std::size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && (text[first] == '/' || text[first] == '#'))
        return 1;  // the writers' comment lines
    // The extra byte is the NUL that ends the string copy; the caller's line need not have one.
    yScan(text.c_str(), length + 1);
    return ySegExecute(yAst.data(), yParse());
}

std::vector<Sas_record> &sas_executed() { return executed; }
// Operators add up from call to call.
void sas_reject(std::uint32_t op) { rejected.push_back(op); }
void sas_accept_all(bool on) { accept_all = on; }
