/*
 * Builds the ELF32 object from the tables pass 1 left behind and writes it through libelf. aspass2
 * creates .strtab first, then one ELF section for each sectab entry from index 2, then the symbol
 * table, and last the .rel sections. That order matters: .strtab has to be section 1, sectab
 * indexes have to equal ELF section indexes, and relocations need the symbol indexes that
 * write_symbol_table assigns. libelf keeps pointers to section data instead of copying it, so the
 * bytes stay in buffers until elf_update has run.
 */
#include "elfout.h"

#include <cctype>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include "asdiag.h"
#include "wsk_file.h"
#include "codout.h"
#include "options.h"
#include "sect.h"
#include "sym.h"
#include "tempfiles.h"

namespace {
Elf *elf = nullptr;
string_table strtab;                              // section and symbol names
// Appending to a deque leaves references to its elements valid, which the pointer stab_strings in
// aspass2 depends on.
std::deque<std::vector<unsigned char>> buffers;   // alive until the file is written

[[noreturn]] void elferror(const char *text)
{
    // elf_errno clears the error it returns, so it is called once and its result kept for the
    // message.
    int e = elf_errno();
    aerror(e ? strfmt("%s%s", text, elf_errmsg(e)) : std::string(text));
}

Elf_Scn *new_section(const char *what, const std::string &name, std::uint32_t type, std::uint32_t flags,
                     Elf32_Shdr **header)
{
    Elf_Scn *scn = elf_newscn(elf);
    if (!scn)
        elferror(what);
    Elf32_Shdr *sh = elf32_getshdr(scn);
    if (!sh)
        elferror("libelf error: elf_getshdr:");
    // Each new section adds its name to strtab, so the string data may be attached only after the
    // last section exists.
    sh->sh_name = strtab.add(name);
    sh->sh_type = type;
    sh->sh_flags = flags;
    *header = sh;
    return scn;
}

void add_data(Elf_Scn *scn, const void *buf, std::size_t size, Elf_Type type, std::size_t align,
              const char *what = "libelf error: elf_newdata:")
{
    Elf_Data *d = elf_newdata(scn);
    if (!d)
        elferror(what);
    // Only the pointer is stored: buf must stay alive and in place until elf_update.
    d->d_buf = const_cast<void *>(buf);
    d->d_size = size;
    d->d_type = type;
    d->d_off = 0;
    d->d_align = align;
    d->d_version = EV_CURRENT;
}

std::size_t ndx(Elf_Scn *scn)
{
    std::size_t n = elf_ndxscn(scn);
    if (n == SHN_UNDEF)
        elferror("libelf error: elf_ndxscn:");
    return n;
}

// Names under -T: ".L..." for a local "L...", no leading "_" for a global, "._$_" after a
// defined global's name that begins with a letter (not main).
std::string written_name(const symbol &sym)
{
    const std::string &n = sym.name;
    if (!transition || n.empty())
        return n;
    if (sym.binding == B_LOCAL)
        return n[0] == 'L' ? "." + n : n;
    // The underscore case returns before the suffix is considered, so under -T a global _foo
    // becomes foo, while a defined foo becomes foo._$_ and the two stay distinct.
    if (n[0] == '_')
        return n.substr(1);
    if (std::isalpha(static_cast<unsigned char>(n[0])) && sym.section != SEC_UNDEF && n != "main")
        return n + "._$_";
    return n;
}

Elf32_Sym entry(symbol &sym, const std::string &name)
{
    Elf32_Sym e{};
    e.st_name = name.empty() ? 0 : strtab.add(name);
    // For a common symbol ELF expects the alignment in st_value, since it has no address yet.
    e.st_value = sym.section == SEC_COMMON ? sym.alignment : sym.value;
    e.st_size = sym.size;
    e.st_info = static_cast<unsigned char>(ELF32_ST_INFO(sym.binding, sym.type));
    // Needs no translation, because sectab and the ELF file number their sections alike.
    e.st_shndx = static_cast<Elf32_Half>(sym.section);
    return e;
}

std::size_t write_symbol_table()
{
    Elf32_Shdr *sh;
    Elf_Scn *scn = new_section("libelf error: elf_newscn-symbol table section:", ".symtab", SHT_SYMTAB, 0, &sh);
    auto &buf = buffers.emplace_back();
    // Entry 0 of an ELF symbol table is the reserved null symbol, so real symbols start at 1.
    std::vector<Elf32_Sym> syms(1, Elf32_Sym{});
    if (cfile)
        syms.push_back(entry(*cfile, cfile->name));
    // ELF wants local symbols before the others, hence two walks over the table. Section symbols
    // go in without a name; other locals go in only when flagged SYM_WRITTEN.
    traverse([&](symbol &s) {
        if (s.type == TY_SECTION || (s.binding == B_LOCAL && (s.flags & SYM_WRITTEN))) {
            s.index = static_cast<std::uint32_t>(syms.size());
            syms.push_back(entry(s, s.type == TY_SECTION ? std::string() : written_name(s)));
        }
    });
    // Index of the first non-local symbol: with the null entry, a file symbol and three locals it
    // is 5.
    sh->sh_info = static_cast<Elf32_Word>(syms.size());
    traverse([&](symbol &s) {
        if (s.type != TY_SECTION && s.binding != B_LOCAL) {
            s.index = static_cast<std::uint32_t>(syms.size());
            syms.push_back(entry(s, written_name(s)));
        }
    });
    // syms dies when this function returns, so its contents move to a buffer that outlives the
    // write.
    buf.resize(syms.size() * sizeof(Elf32_Sym));
    std::memcpy(buf.data(), syms.data(), buf.size());
    add_data(scn, buf.data(), buf.size(), ELF_T_SYM, 4, "libelf error: elf_newdata-symbol section data:");
    // Section 1 is .strtab, which aspass2 creates before any other.
    sh->sh_link = 1;
    sh->sh_entsize = sizeof(Elf32_Sym);
    return ndx(scn);
}

unsigned pic_reloc(const reloc_rec &r)
{
    // Only the two plain types are converted; a type that already names the GOT or PLT is kept.
    if (r.type != R_32 && r.type != R_PC32)
        return r.type;
    if (r.sym->name == "_GLOBAL_OFFSET_TABLE_")
        return R_GOTPC;
    // The global line is borrowed so that the warning points at the source line of the relocation,
    // then put back.
    std::uint32_t saved = line;
    line = r.line;
    werror(strfmt("Check relocation for symbol %s", r.sym->name.c_str()));
    line = saved;
    if (r.sym->type != TY_FUNC)
        return R_GOT32;
    // A function defined here is reached directly, an undefined one through the PLT.
    return r.sym->defined() ? R_PC32 : R_PLT32;
}

void reloc(std::size_t symtab)
{
    for (std::uint32_t i = 2; i < sectab.size(); ++i) {
        std::vector<Elf32_Rel> rels;
        // The whole list is scanned for each section, which keeps the relocations of a section in
        // the order they were made.
        for (const reloc_rec &r : relocations) {
            if (r.section != i)
                continue;
            // Index 0 is the null symbol, so a zero index means the symbol table pass left this
            // symbol out; cfile alone is exempt.
            if (!r.sym->index && !(cfile && r.sym == cfile.get())) {
                line = r.line;
                aerror(strfmt("Reference to symbol not in symbol table ...\"%s\"", r.sym->name.c_str()));
            }
            unsigned type = picflag ? pic_reloc(r) : r.type;
            // The symbol index goes above the low eight bits, the type into them: index 5 with
            // type 2 gives 0x502.
            rels.push_back(Elf32_Rel{r.offset, ELF32_R_INFO(r.sym->index, type)});
        }
        if (rels.empty())
            continue;
        Elf32_Shdr *sh;
        Elf_Scn *scn = new_section("libelf error: elf_newscn-relocation section:", ".rel" + sectab[i].name, SHT_REL,
                                   0, &sh);
        auto &buf = buffers.emplace_back(rels.size() * sizeof(Elf32_Rel));
        std::memcpy(buf.data(), rels.data(), buf.size());
        add_data(scn, buf.data(), buf.size(), ELF_T_REL, 4);
        sh->sh_link = static_cast<Elf32_Word>(symtab);
        // For a relocation section, sh_info names the section to patch and sh_link the symbol
        // table.
        sh->sh_info = i;
        sh->sh_entsize = sizeof(Elf32_Rel);
    }
}

// Sets libelf up on the output FD and writes the file's header.
void write_elf_header(int fd)
{
    // libelf requires this call before elf_begin.
    if (elf_version(EV_CURRENT) == EV_NONE)
        aerror("Libelf.a out of date");
    elf = elf_begin(fd, ELF_C_WRITE, nullptr);
    if (!elf)
        elferror("libelf error: elf_begin:");
    // Stab sections have 12-byte entries of no libelf data type.
    elf_flagelf(elf, ELF_C_SET, ELF_F_PERMISSIVE);
    Elf32_Ehdr *eh = elf32_newehdr(elf);
    if (!eh)
        elferror("libelf error: newehdr:");
    eh->e_ident[EI_DATA] = ELFDATA2LSB;
    eh->e_type = ET_REL;
    eh->e_machine = EM_386;
    eh->e_version = EV_CURRENT;
    // Section names live in .strtab too, so it serves as both string tables.
    eh->e_shstrndx = 1;
}
}  // namespace

void aspass2()
{
    passnbr = 2;
    // Runs before the section loop because it can enlarge .bss, whose size is read there.
    alloc_lcomm();
    // libelf writes only files it can seek in: a device or FIFO gets the object through a temporary
    std::string written =
        wsk_target_kind(output_name.c_str()) == Wsk_target_kind::write_into ? make_temp("asobj") : output_name;
    int fd = written.empty() ? -1 : open(written.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        aerror("Cannot Open Output File");
    write_elf_header(fd);
    Elf32_Shdr *strsh;
    Elf_Scn *strscn = new_section("libelf error: elf_newscn-string section:", ".strtab", SHT_STRTAB, 0, &strsh);
    std::vector<unsigned char> *stab_strings = nullptr;  // for the string section that follows
    // New sections are numbered in creation order, so sectab[i] becomes ELF section i; creating
    // another section before or inside this loop would shift every index.
    for (std::uint32_t i = 2; i < sectab.size(); ++i) {
        section &s = sectab[i];
        Elf32_Shdr *sh;
        Elf_Scn *scn = new_section("libelf error: elf_newscn:", s.name, s.type, s.attributes, &sh);
        s.sym->value = 0;
        std::size_t align = s.alignment ? s.alignment : 1;
        if (s.stab != STAB_NONE)
            sh->sh_entsize = 12;
        if (s.type == ST_NOBITS) {
            // A NOBITS section has a size but no bytes in the file, so the data pointer is null.
            add_data(scn, nullptr, s.location, ELF_T_BYTE, align);
        } else if (s.stab == STAB_ENTRIES) {
            stab_data stabs = emit_stab(i);
            auto &buf = buffers.emplace_back(std::move(stabs.entries));
            add_data(scn, buf.data(), buf.size(), ELF_T_BYTE, 4);
            // Kept for the next STAB_STRINGS section; one reached with nothing pending is built
            // from its own records by codout.
            stab_strings = &buffers.emplace_back(std::move(stabs.strings));
        } else if (s.stab == STAB_STRINGS && stab_strings) {
            add_data(scn, stab_strings->data(), stab_strings->size(), ELF_T_BYTE, 1);
            stab_strings = nullptr;
        } else {
            auto &buf = buffers.emplace_back(codout(i));
            add_data(scn, buf.data(), buf.size(), ELF_T_BYTE, align);
        }
    }
    std::size_t symtab = write_symbol_table();
    reloc(symtab);
    add_data(strscn, strtab.bytes().data(), strtab.bytes().size(), ELF_T_BYTE, 1,
             "libelf error: elf_newdata-string section:");
    // Checked before elf_update, the call that writes the object, so that errors found during pass
    // 2 count.
    if (anyerrs)
        delexit();
    if (elf_update(elf, ELF_C_WRITE) < 0)
        elferror("libelf error: elf_update:");
    elf_end(elf);
    if (close(fd) != 0)
        aerror("trouble closing elf file");
    // For a device or FIFO the finished temporary file is copied only after it has been closed.
    if (written != output_name && !wsk_write_into(output_name.c_str(), written.c_str()))
        aerror("trouble closing elf file");
    deltemps();
}
