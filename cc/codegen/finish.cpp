// Assembly text of everything of the unit that is not routine code.
#include "finish.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "blkcov.h"
#include "objmodel.h"
#include "sasexec.h"
#include "symtab.h"
#include "ysupport.h"

// Writes the unit's data and its closing directives as assembler text. yFinishAssembly takes the
// data segments first, then the stabs, the coverage text, the init and fini calls and the ident
// strings. Segments are walked in the order of ySegLaidOrder, and a section directive appears when
// the section changes. yChooseSection stores its choice in the segment, so a later question gets
// the same answer. Stabs that subtract labels depend on flags set with the routines' text, which
// therefore has to come first, and ySegReadOnly has to run before the printing.
int yChooseSection(ySegment &s)
{
    if (s.section == SecUnknown)
        s.section = s.inits.empty() ? SecBss : SecData;
    return s.section;
}

bool ySegPlaced(const ySegment &s)
{
    const ySymbol &sym = ySym.at(s.symbol);
    const char *name = ysymbol_name(s.symbol);
    return (sym.flags & (SymReferenced | SymGlobal)) || name[0] != '.' || std::strncmp(name, ".L", 2) == 0;
}

bool ySectionMarker(int symbol)
{
    static const std::set<std::string> markers = {"Bbss.bss", "Ddata.data", "Dpicdata.picdata", "Drodata.rodata"};
    return markers.count(ysymbol_name(symbol)) != 0;
}

// The list holds pointers to the elements of ySeg, so it must be used before segments are added or
// removed.
std::vector<ySegment *> ySegLaidOrder()
{
    std::vector<ySegment *> order;
    for (auto &s : ySeg)
        order.push_back(&s);
    // A stable partition keeps the order of ySeg within both groups: a, Ddata.data, b, Bbss.bss
    // becomes Ddata.data, Bbss.bss, a, b.
    std::stable_partition(order.begin(), order.end(), [](const ySegment *s) { return ySectionMarker(s->symbol); });
    return order;
}

namespace {
// Prints in units of 2 or 4 bytes when the record says so and in single bytes otherwise. Seven
// bytes with a unit of 4 give one .4byte value and three .byte lines for the rest.
void print_bytes(FILE *out, const yInitRecord &i)
{
    static const char *directives[] = {"", ".byte", ".2byte", "", ".4byte"};
    const std::size_t element = i.unit == 2 || i.unit == 4 ? i.unit : 1;
    const std::size_t per_line = element == 1 ? 10 : element == 2 ? 7 : 4;
    std::size_t n = i.bytes.size() / element;
    for (std::size_t v = 0; v < n; ++v) {
        std::uint32_t value = 0;
        // Builds the value from the highest byte down, as the target is little-endian: bytes 34 12
        // with a unit of 2 print as 0x1234.
        for (std::size_t b = element; b-- > 0;)
            value = value << 8 | static_cast<unsigned char>(i.bytes[v * element + b]);
        if (v % per_line == 0)
            std::fprintf(out, "\t%s\t", directives[element]);
        std::fprintf(out, "0x%x%s", value, v % per_line == per_line - 1 || v + 1 == n ? "\n" : ",");
    }
    for (std::size_t b = n * element; b < i.bytes.size(); ++b)
        std::fprintf(out, "\t.byte\t0x%x\n", static_cast<unsigned char>(i.bytes[b]));
}

void print_word(FILE *out, const yInitRecord &i)
{
    const char *name = ysymbol_name(i.symbol);
    switch (i.kind) {
    case InitPlt:
        std::fprintf(out, "\t.4byte\t%%r_plt32(%s", name);
        break;
    case InitAbs:
        std::fprintf(out, "\t.4byte\t%s", name);
        break;
    case InitRel:
        std::fprintf(out, "\t.4byte\t%s@rel", name);
        break;
    default:
        std::fprintf(out, "\t.4byte\t%s-%s", name, ysymbol_name(i.minus));
        break;
    }
    // The sign comes from %+d, so 4 follows the name as +4. For InitPlt this lands before the
    // closing parenthesis.
    if (i.addend)
        std::fprintf(out, "%+d", i.addend);
    std::fprintf(out, i.kind == InitPlt ? ")\n" : "\n");
}

void print_segments(FILE *out)
{
    // The section last announced. yChooseSection does not return SecUnknown, so the first segment
    // laid out prints its directive.
    int section = SecUnknown;
    for (ySegment *laid : ySegLaidOrder()) {
        ySegment &s = *laid;
        const char *name = ysymbol_name(s.symbol);
        if (s.kind == SegCommon) {
            if (notWeak(s.symbol))
                std::fprintf(out, "\t.comm\t%s,%d,%d\n", name, s.size, 1 << s.align);
            continue;
        }
        if (s.kind == SegExtern || s.kind == SegReference)
            continue;
        if (s.kind != SegDefined)
            yFatal("Bad seg kind in yFinishObjectCode()");
        // A marker's name does not begin with a dot, so ySegPlaced accepts it outright; the
        // reference flag is therefore tested separately.
        bool marker = ySectionMarker(s.symbol);
        if (!ySegPlaced(s) || (marker && !(ySym[s.symbol].flags & SymReferenced)))
            continue;
        int chosen = yChooseSection(s);
        if (chosen != section)
            std::fprintf(out, "\n\t.section\t%s %s\n", ySecInfo[chosen].name, ySecAttrs(chosen));
        section = chosen;
        if (marker) {
            std::fprintf(out, "%s:\n", name);
            continue;
        }
        if (ySym[s.symbol].flags & SymGlobal)
            std::fprintf(out, "\t.globl\t%s\n", name);
        if (s.align)
            std::fprintf(out, "\t.align\t%d\n", 1 << s.align);
        std::fprintf(out, "%s:\n\t.type\t%s,@object\n\t.size\t%s,%d\n", name, name, name, s.size);
        if (s.align)
            std::fprintf(out, "\t.align\t%d\n", 1 << s.align);
        if (s.inits.empty()) {
            if (s.size)  // an empty one is a label only
                std::fprintf(out, "\t.zero\t%d\n", s.size);
            continue;
        }
        // Counts the bytes laid down so far. Records are expected in rising offset order: after
        // four bytes at offset 0, a record at 8 first gets .zero 4.
        std::uint32_t at = 0;
        for (const auto &i : s.inits) {
            if (i.offset > at)
                std::fprintf(out, "\t.zero\t%u\n", i.offset - at);
            if (i.kind == InitBytes) {
                print_bytes(out, i);
                at = i.offset + static_cast<std::uint32_t>(i.bytes.size());
            } else {
                print_word(out, i);
                at = i.offset + 4;
            }
        }
        // Moves the location counter over the uninitialised tail: size 12 with 8 bytes written
        // gives .+4. The cast keeps the comparison signed, like s.size.
        if (static_cast<std::int32_t>(at) < s.size)
            std::fprintf(out, "\t.set\t.,.+%d\n", s.size - static_cast<std::int32_t>(at));
    }
}

// LENGTH counts one closing byte that is left out of the image, so 5 yields four characters; 0
// yields an empty text instead of wrapping round.
const char *pool_image(std::uint32_t offset, std::uint32_t length)
{
    return yStrImage(ystring_pool().c_str() + offset, length ? length - 1 : 0);
}

// A field without a symbol is a number, in hex in the first place and signed decimal in the
// others. With a symbol it reads plus-minus+value, and a zero value is left out.
void print_field(FILE *out, const yStabField &f, bool first)
{
    if (f.plus < 0) {
        if (first)
            std::fprintf(out, "0x%x", f.value);
        else
            std::fprintf(out, "%d", static_cast<std::int32_t>(f.value));
        return;
    }
    std::fputs(ysymbol_name(f.plus), out);
    if (f.minus >= 0)
        std::fprintf(out, "-%s", ysymbol_name(f.minus));
    if (f.value)
        std::fprintf(out, "%+d", static_cast<std::int32_t>(f.value));
}

// A difference of symbols is printed once both are placed: data segments, or labels that a
// routine's text defined (a line label whose code was dropped has none).
bool placed(int symbol)
{
    const ySymbol &s = ySym.at(symbol);
    return s.kind == SymSegment || (s.flags & SymDefined);
}

// A label's difference from its routine's entry counts as placed with the label.
bool resolvable(const yStabEntry &e)
{
    // A field that subtracts a symbol must also have one to add, because both numbers index ySym
    // here.
    for (const auto &f : e.field)
        if (f.minus >= 0 && !(placed(f.plus) && (placed(f.minus) || ySym.at(f.minus).kind == SymEntry)))
            return false;
    return true;
}

void print_stabs(FILE *out)
{
    if (yStab.empty())
        return;
    std::fprintf(out, "\n\t.file\t\"%s\"\n", pool_image(yFile, yFilen));
    for (const auto &e : yStab) {
        if (!resolvable(e))
            continue;
        switch (e.kind) {
        case 1:
            std::fputs("\t.stabn\t", out);
            break;
        case 2:
            // This continue belongs to the for loop, not to the switch, so the whole entry is
            // dropped before a character of it is written.
            if (e.field[0].plus < 0 && (e.field[0].value == 210 || e.field[0].value == 212))
                continue;
            std::fprintf(out, "\t.stabs\t\"%s\",", pool_image(static_cast<std::uint32_t>(e.string), e.length));
            break;
        case 3:
            // Both images are arguments of one fprintf, so the two results of yStrImage have to
            // exist side by side.
            std::fprintf(out, "\t.xstabs\t\"%s\",\"%s\",", pool_image(e.section, e.section_length),
                         pool_image(static_cast<std::uint32_t>(e.string), e.length));
            break;
        default:
            yFatal("Bad stab kind in yFinishObjectCode()");
        }
        for (int i = 0; i < 4; ++i) {
            if (i)
                std::fputc(',', out);
            print_field(out, e.field[i], i == 0);
        }
        std::fputc('\n', out);
    }
}

void print_calls(FILE *out, int section, const std::vector<int> &calls)
{
    // An empty list leaves no trace, not even the section directive.
    if (calls.empty())
        return;
    std::fprintf(out, "\t.section\t%s %s\n", ySecInfo[section].name, ySecAttrs(section));
    for (int entry : calls)
        std::fprintf(out, "\tcall\t%s\n\tnop\n", yEntryName(entry));
}
}

// Moves segments whose section is already settled; one still at SecUnknown is left for
// yChooseSection to place.
void ySegReadOnly()
{
    for (auto &s : ySeg)
        if (s.section == SecData || s.section == SecData1)
            s.section = SecRodata;
}

void yFinishAssembly(FILE *out)
{
    print_segments(out);
    print_stabs(out);
    yBlkcov2InitText(out);
    print_calls(out, SecInit, yInitCall);
    print_calls(out, SecFini, yFiniCall);
    // yIdent holds strings separated by zero bytes. The last may lack its zero, in which case the
    // buffer's size ends it.
    for (std::size_t at = 0; at < yIdent.size();) {
        std::size_t end = yIdent.find('\0', at);
        if (end == std::string::npos)
            end = yIdent.size();
        std::fprintf(out, "\t.ident\t\"%s\"\n", yStrImage(yIdent.data() + at, end - at));
        at = end + 1;
    }
}
