// elfsem: prints what an ELF32 i386 relocatable object means, independent of its layout, so that
// two assemblers' objects can be compared. Per allocated or PROGBITS section: name, type, flags,
// size, alignment and bytes (relocated fields as "xx"); relocations as "section+offset TYPE
// target+addend" (in-place addends read, section and local targets made "section+value");
// symbols other than section and file symbols by name. Each group is sorted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// The relocated set is filled while relocations are read, so section lines must be built after
// that loop.
struct section_info {
    std::string name;
    GElf_Shdr header;
    std::vector<unsigned char> bytes;
    std::set<std::size_t> relocated;  // byte offsets inside relocated fields
};

[[noreturn]] void fail(const char *what)
{
    // With -1, elf_errmsg describes the most recent libelf error.
    std::fprintf(stderr, "elfsem: %s: %s\n", what, elf_errmsg(-1));
    std::exit(2);
}

const char *reloc_name(unsigned type)
{
    static const std::map<unsigned, const char *> names = {
        {1, "R_386_32"}, {2, "R_386_PC32"}, {3, "R_386_GOT32"}, {4, "R_386_PLT32"},
        {9, "R_386_GOTOFF"}, {10, "R_386_GOTPC"}};
    auto it = names.find(type);
    return it == names.end() ? "R_386_?" : it->second;
}

// Masked bytes keep their place in the string: e8 fc ff ff ff with offsets 1 to 4 masked prints as
// e8xxxxxxxx.
std::string hex(const std::vector<unsigned char> &bytes, const std::set<std::size_t> &masked)
{
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (masked.count(i))
            out += "xx";
        else {
            std::snprintf(b, sizeof b, "%02x", bytes[i]);
            out += b;
        }
    }
    return out;
}

std::string signed_offset(long long v)
{
    char b[32];
    // The forced sign doubles as the separator after the name: 0 gives +0 and -4 gives -4.
    std::snprintf(b, sizeof b, "%+lld", v);
    return b;
}
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: elfsem OBJECT\n", stderr);
        return 2;
    }
    if (elf_version(EV_CURRENT) == EV_NONE)
        fail("elf_version");
    int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 2;
    }
    Elf *elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (!elf)
        fail("elf_begin");
    std::size_t shstrndx;
    if (elf_getshdrstrndx(elf, &shstrndx) != 0)
        fail("elf_getshdrstrndx");
    // Keyed by ELF section index. Section 0 is absent because elf_nextscn starts at section 1.
    std::map<std::size_t, section_info> sections;
    std::vector<GElf_Sym> syms;
    std::vector<std::string> symnames;
    // Relocation sections are only noted in the first loop, since the symbol table or the target
    // section may come later in the file.
    std::vector<std::pair<std::size_t, Elf_Scn *>> rel_sections;
    for (Elf_Scn *scn = nullptr; (scn = elf_nextscn(elf, scn));) {
        section_info s;
        if (!gelf_getshdr(scn, &s.header))
            fail("gelf_getshdr");
        s.name = elf_strptr(elf, shstrndx, s.header.sh_name);
        Elf_Data *d = elf_getdata(scn, nullptr);
        if (s.header.sh_type == SHT_SYMTAB) {
            for (std::size_t i = 0; d && i < s.header.sh_size / s.header.sh_entsize; ++i) {
                GElf_Sym sym;
                // Entries are stored in table order, so syms and symnames can be indexed directly
                // by the symbol numbers in relocations.
                gelf_getsym(d, static_cast<int>(i), &sym);
                syms.push_back(sym);
                symnames.push_back(elf_strptr(elf, s.header.sh_link, sym.st_name));
            }
        } else if (s.header.sh_type == SHT_REL) {
            rel_sections.emplace_back(elf_ndxscn(scn), scn);
        } else if (d && d->d_buf && s.header.sh_type != SHT_NOBITS) {
            auto *p = static_cast<unsigned char *>(d->d_buf);
            s.bytes.assign(p, p + d->d_size);
        }
        sections[elf_ndxscn(scn)] = s;
    }
    // The reserved indexes get fixed names; an index with no section behind it prints as a
    // question mark.
    auto section_name = [&](std::size_t n) -> std::string {
        if (n == SHN_ABS)
            return "*ABS*";
        if (n == SHN_COMMON)
            return "*COM*";
        if (n == SHN_UNDEF)
            return "*UND*";
        return sections.count(n) ? sections[n].name : "?";
    };
    std::vector<std::string> relocs;
    for (auto &[index, scn] : rel_sections) {
        GElf_Shdr h = sections[index].header;
        // A map keeps references to its elements valid, so target survives later insertions. An
        // index not yet present creates an empty entry, whose zero size keeps it out of the
        // output.
        section_info &target = sections[h.sh_info];
        Elf_Data *d = elf_getdata(scn, nullptr);
        for (std::size_t i = 0; d && i < h.sh_size / h.sh_entsize; ++i) {
            GElf_Rel r;
            gelf_getrel(d, static_cast<int>(i), &r);
            std::size_t off = r.r_offset;
            long long addend = 0;
            // REL entries carry no addend; it sits in the four bytes being patched. With 10 bytes
            // of contents, offset 6 is the last that fits; beyond it the addend stays 0 and
            // nothing is masked.
            if (off + 4 <= target.bytes.size()) {
                std::int32_t v;
                // The field may be unaligned, so it is copied out; as a signed value fc ff ff ff
                // reads as -4 on a little-endian host.
                std::memcpy(&v, &target.bytes[off], 4);
                addend = v;
                for (std::size_t k = 0; k < 4; ++k)
                    target.relocated.insert(off + k);
            }
            // at() throws on a symbol number outside the table, which also covers the unchecked
            // lookup on the next line.
            const GElf_Sym &sym = syms.at(GELF_R_SYM(r.r_info));
            std::string name = symnames[GELF_R_SYM(r.r_info)];
            // Local symbols are reduced to their section, because assemblers differ in which ones
            // they keep. A local at .text+16 with addend -4 and the .text symbol with addend 12
            // both print .text+12.
            if (GELF_ST_TYPE(sym.st_info) == STT_SECTION || GELF_ST_BIND(sym.st_info) == STB_LOCAL) {
                name = section_name(sym.st_shndx);
                addend += static_cast<long long>(sym.st_value);
            }
            relocs.push_back(target.name + "+" + std::to_string(off) + " " + reloc_name(GELF_R_TYPE(r.r_info)) + " " +
                             name + signed_offset(addend));
        }
    }
    std::vector<std::string> out;
    for (auto &[index, s] : sections) {
        const GElf_Shdr &h = s.header;
        // Drops sections that are neither allocated nor PROGBITS, such as symbol and string
        // tables, and anything empty.
        if ((!(h.sh_flags & SHF_ALLOC) && h.sh_type != SHT_PROGBITS) || h.sh_size == 0)
            continue;
        std::string flags;
        flags += h.sh_flags & SHF_WRITE ? 'W' : '-';
        flags += h.sh_flags & SHF_ALLOC ? 'A' : '-';
        flags += h.sh_flags & SHF_EXECINSTR ? 'X' : '-';
        out.push_back("section " + s.name + " type=" + std::to_string(h.sh_type) + " " + flags + " size=" +
                      std::to_string(h.sh_size) + " align=" + std::to_string(h.sh_addralign) + " " +
                      hex(s.bytes, s.relocated));
    }
    for (const std::string &r : relocs)
        out.push_back("reloc " + r);
    static const char *const binds[] = {"LOCAL", "GLOBAL", "WEAK"};
    static const char *const types[] = {"NOTYPE", "OBJECT", "FUNC", "SECTION", "FILE"};
    // Starts at 1 because entry 0 is the null symbol.
    for (std::size_t i = 1; i < syms.size(); ++i) {
        const GElf_Sym &s = syms[i];
        // Both numbers are checked against the tables' lengths below; values outside them print as
        // a question mark.
        unsigned t = GELF_ST_TYPE(s.st_info), b = GELF_ST_BIND(s.st_info);
        if (t == STT_SECTION || t == STT_FILE)
            continue;
        out.push_back("symbol " + symnames[i] + " " + (b < 3 ? binds[b] : "?") + " " + (t < 5 ? types[t] : "?") +
                      " " + section_name(s.st_shndx) + "+" + std::to_string(s.st_value) + " size=" +
                      std::to_string(s.st_size));
    }
    // Whole lines are sorted, and their first words keep the groups together: reloc, then section,
    // then symbol.
    std::sort(out.begin(), out.end());
    for (const std::string &line : out)
        std::puts(line.c_str());
    elf_end(elf);
    close(fd);
    return 0;
}
