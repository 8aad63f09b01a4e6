// Debugging dumps of side-door records and of the names tables.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>

#include "grist.h"
#include "objmodel.h"
#include "sasparse.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
using namespace sdnode;

// Whether the dump prints the first operand only (.size among them).
bool dump_one_operand(std::uint32_t op)
{
    // The range tests go by the numeric order of the enumerators, so an operator added between two
    // others lands in or out of a range by its position alone.
    return op <= BYTE || (op >= DOUBLE && op <= LONG) || (op >= PUSHSECTION && op <= SKIP) || op == WEAK || op == WORD ||
           op == LABELDEF;
}

// Prints the record at index n, then recurses into its operands one level deeper, each level
// indented three columns. Fields a and b of an inner node are indexes into the same cells array;
// for leaf operators they hold the value itself, and the case returns before the recursion.
void dump(const Sd_cell *cells, int n, int depth)
{
    const Sd_cell &c = cells[n];
    if (depth == 0)
        std::fputc('\n', stderr);
    // Stops before the operator is used to look up a name or an operand count.
    if ((c.op >= SAS_BSS && c.op <= SAS_ZERO) || c.op >= NODE_OPS)
        yFatal("Unexpected sasop (%u) in dumpAst()", c.op);
    std::fprintf(stderr, "%*s%s", 3 * depth, "", ySasOpName(c.op));
    switch (c.op) {
    case FLOAT: {
        // The high word is in b and the low word in a: 1.0 has b = 0x3ff00000 and a = 0 and prints
        // as 1.000e+00. NUMBER below keeps its halves the other way round.
        std::uint64_t bits = (static_cast<std::uint64_t>(c.b) << 32) | c.a;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        std::fprintf(stderr, ": %.3e\n", d);
        return;
    }
    case HALFLONGFLOAT:
        std::fprintf(stderr, ": %08x%08x\n", c.a, c.b);
        return;
    case NAME:
        std::fprintf(stderr, ": %s\n", ysymbol_name(static_cast<int>(c.a)));
        return;
    case NUMBER:
        // Here a is the high half: a = 0xffffffff with b = 0xfffffffe prints -2.
        std::fprintf(stderr, ": %lld\n", static_cast<long long>((static_cast<std::uint64_t>(c.a) << 32) | c.b));
        return;
    case STRING:
        // b is the offset in the string pool and a the length with one final byte that is not
        // printed, so a = 6 shows 5 bytes. The test for 0 keeps the subtraction from wrapping.
        std::fprintf(stderr, ": %s\n", yStrImage(ystring_pool().c_str() + c.b, c.a ? c.a - 1 : 0));
        return;
    default:
        break;
    }
    std::fputc('\n', stderr);
    Operands o = ySasOperands(c.op);
    if (o == Operands::None)
        return;
    dump(cells, static_cast<int>(c.a), depth + 1);
    if (!dump_one_operand(c.op))
        dump(cells, static_cast<int>(c.b), depth + 1);
}

// A kind outside the table gives a placeholder instead of an index past the end of ySecInfo.
const char *section_name(int kind) { return kind >= 0 && kind < SecKinds ? ySecInfo[kind].name : "???"; }

// Strictly greater, as a sort predicate has to be. Both sorts below pass their arguments swapped,
// which makes the order ascending.
bool name_after(int a, int b) { return std::strcmp(ysymbol_name(a), ysymbol_name(b)) > 0; }
}

void yDumpAst(const Sd_cell *cells, int root) { dump(cells, root, 0); }

// Sorts vectors of indexes rather than the tables, so the bracketed numbers remain the real table
// indexes. Without full, labels and the single init records are left out.
void yDumpNames(int full)
{
    static const char *const kinds[] = {"?!?", "yEnt", "yLab", "ySeg"};
    static const struct { std::uint32_t bit; const char *text; } flags[] = {
        {SymGlobal, " global"}, {SymLocal, " local"}, {SymDefined, " defd"}, {SymReferenced, " refd"}, {SymRreloc, " rreloc"}};
    std::vector<int> symbols(ySym.size());
    std::iota(symbols.begin(), symbols.end(), 0);
    // Symbols of equal name stay in table order.
    std::stable_sort(symbols.begin(), symbols.end(), [](int a, int b) { return name_after(b, a); });
    std::fputs("\nSymbols:\n", stderr);
    for (int s : symbols) {
        const ySymbol &sym = ySym[s];
        if (sym.kind == SymNone || (sym.kind == SymLabel && !full))
            continue;
        std::fprintf(stderr, "\t[%d]\t%-10s  %s[%d]", s, ysymbol_name(s), kinds[sym.kind & 3], sym.index);
        for (const auto &f : flags)
            if (sym.flags & f.bit)
                std::fputs(f.text, stderr);
        // Section 0 counts as no section, and the offset is then omitted too.
        if (sym.section)
            std::fprintf(stderr, "  %s[%u]", section_name(static_cast<int>(sym.section)), sym.offset);
        std::fputc('\n', stderr);
    }
    static const char *const seg_kinds[] = {"stat", "comm", "extern", "unknown"};
    std::vector<int> segments(ySeg.size());
    std::iota(segments.begin(), segments.end(), 0);
    std::stable_sort(segments.begin(), segments.end(), [](int a, int b) { return name_after(ySeg[b].symbol, ySeg[a].symbol); });
    std::fputs("\nSegments:\n", stderr);
    for (int n : segments) {
        const ySegment &s = ySeg[n];
        // The alignment is stored as a power of two: align 2 prints as 4.
        std::fprintf(stderr, "\t[%d]\t%-10s  %s %s [%d,%d]", n, ysymbol_name(s.symbol), seg_kinds[s.kind & 3],
                     section_name(s.section), s.size, 1 << s.align);
        if (s.inits.empty()) {
            std::fputc('\n', stderr);
            continue;
        }
        if (s.inits.size() == 1)
            std::fputs(" single init", stderr);
        else
            std::fprintf(stderr, " first (of %zu) inits", s.inits.size());
        // The position is the index in the segment's own list, as in the detailed lines below, so
        // the first record is at 0.
        std::fprintf(stderr, " at 0x%x\n", 0u);
        if (!full)
            continue;
        for (std::size_t i = 0; i < s.inits.size(); ++i) {
            const yInitRecord &r = s.inits[i];
            std::fprintf(stderr, "\tinit at 0x%-8zx: offset=%u", i, r.offset);
            // A negative symbol means a plain number: with addend 8 the InitAbs line shows just
            // +8.
            const char *name = r.symbol >= 0 ? ysymbol_name(r.symbol) : "";
            switch (r.kind) {
            case InitAbs:
                std::fprintf(stderr, " %s%+d\n", name, r.addend);
                break;
            case InitPlt:
                std::fprintf(stderr, " %%r_plt32(%s%+d)\n", name, r.addend);
                break;
            case InitRel:
                std::fprintf(stderr, " %%r_disp32(%s)%+d\n", name, r.addend);
                break;
            case InitDiff:
                // An InitDiff record needs a valid symbol in minus, which is looked up without the
                // test that symbol gets.
                std::fprintf(stderr, " %s-%s%+d\n", name, ysymbol_name(r.minus), r.addend);
                break;
            default:
                // Other kinds carry literal bytes, which are dumped under their unit.
                std::fprintf(stderr, " unit=%u\n", r.unit);
                yDmp(r.bytes.data(), r.bytes.size(), 1);
                break;
            }
        }
    }
    std::fputs("\nEntries:\n", stderr);
    for (int e = 0; e < yEntryCount(); ++e)
        std::fprintf(stderr, "\t[%d]\t%s\n", e, yEntryName(e));
    if (!full)
        return;
    std::fputs("\nLabels:\n", stderr);
    for (std::size_t l = 0; l < yLab.size(); ++l)
        std::fprintf(stderr, "\t[%zu]\t%-10s  blk%d\n", l, yLabelName(static_cast<int>(l)), yLab[l].block);
}

// The result lies in one static buffer that the next call overwrites, so two images cannot be used
// in the same print call.
const char *yRegImage(int r)
{
    // The order is quarn's register numbering, not the processor's: edx is 1 here but has hardware
    // code 2.
    static const char *const names[] = {"eax", "edx", "ecx", "ebx", "ebp", "esp", "esi", "edi",
                                        "st0", "st1", "st2", "st3", "st4", "st5", "st6", "st7"};
    static char image[16];
    if (r >= 0 && r < 16)
        std::snprintf(image, sizeof image, "%s", names[r]);
    else
        std::snprintf(image, sizeof image, "r%d", r - 16);
    return image;
}
