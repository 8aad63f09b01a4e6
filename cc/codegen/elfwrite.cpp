// The ELF writer: string and symbol tables, relocation sections, layout and output.
#include "elfwrite.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "objcode.h"
#include "objmodel.h"
#include "options.h"
#include "relocdec.h"
#include "sasexec.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
enum : std::uint32_t { StbLocal = 0, StbGlobal = 1 };
enum : std::uint32_t { SttNotype = 0, SttObject = 1, SttFunc = 2, SttSection = 3, SttFile = 4 };
enum : std::uint32_t { ShnUndef = 0, ShnAbs = 0xfff1, ShnCommon = 0xfff2 };
// Byte sizes fixed by ELF32. They have to agree with what is emitted field by field: elf_header()
// puts out 16 + 24 + 12 = 52 bytes, section_headers() ten words per section, and a symbol takes 4
// + 4 + 4 + 1 + 1 + 2 = 16.
enum : std::uint32_t { HeaderSize = 52, SectionHeaderSize = 40, SymbolSize = 16, RelSize = 8 };

// A symbol table entry in host form; info already holds binding and type packed together, and name
// is an offset in the string table.
struct ElfSymbol {
    std::uint32_t name, value, size, info, shndx;
};

// A relocation kept for output; the symbol is still quarn's.
struct Pending {
    std::uint32_t offset;
    int symbol;
    std::uint32_t kind;
};

// Collects the symbol table and the relocations. The three steps depend on each other:
// relocations() decides which symbols are needed, symbols_in_order() gives them their final
// indexes, and rewrite() puts those indexes into the relocation records.
struct Writer {
    int strtab = 0, symtab = 0;
    std::vector<ElfSymbol> symbols;
    // Runs parallel to rel_sections: pending[i] belongs to the section rel_sections[i].
    std::vector<std::vector<Pending>> pending;  // by relocation section
    std::vector<int> rel_sections;

    // Returns the entry's final ELF index, since entries are only appended and are written in this
    // order. A global function has info 1 << 4 | 2 = 0x12.
    std::uint32_t add(std::uint32_t name, std::uint32_t value, std::uint32_t size, std::uint32_t bind,
                      std::uint32_t type, std::uint32_t shndx)
    {
        symbols.push_back({name, value, size, bind << 4 | type, shndx});
        return static_cast<std::uint32_t>(symbols.size() - 1);
    }

    std::uint32_t name_of(int symbol) { return yInstallString(strtab, ysymbol_name(symbol)); }

    // Makes at most one symbol per section. A zero sectsym can mean "none yet" because index 0 is
    // taken by the null symbol. These symbols are local, so they have to be added before
    // symbols_in_order() counts the locals.
    void section_symbol(int section)
    {
        yObjSection &s = ySect.at(static_cast<std::size_t>(section));
        if (!s.sectsym)
            s.sectsym = add(0, 0, 0, StbLocal, SttSection, static_cast<std::uint32_t>(section));
    }

    void relocations();
    void symbols_in_order();
    void add_quarn_sym(int symbol, std::uint32_t bind);
    void rewrite();
};

bool starts_dot_l(int symbol) { return std::strncmp(ysymbol_name(symbol), ".L", 2) == 0; }

// Defined here and not global: the relocation may name the symbol's section.
bool section_relative(const ySymbol &s, std::uint32_t kind)
{
    // Asked in relocations() and again in rewrite(); both have to get the same answer, or
    // rewrite() would use an index that was never assigned. The flags tested here must therefore
    // not change in between.
    return (s.flags & SymDefined) && !(s.flags & SymGlobal) && yReReferentable(kind);
}

std::uint32_t elf_type(std::uint32_t kind)
{
    switch (kind) {
    case RelAbs:
        return 1;  // R_386_32
    case RelPc:
        return 2;  // R_386_PC32
    case RelGot:
        return 3;  // R_386_GOT32
    case RelPlt:
        return 4;  // R_386_PLT32
    case RelGotPc:
        return 10;  // R_386_GOTPC
    default:
        yFatal("Unexpected relocation kind (%d) in yWriteObjectFile()", static_cast<int>(kind));
    }
}

// Takes each section's relocations, drops those that can be settled within the section, and queues
// the others under a new ".rel" section. Records are not written yet, because the indexes of named
// symbols are still unknown.
void Writer::relocations()
{
    // Fixed before the loop, as the relocation sections made inside it are appended to ySect and
    // must not be visited themselves. Section 1, which the ELF header names as the section name
    // strings, is passed over.
    int last = static_cast<int>(ySect.size());
    for (int n = 2; n < last; ++n) {
        std::vector<yReloc> relocs;
        // The list is moved out first because yCreateSection() adds to ySect during the loop; a
        // reference into a section might not outlive that.
        relocs.swap(ySect[static_cast<std::size_t>(n)].relocs);
        int rel = 0;
        for (const yReloc &r : relocs) {
            ySymbol &sym = ySym.at(static_cast<std::size_t>(r.symbol));
            // A symbol that is not global and is defined in this very section may need no record
            // in the object; ySameSectReloc() decides.
            if (!(sym.flags & SymGlobal) && (sym.flags & SymDefined) && sym.section == static_cast<std::uint32_t>(n) &&
                ySameSectReloc(n, r))
                continue;
            // Created at the first relocation that is kept, so a section without any gets no
            // companion. The one for .text is called .rel.text.
            if (!rel) {
                std::string name = ".rel" + std::string(ySectionName(n));
                rel = yCreateSection(name.c_str(), SecRelocs, SecAlloc, 2, SecRela);
                yObjSection &s = ySect.back();
                s.entsize = RelSize;
                // For a relocation section ELF wants the symbol table in link and the patched
                // section in info; rewrite() reads its target back from info.
                s.link = static_cast<std::uint32_t>(symtab);
                s.info = static_cast<std::uint32_t>(n);
                rel_sections.push_back(rel);
                pending.emplace_back();
            }
            // Either the section's symbol stands in, or the symbol is flagged so that
            // symbols_in_order() gives it an entry even if its name starts with .L.
            if (section_relative(sym, r.kind))
                section_symbol(static_cast<int>(sym.section));
            else
                sym.flags |= SymRreloc;
            pending.back().push_back({r.offset, r.symbol, r.kind});
        }
    }
}

// Maps a quarn symbol to ELF value, size, type and section, then stores the index obtained in
// object_index for rewrite().
void Writer::add_quarn_sym(int symbol, std::uint32_t bind)
{
    ySymbol &s = ySym.at(static_cast<std::size_t>(symbol));
    // Named by a relocation but not defined here: the type is left open, since the definition is
    // elsewhere.
    bool own_undefined = (s.flags & SymRreloc) && !(s.flags & SymDefined);
    std::uint32_t value = s.offset, size = 0, type = SttNotype, shndx = s.section;
    switch (s.kind) {
    case SymNone:
        break;
    case SymEntry:
    case SymLabel:
        type = own_undefined || starts_dot_l(symbol) ? SttNotype : SttFunc;
        break;
    case SymSegment: {
        const ySegment &seg = ySeg.at(static_cast<std::size_t>(s.index));
        size = static_cast<std::uint32_t>(seg.size);
        if (seg.kind == SegDefined) {
            type = own_undefined ? SttNotype : SttObject;
        } else if (seg.kind == SegCommon) {
            // For a common symbol ELF keeps the alignment in bytes in the value field: align 3
            // gives 8.
            value = 1u << seg.align;
            type = SttObject;
            shndx = ShnCommon;
        } else {
            // Neither defined nor common, so the linker has to find it in another object.
            value = 0;
            shndx = ShnUndef;
        }
        break;
    }
    default:
        yFatal("Unexpected symbol kind in addQuarnSym()");
    }
    s.object_index = static_cast<std::int32_t>(add(name_of(symbol), value, size, bind, type, shndx));
}

// ELF requires all local symbols ahead of the global ones, so globals are set aside in a first
// pass and appended in a second.
void Writer::symbols_in_order()
{
    std::vector<int> globals;
    for (std::size_t n = 0; n < ySym.size(); ++n) {
        const ySymbol &s = ySym[n];
        int symbol = static_cast<int>(n);
        // Kindless symbols and .L labels stay out of the object unless they are global or a kept
        // relocation names them.
        if (!(s.flags & (SymRreloc | SymGlobal)) && (s.kind == SymNone || starts_dot_l(symbol)))
            continue;
        // A symbol that is not global, not marked local and not defined goes with the globals, as
        // an undefined local could not be resolved by the linker.
        bool local = !(s.flags & SymGlobal) && ((s.flags & SymLocal) || (s.flags & SymDefined));
        if (local)
            add_quarn_sym(symbol, StbLocal);
        else
            globals.push_back(symbol);
    }
    // The symbol table's info field is the index of the first global. With the null symbol, the
    // file symbol, 2 section symbols and 3 locals already added it is 7.
    ySect[static_cast<std::size_t>(symtab)].info = static_cast<std::uint32_t>(symbols.size());
    for (auto g = globals.rbegin(); g != globals.rend(); ++g)
        add_quarn_sym(*g, StbGlobal);
}

// The 32-bit word V (or 16-bit half) in the target's byte order.
void put(std::vector<unsigned char> &out, std::uint32_t v, std::size_t width = 4)
{
    unsigned char b[4];
    if (width == 4) {
        std::memcpy(b, &v, 4);
    } else {
        // Narrowed by value first, so that the low half is taken whatever the host's byte order;
        // copying two bytes of v would take the high half on a big-endian host.
        auto h = static_cast<std::uint16_t>(v);
        std::memcpy(b, &h, 2);
    }
    if (yHostSex)
        ySwab(b, width, width);
    out.insert(out.end(), b, b + width);
}

// Fills the relocation sections once all symbol indexes are known. Each record is the offset and a
// word with the index above the type: R_386_PC32 against symbol 5 gives 0x502.
void Writer::rewrite()
{
    for (std::size_t i = 0; i < rel_sections.size(); ++i) {
        yObjSection &rel = ySect[static_cast<std::size_t>(rel_sections[i])];
        auto target = static_cast<int>(rel.info);
        std::vector<unsigned char> out;
        for (const Pending &p : pending[i]) {
            const ySymbol &s = ySym.at(static_cast<std::size_t>(p.symbol));
            std::uint32_t index;
            if (section_relative(s, p.kind)) {
                index = ySect.at(s.section).sectsym;
                // The section symbol stands for the start of the section, so the symbol's own
                // offset has to go into the relocated place as addend; a REL record has no field
                // for it.
                yPutAddend(target, p.offset, s.offset);
            } else {
                index = static_cast<std::uint32_t>(s.object_index);  // flagged: it has its entry
            }
            put(out, p.offset);
            put(out, elf_type(p.kind) | index << 8);
        }
        rel.data = std::move(out);
        rel.size = static_cast<std::uint32_t>(rel.data.size());
    }
}

// Counts what it writes so that padding follows the position in the file. Everything in the object
// has to go through it, starting at position 0.
class Output {
public:
    Output(FILE *out, const char *name) : out_(out), name_(name) {}
    void write(const void *bytes, std::size_t n)
    {
        if (n)
            yInfWriteDel(bytes, 1, n, out_, name_);
        at_ += n;
    }
    // Writes zeros up to the next multiple, at most 16 at a time: from 53 to a multiple of 4 it
    // adds 3. The multiple must not be 0.
    void pad_to(std::uint64_t multiple)
    {
        static const unsigned char zeros[16] = {};
        while (at_ % multiple)
            write(zeros, std::min<std::uint64_t>(sizeof zeros, multiple - at_ % multiple));
    }

private:
    FILE *out_;
    const char *name_;
    std::uint64_t at_ = 0;
};

// Used both when offsets are assigned and when contents are written; the two must skip the same
// sections or the offsets would be wrong.
bool has_contents(const yObjSection &s) { return s.size != 0 && s.type != SecNoBits; }

std::uint32_t elf_section_type(std::uint32_t type)
{
    static const std::uint32_t types[] = {8, 1, 9, 2, 3};  // NOBITS, PROGBITS, REL, SYMTAB, STRTAB
    return types[type];
}

// File offsets of every section's contents; returns the section header table's offset.
std::uint32_t lay_out()
{
    // Follows the same steps as the writing loop in yWriteObjectFile(), without output: round up
    // to the alignment, then add the size. At 53 with align 2 the section starts at 56. Sizes must
    // be final by now.
    std::uint64_t at = HeaderSize;
    for (std::size_t n = 1; n < ySect.size(); ++n) {
        yObjSection &s = ySect[n];
        if (has_contents(s)) {
            std::uint64_t unit = std::uint64_t(1) << s.align;
            at = (at + unit - 1) / unit * unit;
            s.offset = static_cast<std::uint32_t>(at);
            at += s.size;
        } else {
            // Takes no room in the file; the offset merely marks where the contents would be.
            s.offset = static_cast<std::uint32_t>(at);
        }
    }
    return static_cast<std::uint32_t>((at + 3) / 4 * 4);
}

std::vector<unsigned char> elf_header(std::uint32_t shoff)
{
    // Identification bytes: the magic number, 32-bit class, little-endian data, version 1. The
    // resize fills the rest of the 16 with zeros.
    std::vector<unsigned char> h = {0x7f, 'E', 'L', 'F', 1, 1, 1};
    h.resize(16);
    put(h, 1, 2);  // ET_REL
    put(h, 3, 2);  // EM_386
    put(h, 1);     // e_version
    put(h, 0);     // e_entry
    put(h, 0);     // e_phoff
    put(h, shoff);
    put(h, 0);  // e_flags
    put(h, HeaderSize, 2);
    put(h, 0, 2);  // e_phentsize
    put(h, 0, 2);  // e_phnum
    put(h, SectionHeaderSize, 2);
    put(h, static_cast<std::uint32_t>(ySect.size()), 2);
    put(h, 1, 2);  // e_shstrndx
    return h;
}

// Starts with an all-zero header, because ELF reserves section index 0. The fields follow in the
// order of the ELF32 section header, the address being 0 in an object that is not linked yet.
std::vector<unsigned char> section_headers()
{
    std::vector<unsigned char> out(SectionHeaderSize, 0);
    for (std::size_t n = 1; n < ySect.size(); ++n) {
        const yObjSection &s = ySect[n];
        for (std::uint32_t v : {s.name, elf_section_type(s.type), s.flags, 0u, s.offset, s.size, s.link, s.info,
                                1u << s.align, s.entsize})
            put(out, v);
    }
    return out;
}
}

void yWriteObjectFile(FILE *out, const char *name)
{
    // Runs before the relocation lists are taken over and the sizes and contents are laid out.
    yExecuteFixups();
    Writer w;
    w.strtab = yCreateSection(".strtab", SecStrings, SecAlloc, 0, SecStrtab);
    yInstallString(w.strtab, "");
    w.symtab = yCreateSection(".symtab", SecSymbols, SecAlloc, 2, SecSymtab);
    // back() is the symbol table only until another section is created, so its fields are set at
    // once.
    ySect.back().entsize = SymbolSize;
    ySect.back().link = static_cast<std::uint32_t>(w.strtab);
    // The null symbol that ELF requires at index 0.
    w.add(0, 0, 0, StbLocal, SttNotype, ShnUndef);
    std::string file(ystring_pool().c_str() + yFile);
    w.add(yInstallString(w.strtab, file.c_str()), 0, 0, StbLocal, SttFile, ShnAbs);

    w.relocations();
    w.symbols_in_order();
    // Added behind the other globals, so the index of the first global recorded in
    // symbols_in_order() still holds.
    if (yFsrFlag)
        w.add(yInstallString(w.strtab, "__fsr_init_value"), yFsr, 0, StbGlobal, SttNotype, ShnAbs);
    w.rewrite();

    // Fetched after relocations() has made the last new section, so the reference stays good while
    // the entries are put out.
    yObjSection &symtab = ySect[static_cast<std::size_t>(w.symtab)];
    for (const ElfSymbol &s : w.symbols) {
        put(symtab.data, s.name);
        put(symtab.data, s.value);
        put(symtab.data, s.size);
        symtab.data.push_back(static_cast<unsigned char>(s.info));
        symtab.data.push_back(0);
        put(symtab.data, s.shndx, 2);
    }
    symtab.size = static_cast<std::uint32_t>(symtab.data.size());

    // All sizes are settled here; the section headers, written last, use the offsets assigned now.
    std::uint32_t shoff = lay_out();
    Output o(out, name);
    std::vector<unsigned char> header = elf_header(shoff);
    o.write(header.data(), header.size());
    for (std::size_t n = 1; n < ySect.size(); ++n) {
        const yObjSection &s = ySect[n];
        if (!has_contents(s))
            continue;
        // The same rounding as in lay_out(), which keeps the recorded offsets true.
        o.pad_to(std::uint64_t(1) << s.align);
        o.write(s.data.data(), s.size);
    }
    o.pad_to(4);
    std::vector<unsigned char> headers = section_headers();
    o.write(headers.data(), headers.size());
}
