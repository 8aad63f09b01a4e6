// Segments: a label in a data section starts one; data directives append initialisers.
#include "segments.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "options.h"
#include "ysupport.h"

namespace {
using namespace sdnode;

// Word initialisers other than data bytes.
enum Word_kind { W_DATA = 0, W_PLT = 1, W_PTR = 2, W_REL = 3, W_DIFF = 4 };

// The canonical sections by kind: name, attributes for assembly, and the kind's trace name.
struct Section {
    const char *name;
    const char *attrs;
    const char *kind;
};
const Section sections[] = {
    {"", "", "SecUnknown"}, {".bss", ",\"aw\"", "SecBss"}, {".comment", "", "SecComment"},
    {".data", ",\"aw\"", "SecData"}, {".data1", ",\"aw\"", "SecData1"}, {".rodata", ",\"a\"", "SecRodata"},
    {".rodata1", ",\"a\"", "SecRodata1"}, {".text", ",\"ax\"", "SecText"},
    {".exception_ranges", ",\"aw\"", "SecExRanges"}, {".picdata", ",\"aw\"", "SecPicData"},
    {".init", ",\"ax\"", "SecInit"}, {".fini", ",\"ax\"", "SecFini"}};
// Indexes into the sections table above, so reordering or inserting a row there means changing
// these too.
const int BSS = 1, DATA = 3, DATA1 = 4, RODATA = 5, INIT = 10, FINI = 11;

// One piece of a segment's contents: a run of data bytes with a common value width, or a single
// four-byte word built from symbols. The offset counts from the start of the segment, and space
// between two pieces is not stored but shows as a jump in offsets.
struct Init {
    std::uint64_t offset = 0;
    int element = 1;          // bytes per value of a data piece
    std::string bytes;        // data piece (little-endian)
    Word_kind kind = W_DATA;
    std::string symbol, minus;  // a word's symbols
    std::int64_t addend = 0;
};

struct Segment {
    std::string name;
    bool common = false;
    int section = 0;
    int align = 0;  // log2
    std::uint64_t size = 0;
    bool sized = false;
    std::vector<Init> inits;
    // Data, skips and alignment all advance it, and it serves as the segment's size when no size
    // directive named the label.
    std::uint64_t end = 0;  // location within the segment
};

std::deque<Segment> segments;  // stable addresses: current points into it
std::vector<std::string> globals, idents, init_calls, fini_calls;
std::vector<std::string> end_list;  // .weak and = lines, in order
std::vector<int> section_stack;
int current_section = 0;
// Log2 of the last alignment seen, held until the next label takes it.
int pending_align = 0;
Segment *current = nullptr;  // the last segment begun in the current section
// Runs parallel to the sections table, so that returning to a section goes on with the segment
// last begun there. Entry 0 stays null because a label outside a known section creates no segment.
Segment *current_of[sizeof sections / sizeof sections[0]];

// A string leaf's bytes: its length counts the pool's terminating NUL.
std::string pooled(const Sd_cell &c) { return std::string(ystring_pool(), c.b, c.a ? c.a - 1 : 0); }

// The high half is in a and the low half in b, so 0xffffffff and 0xfffffffc together make -4 once
// a caller casts the result to signed.
std::uint64_t number(const Sd_cell &c) { return (static_cast<std::uint64_t>(c.a) << 32) | c.b; }

// Rounds up to the next power of two: 8 gives 3, 12 gives 4, and both 0 and 1 give 0.
int log2_of(std::uint64_t n)
{
    int l = 0;
    while ((std::uint64_t{1} << l) < n)
        ++l;
    return l;
}

Segment *find(const std::string &name)
{
    for (auto &s : segments)
        if (s.name == name)
            return &s;
    return nullptr;
}

bool append_bytes(const std::string &bytes, int element)
{
    if (!current)
        return false;
    if (!current->inits.empty()) {
        Init &last = current->inits.back();
        // Extends the last piece only if the value width matches and nothing was skipped since.
        // After three bytes and an alignment to 8, end is 8 while the piece stops at 3, so a new
        // piece starts at 8 and the five-byte gap survives for printing.
        if (last.kind == W_DATA && last.element == element && last.offset + last.bytes.size() == current->end) {
            last.bytes += bytes;
            current->end += bytes.size();
            return true;
        }
    }
    Init i;
    i.offset = current->end;
    i.element = element;
    i.bytes = bytes;
    current->inits.push_back(i);
    current->end += bytes.size();
    return true;
}

// Stores the low byte first, so 0x1234 with size 2 becomes 34 12. Bits above the given size are
// dropped.
bool append_value(std::uint32_t value, int size)
{
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xff);
    return append_bytes(bytes, size);
}

bool is_global(const std::string &name)
{
    for (const auto &g : globals)
        if (g == name)
            return true;
    return false;
}

// Plain numbers are accepted at each width, but an operand with a symbol must be a four-byte word
// inside an open segment. False means that nothing was appended.
bool data(const Sd_cell *cells, const Sd_cell &operand, int size)
{
    if (operand.op == NUMBER)
        return append_value(static_cast<std::uint32_t>(number(operand)), size);
    if (size != 4 || !current)
        return false;
    Init i;
    i.offset = current->end;
    const Sd_cell *ptr = &operand;
    switch (operand.op) {
    case PLTPTR:
        i.kind = W_PLT;
        break;
    case PTR:
        i.kind = W_PTR;
        break;
    case RELPTR:
        i.kind = W_REL;
        break;
    // The difference nests a pointer cell: operand.a leads to the cell with the first symbol and
    // the addend, operand.b to the symbol subtracted. Redirecting ptr lets the code after the
    // switch read both forms alike.
    case ADRDIFF:
        i.kind = W_DIFF;
        ptr = &cells[operand.a];
        i.minus = ysymbol_name(static_cast<int>(cells[operand.b].a));
        break;
    default:
        return false;
    }
    i.symbol = ysymbol_name(static_cast<int>(cells[ptr->a].a));
    // Narrowing to a signed 32 bits turns 0xffffffff into -1, which is then printed as a
    // subtraction.
    i.addend = static_cast<std::int32_t>(number(cells[ptr->b]));
    current->inits.push_back(i);
    current->end += 4;
    return true;
}
}

bool ySegExecute(const Sd_cell *cells, int root)
{
    const Sd_cell &r = cells[root];
    const Sd_cell &a = cells[r.a];
    auto name_of = [&](const Sd_cell &c) { return std::string(ysymbol_name(static_cast<int>(c.a))); };
    if (yDEVTRACE)
        std::fprintf(stderr, "Current Section is %s\n", sections[current_section].kind);
    // Row 0 stands for a name not in the table, hence the search from 1. Such a section also
    // leaves current null, so data directives fail until a known section and a label follow.
    auto enter_section = [&](const std::string &name) {
        current_section = 0;
        for (int i = 1; i < static_cast<int>(sizeof sections / sizeof sections[0]); ++i)
            if (name == sections[i].name)
                current_section = i;
        current = current_of[current_section];
    };
    switch (r.op) {
    case SECTION:
        enter_section(name_of(a));
        return current_section != 0;
    case PUSHSECTION:
        // The old section must be saved before enter_section overwrites it.
        section_stack.push_back(current_section);
        enter_section(name_of(a));
        return current_section != 0;
    case POPSECTION:
        if (section_stack.empty())
            return false;
        current_section = section_stack.back();
        section_stack.pop_back();
        // Data after the pop continues the segment that was open in the restored section.
        current = current_of[current_section];
        return true;
    case CALL:  // code elsewhere is the text's, not the segments'
        if (current_section == INIT || current_section == FINI)
            (current_section == INIT ? init_calls : fini_calls).push_back(name_of(a));
        return true;
    case WEAK:
        end_list.push_back("\t.weak\t" + name_of(a) + "\n");
        yForceAs = 1;
        return true;
    case EQU: {
        std::string name = name_of(a);
        end_list.push_back(name + "\t=\t" + name_of(cells[r.b]) + "\n");
        // The .globl line goes in front of the assignment within the same entry, and only if the
        // name was declared global before this point.
        end_list.back().insert(0, is_global(name) ? "\t.globl\t" + name + "\n" : "");
        yForceAs = 1;
        return true;
    }
    case ALIGN:
        // .align 0 would divide by zero and a negative one move the location back
        if (static_cast<std::int32_t>(number(a)) <= 0)
            return false;
        pending_align = log2_of(number(a));
        // Pads the open segment as well as setting the alignment of the next label: at location 5
        // with an alignment of 8, (5 + 7) & ~7 gives 8.
        if (current)
            current->end = (current->end + (std::uint64_t{1} << pending_align) - 1) & ~((std::uint64_t{1} << pending_align) - 1);
        return true;
    case GLOBAL:
        globals.push_back(name_of(a));
        return true;
    case LABELDEF: {
        // A routine's line labels (".L" and a number) come with its text, which is not
        // translated here yet; any other label outside a section is an error.
        if (!current_section)
            return name_of(a).compare(0, 2, ".L") == 0;
        Segment s;
        s.name = name_of(a);
        s.section = current_section;
        s.align = pending_align;
        // Cleared so that one alignment applies to one label; a second label right after it gets
        // 0.
        pending_align = 0;
        segments.push_back(s);
        // Both pointers must move together, since current is reloaded from current_of on each
        // section change.
        current = current_of[current_section] = &segments.back();
        return true;
    }
    case BYTE:
        return data(cells, a, 1);
    case HALF:
        return data(cells, a, 2);
    case LONG:
    case WORD:
        return data(cells, a, 4);
    case ASCII:
        return append_bytes(pooled(a), 1);
    case SKIP:
        if (!current || static_cast<std::int64_t>(number(a)) < 0)
            return false;
        // Only the location moves. The printer later derives the zero fill from the gap before the
        // next piece, or from the segment's size if none follows.
        current->end += number(a);
        return true;
    case TYPE:
        return true;
    case SIZE: {
        // A size for a name that has no segment is accepted and ignored.
        Segment *s = find(name_of(a));
        if (s) {
            s->size = number(cells[r.b]);
            s->sized = true;
        }
        return true;
    }
    case COMM: {
        // The second operand is itself a pair: its a leads to the size and its b to the alignment
        // in bytes. Neither current nor the pending alignment is touched, so data that follows
        // still goes to the segment already open.
        const Sd_cell &comma = cells[r.b];
        Segment s;
        s.name = name_of(a);
        s.common = true;
        s.size = number(cells[comma.a]);
        s.align = log2_of(number(cells[comma.b]));
        segments.push_back(s);
        return true;
    }
    case IDENT:
        idents.push_back(pooled(a));
        return true;
    default:  // the other directives do not touch the segments
        return true;
    }
}

// Moves the segments collected so far to .rodata. Labels defined after the call keep the section
// they are in, so it belongs after the directives and before ySegPrint.
void ySegReadOnly()
{
    for (auto &s : segments)
        if (s.section == DATA || s.section == DATA1)
            s.section = RODATA;
}

namespace {
void print_bytes(FILE *out, const Init &i)
{
    static const char *directives[] = {"", ".byte", ".2byte", "", ".4byte"};
    // Values per output line by width: twelve two-byte values print as a line of seven and a line
    // of five.
    const int per_line = i.element == 1 ? 10 : i.element == 2 ? 7 : 4;
    std::size_t n = i.bytes.size() / i.element;
    for (std::size_t v = 0; v < n; ++v) {
        // Rebuilds the value from its highest byte down, undoing the order append_value stored: 34
        // 12 prints as 0x1234.
        std::uint32_t value = 0;
        for (int b = i.element - 1; b >= 0; --b)
            value = value << 8 | static_cast<unsigned char>(i.bytes[v * i.element + b]);
        std::fprintf(out, "%s0x%x%s", v % per_line == 0 ? (std::string("\t") + directives[i.element] + "\t").c_str() : "",
                     value, v % per_line == static_cast<std::size_t>(per_line - 1) || v + 1 == n ? "\n" : ",");
    }
    for (std::size_t b = n * i.element; b < i.bytes.size(); ++b)
        std::fprintf(out, "\t.byte\t0x%x\n", static_cast<unsigned char>(i.bytes[b]));
}

}

void ySegPrint(FILE *out)
{
    int section = 0;
    for (const auto &s : segments) {
        if (s.common) {
            std::fprintf(out, "\t.comm\t%s,%llu,%d\n", s.name.c_str(), static_cast<unsigned long long>(s.size), 1 << s.align);
            continue;
        }
        int chosen = s.section ? s.section : s.inits.empty() ? BSS : DATA;
        // The header is written only when the section differs from that of the previous segment
        // printed. Since section starts at 0, the first segment that is not common gets one;
        // common symbols leave it unchanged.
        if (chosen != section)
            std::fprintf(out, "\n\t.section\t%s %s\n", sections[chosen].name, sections[chosen].attrs);
        section = chosen;
        // An explicit size wins over the location reached by the data.
        std::uint64_t size = s.sized ? s.size : s.end;
        if (is_global(s.name))
            std::fprintf(out, "\t.globl\t%s\n", s.name.c_str());
        if (s.align)
            std::fprintf(out, "\t.align\t%d\n", 1 << s.align);
        std::fprintf(out, "%s:\n\t.type\t%s,@object\n\t.size\t%s,%llu\n", s.name.c_str(), s.name.c_str(), s.name.c_str(),
                     static_cast<unsigned long long>(size));
        if (s.align)
            std::fprintf(out, "\t.align\t%d\n", 1 << s.align);
        if (s.inits.empty()) {
            std::fprintf(out, "\t.zero\t%llu\n", static_cast<unsigned long long>(size));
            continue;
        }
        // Location written so far within the segment. A piece with a higher offset is preceded by
        // zeros for the difference.
        std::uint64_t at = 0;
        for (const auto &i : s.inits) {
            if (i.offset > at)
                std::fprintf(out, "\t.zero\t%llu\n", static_cast<unsigned long long>(i.offset - at));
            if (i.kind == W_DATA) {
                print_bytes(out, i);
                at = i.offset + i.bytes.size();
                continue;
            }
            // The parenthesis opened for a PLT word is closed only after the addend, so the addend
            // lands inside it.
            std::fprintf(out, i.kind == W_PLT ? "\t.4byte\t%%r_plt32(%s" : "\t.4byte\t%s", i.symbol.c_str());
            if (i.kind == W_REL)
                std::fprintf(out, "@rel");
            if (i.kind == W_DIFF)
                std::fprintf(out, "-%s", i.minus.c_str());
            // The + flag supplies the sign, giving sym+8 or sym-4; a zero addend prints nothing.
            if (i.addend)
                std::fprintf(out, "%+lld", static_cast<long long>(i.addend));
            std::fprintf(out, i.kind == W_PLT ? ")\n" : "\n");
            at = i.offset + 4;
        }
        // Covers the tail up to the size: 10 bytes written in a segment of 16 advance the location
        // by 6.
        if (at < size)
            std::fprintf(out, "\t.set\t.,.+%llu\n", static_cast<unsigned long long>(size - at));
    }
    // Calls gathered in .init and .fini follow the segments, each list under its own section
    // header and in the order met.
    for (const auto *calls : {&init_calls, &fini_calls}) {
        if (calls->empty())
            continue;
        const Section &sec = sections[calls == &init_calls ? INIT : FINI];
        std::fprintf(out, "\t.section\t%s %s\n", sec.name, sec.attrs);
        for (const auto &c : *calls)
            std::fprintf(out, "\tcall\t%s\n\tnop\n", c.c_str());
    }
    for (const auto &i : idents)
        std::fprintf(out, "\t.ident\t\"%s\"\n", yStrImage(i.data(), i.size()));
}

void ySegPrintEndList(FILE *out)
{
    if (end_list.empty())
        return;
    std::fputc('\n', out);
    for (const auto &line : end_list)
        std::fputs(line.c_str(), out);
}

// Returns to the state before any directive. The pointers have to be reset along with the deque,
// because clearing it destroys the segments they point to.
void ySegRefresh()
{
    segments.clear();
    for (auto *v : {&globals, &idents, &init_calls, &fini_calls, &end_list})
        v->clear();
    section_stack.clear();
    current_section = pending_align = 0;
    current = nullptr;
    for (auto &c : current_of)
        c = nullptr;
}
