// A small reader of the ELF32 little-endian relocatable objects the writer makes, for tests:
// the header fields, the section headers, the symbols and the relocations by section.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace elf {
struct Section {
    std::string name;
    std::uint32_t type, flags, offset, size, link, info, align, entsize;
    std::string bytes;  // the contents, empty for SHT_NOBITS
};
struct Symbol {
    std::string name;
    std::uint32_t value, size, bind, type, shndx;
};
struct Rel {
    std::uint32_t offset, type, symbol;
};

// Offsets count from the start of the image, and reads go through at(), so a truncated image
// throws instead of reading past its end.
struct Object {
    std::string image;
    std::vector<Section> sections;
    std::vector<Symbol> symbols;

    std::uint32_t u16(std::size_t at) const
    {
        return static_cast<unsigned char>(image.at(at)) | static_cast<unsigned char>(image.at(at + 1)) << 8;
    }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }

    int index(const std::string &name) const
    {
        for (std::size_t i = 0; i < sections.size(); ++i)
            if (sections[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    // For a missing name the -1 from index becomes a huge unsigned number, and at() throws.
    const Section &section(const std::string &name) const { return sections.at(static_cast<std::size_t>(index(name))); }
    const Symbol *symbol(const std::string &name) const
    {
        for (const auto &s : symbols)
            if (s.name == name)
                return &s;
        return nullptr;
    }
    // Entries are 8 bytes: the offset, then a word with the type in its low byte and the symbol
    // index above it. 0x501 is type 1 against symbol 5. A missing section gives an empty list.
    std::vector<Rel> rels(const std::string &name) const
    {
        std::vector<Rel> out;
        int n = index(name);
        if (n < 0)
            return out;
        const Section &s = sections[static_cast<std::size_t>(n)];
        for (std::uint32_t at = s.offset; at < s.offset + s.size; at += 8)
            out.push_back({u32(at), u32(at + 4) & 0xff, u32(at + 4) >> 8});
        return out;
    }
    // The little-endian word at OFFSET of section NAME.
    std::uint32_t word(const std::string &name, std::uint32_t offset) const { return u32(section(name).offset + offset); }
};

inline Object read(const std::string &image)
{
    Object o;
    o.image = image;
    std::uint32_t shoff = o.u32(32), shnum = o.u16(48), shstrndx = o.u16(50);
    for (std::uint32_t i = 0; i < shnum; ++i) {
        // Section headers are 40 bytes each. The address field at h + 12 is not kept.
        std::size_t h = shoff + 40 * i;
        Section s{"", o.u32(h + 4), o.u32(h + 8), o.u32(h + 16), o.u32(h + 20), o.u32(h + 24), o.u32(h + 28),
                  o.u32(h + 32), o.u32(h + 36), ""};
        // The name table is itself a section, so names can be looked up only after the loop; until
        // then the field holds the name's offset as decimal text.
        s.name = std::to_string(o.u32(h));  // resolved below
        // Type 8 is SHT_NOBITS, which has a size but no bytes in the file.
        if (s.type != 8)
            s.bytes = image.substr(s.offset, s.size);
        o.sections.push_back(s);
    }
    const std::string &names = o.sections.at(shstrndx).bytes;
    for (auto &s : o.sections)
        s.name = names.c_str() + std::stoul(s.name);
    for (const auto &s : o.sections) {
        // Type 2 is SHT_SYMTAB. Its link field gives the section with the symbol names, and its
        // entries are 16 bytes each.
        if (s.type != 2)
            continue;
        const std::string &strings = o.sections.at(s.link).bytes;
        for (std::uint32_t at = s.offset; at < s.offset + s.size; at += 16) {
            // The binding is in the high four bits and the type in the low four: 0x12 is binding
            // 1, type 2.
            std::uint32_t info = static_cast<unsigned char>(image.at(at + 12));
            o.symbols.push_back({strings.c_str() + o.u32(at), o.u32(at + 4), o.u32(at + 8), info >> 4, info & 15,
                                 o.u16(at + 14)});
        }
    }
    return o;
}
}
