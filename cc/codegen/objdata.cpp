// Segments into sections, stabs into stab sections, the coverage start-up and the .init and
// .fini calls, .comment.
#include "objdata.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

#include "blkcov.h"
#include "finish.h"
#include "objcode.h"
#include "objmodel.h"
#include "options.h"
#include "pig.h"
#include "sasexec.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
// Lays a unit's data into the object's sections, in an order that later steps rely on. Segments go
// first, since placing them gives their symbols the offsets that stab fields are computed from;
// stabs, start-up code, the init and fini calls and the idents follow. A standard section is
// created the first time something needs it, so unused ones stay out of the object. Segment words
// that refer to a symbol become relocations, or fix-ups when they are a difference of two symbols.
int canonical(int kind)
{
    if (!ySecInfo[kind].number)
        yCreateCanonicalSection(kind);
    return static_cast<int>(ySecInfo[kind].number);
}

void put_word(int section, std::uint32_t value)
{
    // Split by shifts, so the word is little-endian on any host.
    const unsigned char b[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    yAppend(section, b, 4);
}

// The 4-byte field of a symbol word: a relocation, or a fix-up of a difference.
void place_word(int section, std::uint32_t at, const yInitRecord &i)
{
    if (i.kind == InitDiff) {
        yRecordFixup(FixWord, section, at, i.symbol, i.minus, static_cast<std::uint32_t>(i.addend));
        put_word(section, 0);
        return;
    }
    // Indexed by the initialiser kind; entry 0 is not used, as InitBytes records go through
    // yAppend().
    static const std::uint32_t kinds[] = {0, RelPlt, RelAbs, RelPc};
    yAddReloc(section, {at, i.symbol, kinds[i.kind], 0});
    put_word(section, static_cast<std::uint32_t>(i.addend));
}

void place_segments()
{
    std::uint32_t bss_size = 0;
    for (ySegment *laid : ySegLaidOrder()) {
        ySegment &s = *laid;
        if (s.kind != SegDefined)
            continue;
        ySymbol &sym = ySym.at(static_cast<std::size_t>(s.symbol));
        if (!ySegPlaced(s)) {
            sym.kind = SymNone;
            continue;
        }
        sym.flags |= SymDefined;
        int kind = yChooseSection(s);
        int n = canonical(kind);
        yObjSection &section = ySect[static_cast<std::size_t>(n)];
        // The section needs the strictest alignment of its segments, or an offset aligned inside
        // it would not give an aligned address.
        if (s.align > section.align)
            section.align = s.align;
        sym.section = static_cast<std::uint32_t>(n);
        if (kind == SecBss) {
            std::uint32_t unit = 1u << s.align;
            // Bss has no bytes, only a running length: after 5 bytes, a segment with align 2
            // starts at (5 + 3) / 4 * 4 = 8.
            bss_size = (bss_size + unit - 1) / unit * unit;
            sym.offset = bss_size;
            bss_size += static_cast<std::uint32_t>(s.size);
            continue;
        }
        yAlignSection(n, s.align);
        std::uint32_t start = ySect[static_cast<std::size_t>(n)].size;
        sym.offset = start;
        for (const yInitRecord &i : s.inits) {
            std::uint32_t at = ySect[static_cast<std::size_t>(n)].size - start;
            // Offsets count from the segment's start. Gaps arise because all-zero constants are
            // not recorded; records must come in rising offset order, as bytes can only be
            // appended.
            if (i.offset > at)
                yPad(n, i.offset - at);
            if (i.kind == InitBytes)
                yAppend(n, i.bytes.data(), static_cast<std::uint32_t>(i.bytes.size()));
            else
                place_word(n, ySect[static_cast<std::size_t>(n)].size, i);
        }
        std::uint32_t used = ySect[static_cast<std::size_t>(n)].size - start;
        if (static_cast<std::int32_t>(used) < s.size)
            yPad(n, static_cast<std::uint32_t>(s.size) - used);
    }
    if (ySecInfo[SecBss].number)
        ySect[ySecInfo[SecBss].number].size = bss_size;
}

// A stab section and its string section; the header entry comes first.
struct StabSection {
    int entries = 0, strings = 0;
};

std::uint32_t offset_of(int symbol) { return symbol < 0 ? 0 : ySym.at(static_cast<std::size_t>(symbol)).offset; }

std::uint32_t field_value(const yStabField &f) { return offset_of(f.plus) - offset_of(f.minus) + f.value; }

// Differences need both symbols placed; a routine's line labels are placed with its code.
bool placed_stab(const yStabEntry &e)
{
    // A field with a minus symbol must have a plus symbol too, since at() throws on -1.
    for (const auto &f : e.field)
        if (f.minus >= 0 && !((ySym.at(static_cast<std::size_t>(f.plus)).flags &
                               ySym.at(static_cast<std::size_t>(f.minus)).flags) & SymDefined))
            return false;
    return true;
}

// One 12-byte entry in the host's order.
void stab_entry(const StabSection &s, std::uint32_t string, const yStabEntry &e)
{
    unsigned char b[12];
    auto desc = static_cast<std::uint16_t>(field_value(e.field[2]));
    std::uint32_t value = field_value(e.field[3]);
    const yStabField &v = e.field[3];
    if (v.plus >= 0 && v.minus < 0)
        value = v.value;  // the relocation adds the symbol
    std::memcpy(b, &string, 4);
    b[4] = static_cast<unsigned char>(field_value(e.field[0]));
    b[5] = static_cast<unsigned char>(field_value(e.field[1]));
    std::memcpy(b + 6, &desc, 2);
    std::memcpy(b + 8, &value, 4);
    std::uint32_t at = yAppend(s.entries, b, 12);
    if (v.plus >= 0 && v.minus < 0)
        yAddReloc(s.entries, {at + 8, v.plus, RelAbs, 0});
}

StabSection make_stab_section(const std::string &name)
{
    StabSection s;
    s.entries = yCreateSection(name.c_str(), SecBits, 0, 2, SecStabs);
    // back() is the entry section only until the string section is made.
    ySect.back().entsize = 12;
    s.strings = yCreateSection((name + "str").c_str(), SecStrings, 0, 0, SecStrtab);
    ySect[static_cast<std::size_t>(s.entries)].link = static_cast<std::uint32_t>(s.strings);
    yInstallString(s.strings, "");
    yStabEntry header;
    // The header's count and string size are not known yet; place_stabs() writes them at the end.
    stab_entry(s, yInstallString(s.strings, ystring_pool().c_str() + yFile), header);
    return s;
}

void place_stabs()
{
    std::map<std::string, std::size_t> by_name;
    std::vector<StabSection> made;  // in order of creation
    const std::string &pool = ystring_pool();
    for (const yStabEntry &e : yStab) {
        std::string name;
        if (e.kind == 1 || e.kind == 2)
            name = yInclStabs ? ".stab" : ".stab.excl";
        else if (e.kind == 3)
            name = std::string(pool, e.section, e.section_length ? e.section_length - 1 : 0);
        else
            yFatal("Unexpected stab kind in yDataAndStabs()");
        // Tested before the section is looked up, so a stab that is left out creates no section.
        if (!placed_stab(e))
            continue;
        auto it = by_name.find(name);
        if (it == by_name.end()) {
            // The index is taken before the push, so it is that of the pair added next.
            it = by_name.emplace(name, made.size()).first;
            made.push_back(make_stab_section(name));
        }
        const StabSection &s = made[it->second];
        std::uint32_t string = e.length ? yAppend(s.strings, pool.data() + e.string, e.length) : 0;
        stab_entry(s, string, e);
    }
    for (const StabSection &s : made) {
        yObjSection &entries = ySect[static_cast<std::size_t>(s.entries)];
        // The header does not count itself: 36 bytes are three entries and give 2.
        auto others = static_cast<std::uint16_t>(entries.size / 12 - 1);
        std::uint32_t strings = ySect[static_cast<std::size_t>(s.strings)].size;
        std::memcpy(&entries.data[6], &others, 2);
        std::memcpy(&entries.data[8], &strings, 4);
        // Swapped only now, as the entries and the header fields above were written in the host's
        // order.
        if (yHostSex)
            ySwabStabSection(s.entries);
    }
}

// Appends BYTES to SECTION with a relocation of KIND against SYMBOL at FIELD, which holds VALUE.
void code_with_field(int section, std::initializer_list<unsigned char> bytes, std::uint32_t kind, int symbol,
                     std::uint32_t value)
{
    std::uint32_t at = yAppend(section, bytes.begin(), static_cast<std::uint32_t>(bytes.size()));
    // The field starts right after the opcode bytes: a single opcode byte at 20 puts the
    // relocation at 21.
    yAddReloc(section, {at + static_cast<std::uint32_t>(bytes.size()), symbol, kind, 0});
    put_word(section, value);
}

// The coverage structure handed to its start-up entry from .init.
void place_blkcov_startup()
{
    int structure, entry;
    if (!yBlkcov2Startup(structure, entry))
        return;
    int n = canonical(SecInit);
    if (yPic) {
        // call the next instruction; pop its address; add the distance to the GOT
        static const unsigned char next[] = {0xe8, 0, 0, 0, 0, 0x5b};
        yAppend(n, next, sizeof next);
        // The popped address is that of the one-byte pop. The field lies 3 bytes further, after
        // the pop and two opcode bytes, so the addend 3 turns its distance to the GOT into the
        // distance from the popped address.
        code_with_field(n, {0x81, 0xc3}, RelGotPc, ySeg.at(yGOT).symbol, 3);
        code_with_field(n, {0xff, 0xb3}, RelGot, structure, 0);
        // A call counts from the end of its 4-byte field while the relocation counts from its
        // start, hence -4.
        code_with_field(n, {0xe8}, RelPlt, yEntrySymbol(entry), static_cast<std::uint32_t>(-4));
    } else {
        code_with_field(n, {0x68}, RelAbs, structure, 0);
        code_with_field(n, {0xe8}, RelPc, yEntrySymbol(entry), static_cast<std::uint32_t>(-4));
    }
    // Takes the pushed structure address off the stack again.
    static const unsigned char pop[] = {0x83, 0xc4, 0x04};
    yAppend(n, pop, sizeof pop);
}

void place_calls(int kind, const std::vector<int> &calls)
{
    // Returning first keeps an empty list from creating the section.
    if (calls.empty())
        return;
    int n = canonical(kind);
    for (int entry : calls)
        code_with_field(n, {0xe8}, yPic ? RelPlt : RelPc, yEntrySymbol(entry), static_cast<std::uint32_t>(-4));
}
}

void yDataAndStabs()
{
    place_segments();
    place_stabs();
    place_blkcov_startup();
    place_calls(SecInit, yInitCall);
    place_calls(SecFini, yFiniCall);
    int comment = canonical(SecComment);
    yInstallString(comment, "");
    yAppend(comment, yIdent.data(), static_cast<std::uint32_t>(yIdent.size()));
}
