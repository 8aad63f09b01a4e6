// The object writer on models built here: relocations resolved, kept or moved to section
// symbols, fix-ups, the symbol table's order, the data writer's sections, and the fields in
// the other byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "elf_reader.h"
#include "elfwrite.h"
#include "objcode.h"
#include "objdata.h"
#include "objmodel.h"
#include "options.h"
#include "quarn.h"
#include "relocdec.h"
#include "sasexec.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
// Section numbers set by start(), for the tests to place symbols and relocations in.
int text, data;

// An object with 0x80 bytes of .text and 16 of .data, and the source name t.c.
void start()
{
    // Everything is refreshed, so a test can call this once per case. The padding gives the places
    // and targets used below, up to 0x40 in .text, real bytes to lie on.
    yRefreshQuarn();
    yObjectCodeInit();
    text = yCreateCanonicalSection(SecText);
    yPad(text, 0x80);
    data = yCreateCanonicalSection(SecData);
    yPad(data, 16);
    yFile = yInstallStr("t.c");
    yFilen = 4;
}

// Makes a symbol of KIND and returns its number. Section 0 means undefined, in which case
// SymDefined is not set.
int symbol(const char *name, std::uint32_t kind, int section, std::uint32_t offset, std::uint32_t flags)
{
    int s = ySeSymbol(name);
    if (kind == SymEntry)
        yDefineEntry(s);
    else if (kind == SymSegment)
        yDeclareSegment(s, 4, 2, SegDefined, SecData, true);
    else
        ySym[s].kind = kind;
    // These come after the declaration so that the position asked for replaces whatever the
    // declaring call stored.
    ySym[s].section = static_cast<std::uint32_t>(section);
    ySym[s].offset = offset;
    ySym[s].flags |= flags | (section ? SymDefined : 0u);
    return s;
}

// Returns the whole object as bytes. The stream must be closed before buf and size may be read.
std::string image()
{
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    yWriteObjectFile(f, "t.o");
    std::fclose(f);
    std::string out(buf, size);
    std::free(buf);
    return out;
}

elf::Object object() { return elf::read(image()); }
}

// i386 relocations keep their addend in the section, so each case checks the stored word along
// with the entry. A resolved call holds target - place + addend: 0x40 - 0x10 - 4 = 0x2c. A
// reference moved to a section symbol has the symbol's offset added, 8 + 4 = 12. One that keeps
// its own symbol leaves the field alone.
TEST(Relocations, ResolvedKeptOrMovedToTheSectionSymbol)
{
    enum Against { None, SectionSymbol, Own };
    const struct {
        const char *what;
        std::uint32_t kind, sym_kind, flags;
        bool in_data, fragment;
        std::uint32_t target, place, field;
        Against against;
        std::uint32_t type, word;
    } cases[] = {
        {"call of a static later in the section", RelPc, SymEntry, 0, false, false, 0x40, 0x10, 0xfffffffc, None, 0,
         0x2c},
        {"call of a static at offset 0", RelPc, SymEntry, 0, false, false, 0, 0x10, 0xfffffffc, SectionSymbol, 2,
         0xfffffffc},
        {"the same in fragment mode", RelPc, SymLabel, 0, false, true, 0, 0x10, 0xfffffffc, Own, 2, 0xfffffffc},
        {"call of a global of the section", RelPc, SymEntry, SymGlobal, false, false, 0x40, 0x10, 0xfffffffc, Own, 2,
         0xfffffffc},
        {"data pointing to a static variable", RelAbs, SymSegment, 0, true, false, 8, 0, 4, SectionSymbol, 1, 12},
        {"an absolute one in fragment mode", RelAbs, SymSegment, 0, true, true, 8, 0, 4, SectionSymbol, 1, 12},
        {"GOT entry of a static", RelGot, SymSegment, 0, true, false, 8, 0x10, 0, Own, 3, 0},
        {"GOT relative to the place", RelGotPc, SymSegment, 0, true, false, 8, 0x10, 3, Own, 10, 3},
        {"PLT call of a static", RelPlt, SymEntry, 0, false, false, 0x40, 0x10, 0xfffffffc, Own, 4, 0xfffffffc},
        {"call of an undefined function", RelPc, SymEntry, 0, false, false, 0, 0x10, 0xfffffffc, Own, 2,
         0xfffffffc},
    };
    for (const auto &c : cases) {
        start();
        yFragment = c.fragment;
        // The description decides this: a case whose text contains "undefined" gets section 0, so
        // rewording it changes what is tested.
        bool undefined = std::strstr(c.what, "undefined") != nullptr;
        // A code symbol in fragment mode gets a name in .L, which must still appear in the symbol
        // table because the relocation refers to it.
        const char *name = c.fragment && !c.in_data ? ".Lf" : "f";
        int f = symbol(name, c.sym_kind, undefined ? 0 : c.in_data ? data : text, c.target, c.flags);
        yPutWord(text, c.place, c.field);
        yAddReloc(text, {c.place, f, c.kind, 0});
        elf::Object o = object();
        // The mode is read while the image is written, so it is reset only after that.
        yFragment = 0;
        SCOPED_TRACE(c.what);
        EXPECT_EQ(o.word(".text", c.place), c.word);
        std::vector<elf::Rel> rels = o.rels(".rel.text");
        // With nothing left to relocate, the section itself must be absent and not just empty.
        if (c.against == None) {
            EXPECT_TRUE(rels.empty());
            EXPECT_EQ(o.index(".rel.text"), -1);
            continue;
        }
        ASSERT_EQ(rels.size(), 1u);
        EXPECT_EQ(rels[0].offset, c.place);
        EXPECT_EQ(rels[0].type, c.type);
        const elf::Symbol &s = o.symbols.at(rels[0].symbol);
        // Type 3 is STT_SECTION. Such symbols are told apart by the section they belong to, not by
        // name.
        if (c.against == SectionSymbol) {
            EXPECT_EQ(s.type, 3u);
            EXPECT_EQ(s.shndx, static_cast<std::uint32_t>(c.in_data ? data : text));
        } else {
            EXPECT_EQ(s.name, name);
        }
        // An undefined symbol is written as global and without a type, although it was declared as
        // an entry and not marked SymGlobal.
        if (undefined) {
            EXPECT_EQ(s.bind, 1u);
            EXPECT_EQ(s.type, 0u);
            EXPECT_EQ(s.shndx, 0u);
        }
        // sh_info of a relocation section names the section its entries apply to.
        EXPECT_EQ(o.section(".rel.text").info, static_cast<std::uint32_t>(text));
    }
}

// The pointer starts with addend 4 and v lies at 8, so after the move to the section symbol the
// word must be 12.
TEST(Relocations, DataRelocationsAgainstSectionSymbolsAddTheOffset)
{
    start();
    int v = symbol("v", SymSegment, data, 8, 0);
    yPutWord(data, 0, 4);
    yAddReloc(data, {0, v, RelAbs, 0});
    elf::Object o = object();
    std::vector<elf::Rel> rels = o.rels(".rel.data");
    ASSERT_EQ(rels.size(), 1u);
    EXPECT_EQ(rels[0].type, 1u);
    EXPECT_EQ(o.symbols.at(rels[0].symbol).type, 3u);
    EXPECT_EQ(o.word(".data", 0), 12u);
    EXPECT_EQ(o.symbol("v")->value, 8u);  // still in the table: its name is not ".L"
}

// The symbol is defined in the same section as the place, and the message names ySameSectReloc.
// The image is built in the child process, so the exit doesn't end the test.
TEST(Relocations, KindThreeIsFatal)
{
    start();
    int f = symbol("f", SymEntry, text, 0x40, 0);
    yAddReloc(text, {0x10, f, 3, 0});
    EXPECT_EXIT(image(), testing::ExitedWithCode(1), "Unexpected relocation kind \\(3\\) in ySameSectReloc\\(\\)");
}

// The value is plus - minus + addend: 0x1240 - 0x10 + 4 = 0x1234. FixHigh22 stores 0x1234 >> 10 =
// 4 in the low 22 bits and FixLow10 stores 0x1234 & 0x3ff = 0x234 in the low 10.
TEST(Fixups, CodesStoreWholeOrSplitWords)
{
    const struct { std::uint32_t code, before, after; } cases[] = {
        {FixWord, 0xffffffff, 0x1234},
        {FixHigh22, 0xffffffff, 0xffc00004},
        {FixLow10, 0xffffffff, 0xfffffe34},
    };
    for (const auto &c : cases) {
        start();
        int plus = symbol("p", SymLabel, text, 0x1240, 0), minus = symbol("m", SymLabel, text, 0x10, 0);
        // The word starts as all ones, so that bits outside the stored part can be seen to
        // survive.
        yPutWord(data, 4, c.before);
        yRecordFixup(c.code, data, 4, plus, minus, 4);
        yExecuteFixups();
        EXPECT_EQ(yGetWord(data, 4), c.after) << c.code;
    }
    start();
    // Code 3 is none of the known ones, and executing it ends the run. Recording it passes without
    // complaint.
    yRecordFixup(3, data, 4, -1, -1, 0);
    EXPECT_EXIT(yExecuteFixups(), testing::ExitedWithCode(1), "Unexpected fix code in yExecuteFixups\\(\\)");
}

// Symbols are made in the order g1, loc, callee, g2, cm, loc2. Locals keep that order, and globals
// and undefined ones come out reversed. The unnamed entry after the file is the section symbol of
// .data, which the reference to loc2 was moved to.
TEST(Symbols, FileSectionsLocalsThenGlobalsReversedAndTheStatusWordLast)
{
    start();
    // These two ask for the absolute symbol __fsr_init_value, which carries the status word as its
    // value.
    yFsrFlag = 1;
    yFsr = 0x3e;
    int g1 = symbol("g1", SymSegment, data, 0, SymGlobal);
    symbol("loc", SymSegment, data, 4, 0);
    int callee = symbol("callee", SymEntry, 0, 0, 0);
    int g2 = symbol("g2", SymEntry, text, 0x20, SymGlobal);
    symbol(".Lskipped", SymLabel, text, 0x30, 0);
    int cm = ySeSymbol("cm");
    ySym[cm].flags |= SymGlobal;
    // Alignments are powers of two here: 3 stands for 8 bytes, which shows up as the value of the
    // common symbol below.
    yDeclareSegment(cm, 12, 3, SegCommon, SecUnknown, true);
    yAddReloc(text, {0x10, callee, RelPc, 0});
    yAddReloc(text, {0x14, g1, RelAbs, 0});
    yAddReloc(text, {0x18, symbol("loc2", SymSegment, data, 8, 0), RelAbs, 0});
    elf::Object o = object();
    std::vector<std::string> names;
    for (const auto &s : o.symbols)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "t.c", "", "loc", "loc2", "cm", "g2", "callee", "g1",
                                               "__fsr_init_value"}));
    EXPECT_EQ(o.symbols[1].type, 4u);
    // 0xfff1 is SHN_ABS, as ELF asks for a file symbol.
    EXPECT_EQ(o.symbols[1].shndx, 0xfff1u);
    EXPECT_EQ(o.symbols[2].shndx, static_cast<std::uint32_t>(data));
    // sh_info is the index of the first symbol that isn't local: the null entry, the file, the
    // section symbol, loc and loc2 come before it.
    EXPECT_EQ(o.section(".symtab").info, 5u);
    const elf::Symbol *c = o.symbol("cm");
    EXPECT_EQ(c->value, 8u);
    EXPECT_EQ(c->size, 12u);
    // 0xfff2 is SHN_COMMON. For such a symbol the value is its alignment, not an address.
    EXPECT_EQ(c->shndx, 0xfff2u);
    EXPECT_EQ(o.symbol("callee")->type, 0u);
    EXPECT_EQ(o.symbol("g2")->type, 2u);
    EXPECT_EQ(o.symbol("g2")->value, 0x20u);
    EXPECT_EQ(o.symbol("g1")->type, 1u);
    const elf::Symbol &fsr = o.symbols.back();
    EXPECT_EQ(fsr.value, 0x3eu);
    EXPECT_EQ(fsr.bind, 1u);
    EXPECT_EQ(fsr.shndx, 0xfff1u);
    (void)g2;
}

// Section numbers follow from the order checked here: .strtab is 5 and .symtab is 6, which the
// link fields further down rely on.
TEST(Layout, SectionsInOrderAlignedByFileOffset)
{
    start();
    // 4 means 2 to the 4th, so .data must start at a multiple of 16 in the file.
    ySect[data].align = 4;
    int bss = yCreateCanonicalSection(SecBss);
    ySect[bss].size = 100;
    // The extra byte makes .data 17 long, so what follows it doesn't come out aligned by chance.
    yAppend(data, "x", 1);
    int f = symbol("f", SymEntry, 0, 0, 0);
    yAddReloc(data, {0, f, RelAbs, 0});
    elf::Object o = object();
    std::vector<std::string> names;
    for (const auto &s : o.sections)
        names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"", ".shstrtab", ".text", ".data", ".bss", ".strtab", ".symtab",
                                               ".rel.data"}));
    // The header fields read here are the type (1, relocatable), the machine (3, i386), the size
    // of a section header and the index of .shstrtab.
    EXPECT_EQ(o.u16(16), 1u);
    EXPECT_EQ(o.u16(18), 3u);
    EXPECT_EQ(o.u16(46), 40u);
    EXPECT_EQ(o.u16(50), 1u);
    const elf::Section &d = o.section(".data");
    EXPECT_EQ(d.offset % 16, 0u);
    // .bss is SHT_NOBITS and takes no room in the file, so its offset is simply the end of .data,
    // with no alignment.
    EXPECT_EQ(o.section(".bss").offset, d.offset + d.size);
    EXPECT_EQ(o.section(".bss").type, 8u);
    for (const char *alloc : {".strtab", ".symtab", ".rel.data"})
        EXPECT_EQ(o.section(alloc).flags, 2u) << alloc;
    EXPECT_EQ(o.section(".shstrtab").flags, 0u);
    EXPECT_EQ(o.section(".symtab").link, 5u);
    EXPECT_EQ(o.section(".rel.data").link, 6u);
    // Offset 32 of the header holds e_shoff, the place of the section header table.
    EXPECT_EQ(o.u32(32) % 4, 0u);
}

namespace {
std::string bytes_of(int section)
{
    const auto &d = ySect.at(static_cast<std::size_t>(section)).data;
    return std::string(d.begin(), d.end());
}

// Returns the number of the first section with this name, or -1.
int section_named(const char *name)
{
    for (std::size_t n = 0; n < ySect.size(); ++n)
        if (std::strcmp(ySectionName(static_cast<int>(n)), name) == 0)
            return static_cast<int>(n);
    return -1;
}

// Appends a stab whose string and section are optional. The fixed 7 in field[2] comes out as the
// 16-bit n_desc of the record.
void stab(std::uint32_t kind, const char *string, std::uint32_t type, const char *section = nullptr)
{
    yStabEntry e;
    e.kind = kind;
    if (string) {
        e.string = static_cast<std::int32_t>(yInstallStr(string));
        // yInstallStrLen describes the latest yInstallStr, so it must be read before the section's
        // name is installed.
        e.length = yInstallStrLen;
    }
    if (section) {
        e.section = yInstallStr(section);
        e.section_length = yInstallStrLen;
    }
    e.field[0].value = type;
    e.field[2].value = 7;
    yStab.push_back(e);
}

// Makes no sections, unlike start(), so those found afterwards were made by yDataAndStabs.
void start_data()
{
    yRefreshQuarn();
    yObjectCodeInit();
    yFile = yInstallStr("u.c");
    yFilen = 4;
}
}

// Segments without initialisers go to .bss: small takes bytes 0 to 2, big is aligned to 8 and so
// ends at 108. Initialised ones go to .data, part at 0 and ptrs at 8.
TEST(Data, SegmentsInitialisersAndCalls)
{
    start_data();
    int small = yDeclareSegment(ySeSymbol("small"), 3, 0, SegDefined, SecUnknown, true);
    int big = yDeclareSegment(ySeSymbol("big"), 100, 3, SegDefined, SecUnknown, true);
    int part = yDeclareSegment(ySeSymbol("part"), 8, 2, SegDefined, SecUnknown, true);
    // Six of the eight bytes are given; the rest must be written as zeros.
    yInstallInitConst(part, 0, 6, 1, "abcdef");
    int ptrs = yDeclareSegment(ySeSymbol("ptrs"), 8, 2, SegDefined, SecUnknown, true);
    yInstallInitPtr(InitAbs, ptrs, 0, ySeSymbol("part"), 2);
    // A difference of two symbols needs no relocation. It is recorded as a fix-up, and the word
    // holds its value only after yExecuteFixups.
    yInstallInitPtr(InitDiff, ptrs, 4, ySeSymbol("ptrs"), 1, ySeSymbol("part"));
    yDeclareSegment(ySeSymbol(".hidden"), 4, 2, SegDefined, SecUnknown, true);
    yInitCall = {yDefineEntry(ySeSymbol("i1")), yDefineEntry(ySeSymbol("i2"))};
    // The length is given because the text contains NULs, at which the string would otherwise end.
    yIdent = std::string("one\0two\0", 8);
    yDataAndStabs();
    (void)small;
    (void)big;

    int bss = static_cast<int>(ySecInfo[SecBss].number);
    EXPECT_EQ(ySym[ySeSymbol("big")].offset, 8u);
    EXPECT_EQ(ySect[bss].size, 108u);
    EXPECT_TRUE(ySect[bss].data.empty());
    EXPECT_EQ(ySect[bss].align, 3u);
    EXPECT_EQ(ySym[ySeSymbol(".hidden")].kind, SymNone);  // never referenced: no place

    int d = static_cast<int>(ySecInfo[SecData].number);
    EXPECT_EQ(bytes_of(d).substr(0, 8), std::string("abcdef\0\0", 8));
    EXPECT_EQ(ySym[ySeSymbol("ptrs")].offset, 8u);
    // Only the absolute pointer leaves an entry, with its addend 2 in the word itself.
    ASSERT_EQ(ySect[d].relocs.size(), 1u);
    EXPECT_EQ(ySect[d].relocs[0].offset, 8u);
    EXPECT_EQ(yGetWord(d, 8), 2u);
    yExecuteFixups();
    EXPECT_EQ(yGetWord(d, 12), 9u);  // ptrs - part + 1

    int init = static_cast<int>(ySecInfo[SecInit].number);
    // Each function gets a call, 0xe8 and a four-byte displacement. The -4 is there because the
    // displacement counts from the end of the field. The second call starts at 5, so its
    // relocation is at 6.
    EXPECT_EQ(bytes_of(init), std::string("\xe8\xfc\xff\xff\xff\xe8\xfc\xff\xff\xff", 10));
    ASSERT_EQ(ySect[init].relocs.size(), 2u);
    EXPECT_EQ(ySect[init].relocs[1].offset, 6u);
    EXPECT_EQ(ySect[init].relocs[1].kind, RelPc);

    EXPECT_EQ(bytes_of(static_cast<int>(ySecInfo[SecComment].number)), std::string("\0one\0two\0", 9));
}

// Each record is 12 bytes: string offset, type, other, desc and value. In the header, desc is the
// number of entries that follow (2) and value the size of the string section (octal 12, that is
// 10). The string g:G1 lies at 5, after the leading NUL and u.c with its own, and an entry without
// a string has offset 0.
TEST(Data, StabSectionsStartWithTheirHeader)
{
    // The flag chooses the section name, .stab when set and .stab.excl when not. The contents are
    // the same.
    for (int incl : {0, 1}) {
        start_data();
        yInclStabs = incl;
        stab(2, "g:G1", 0x20);
        stab(1, nullptr, 0x44);
        // This entry names a section of its own and so must not be counted in the header of the
        // main one.
        stab(3, "g", 0x20, ".stab.index");
        yDataAndStabs();
        const char *name = incl ? ".stab" : ".stab.excl";
        int s = section_named(name);
        ASSERT_GT(s, 0) << name;
        int strings = section_named((std::string(name) + "str").c_str());
        EXPECT_EQ(ySect[s].link, static_cast<std::uint32_t>(strings));
        EXPECT_EQ(bytes_of(strings), std::string("\0u.c\0g:G1\0", 10));
        EXPECT_EQ(bytes_of(s), std::string("\1\0\0\0\0\0\2\0\12\0\0\0"
                                           "\5\0\0\0\x20\0\7\0\0\0\0\0"
                                           "\0\0\0\0\x44\0\7\0\0\0\0\0",
                                           36));
        int index = section_named(".stab.index");
        ASSERT_GT(index, 0);
        EXPECT_EQ(bytes_of(section_named(".stab.indexstr")), std::string("\0u.c\0g\0", 7));
        // The word at 4 holds type and other in its low half and desc, the count, in the high
        // half.
        EXPECT_EQ(yGetWord(index, 4) >> 16, 1u);  // one entry after the header
        EXPECT_EQ(ySect[s].entsize, 12u);
    }
    yInclStabs = 0;
}

namespace {
// A unit with a relocation, a common and a stab section, written in the host's order or the
// other one.
std::string unit_image(int host_sex)
{
    // start() refreshes the tables, so the byte order is set after it. It goes back to 0 at the
    // end, for the tests that follow.
    start();
    yHostSex = host_sex;
    int g = symbol("g", SymSegment, data, 0, SymGlobal);
    yPutWord(data, 4, 0);
    yAddReloc(data, {4, g, RelAbs, 0});
    stab(2, "g:G1", 0x20);
    yDataAndStabs();
    std::string out = image();
    yHostSex = 0;
    return out;
}

// The field at AT must hold the same bytes in both images, in reverse order.
void expect_swapped(const std::string &le, const std::string &be, std::size_t at, std::size_t width)
{
    std::string field = le.substr(at, width);
    std::reverse(field.begin(), field.end());
    EXPECT_EQ(be.substr(at, width), field) << "field at " << at;
}
}

TEST(ByteOrder, BigEndianHostSwapsEveryField)
{
    std::string le = unit_image(0), be = unit_image(1);
    ASSERT_EQ(le.size(), be.size());
    EXPECT_EQ(be.substr(0, 16), le.substr(0, 16));  // e_ident
    // First the two-byte fields of the ELF header, then the four-byte ones.
    for (std::size_t at : {16, 18, 40, 42, 44, 46, 48, 50})
        expect_swapped(le, be, at, 2);
    for (std::size_t at : {20, 24, 28, 32, 36})
        expect_swapped(le, be, at, 4);
    // Offsets are taken from the little-endian image alone. Both have the same layout, and the
    // reader is given only that one.
    elf::Object o = elf::read(le);
    std::uint32_t shoff = o.u32(32);
    // The section header table is the last thing in the file and consists of four-byte fields, so
    // every word up to the end must be swapped.
    for (std::size_t at = shoff; at < le.size(); at += 4)
        expect_swapped(le, be, at, 4);
    const elf::Section &symtab = o.section(".symtab");
    for (std::uint32_t at = symtab.offset; at < symtab.offset + symtab.size; at += 16) {
        for (std::uint32_t word : {0u, 4u, 8u})
            expect_swapped(le, be, at + word, 4);
        // st_info and st_other are single bytes and stay where they are; st_shndx after them is
        // swapped as two.
        EXPECT_EQ(be.substr(at + 12, 2), le.substr(at + 12, 2));
        expect_swapped(le, be, at + 14, 2);
    }
    const elf::Section &rel = o.section(".rel.data");
    ASSERT_EQ(rel.size, 8u);
    expect_swapped(le, be, rel.offset, 4);
    expect_swapped(le, be, rel.offset + 4, 4);
    const elf::Section &stabs = o.section(".stab.excl");
    for (std::uint32_t at = stabs.offset; at < stabs.offset + stabs.size; at += 12) {
        expect_swapped(le, be, at, 4);
        // Likewise, the type and other bytes of a stab are not swapped with each other.
        EXPECT_EQ(be.substr(at + 4, 2), le.substr(at + 4, 2));
        expect_swapped(le, be, at + 6, 2);
        expect_swapped(le, be, at + 8, 4);
    }
}

// /dev/full fails every write with ENOSPC. The first write creates real contents under the path,
// and the second fails on the other stream but is given the same path, so the file to be removed
// does exist.
TEST(Output, ShortWriteRemovesTheObject)
{
    start();
    std::string path = testing::TempDir() + "short.o";
    EXPECT_EXIT(
        {
            FILE *f = std::fopen(path.c_str(), "w");
            std::setvbuf(f, nullptr, _IONBF, 0);
            FILE *full = std::fopen("/dev/full", "w");
            std::setvbuf(full, nullptr, _IONBF, 0);
            yInfWriteDel("x", 1, 1, f, path.c_str());
            yInfWriteDel("x", 1, 1, full, path.c_str());
        },
        testing::ExitedWithCode(1), "Write failure on .*short.o : No space left on device");
    // The child removed the file, and the parent can see that on the shared file system.
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EXIT(yInfWriteDel("x", 1, 1, stdout, nullptr), testing::ExitedWithCode(1),
                "Assertion failed at line 92 of infio");
}
