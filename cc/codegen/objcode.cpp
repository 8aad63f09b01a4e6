// Sections, relocations and fix-ups of the object module.
#include "objcode.h"

#include <cstring>
#include <utility>

#include "objmodel.h"
#include "symtab.h"
#include "ysupport.h"

// Builds the object module in memory as numbered sections whose bytes are appended in order.
// yObjectCodeInit() makes sections 0 and 1; later sections put their names into section 1 and take
// the next number. Appending and padding keep data and size in step, and once the symbols have
// offsets yExecuteFixups() patches the words that depend on them. Sections are passed by number
// because creating one may move the whole vector and break references into it.
std::vector<yObjSection> ySect;

namespace {
yObjSection &section_at(int section) { return ySect.at(static_cast<std::size_t>(section)); }

// The field at OFFSET must lie inside the section's data.
unsigned char *field(int section, std::uint32_t offset)
{
    if (section < 0 || static_cast<std::size_t>(section) >= ySect.size() ||
        static_cast<std::size_t>(offset) + 4 > ySect[static_cast<std::size_t>(section)].data.size())
        yFatal("Field at %u outside section %d", offset, section);
    return ySect[static_cast<std::size_t>(section)].data.data() + offset;
}

std::uint32_t symbol_offset(int symbol) { return symbol < 0 ? 0 : ySym.at(static_cast<std::size_t>(symbol)).offset; }
}

void yObjectCodeInit()
{
    ySect.clear();
    yFixups.clear();
    // A non-zero number means created; one left from an earlier module would point at a section
    // that is gone.
    for (auto &info : ySecInfo)
        info.number = 0;
    yGetSection();
    int shstrtab = yGetSection();
    yObjSection &s = ySect[static_cast<std::size_t>(shstrtab)];
    s.type = SecStrings;
    s.kind = SecStrtab;
    // The empty string takes offset 0, so a section whose name is 0 is unnamed, and ".shstrtab"
    // lands at offset 1.
    yInstallString(shstrtab, "");
    s.name = yInstallString(shstrtab, ".shstrtab");
}

int yGetSection()
{
    ySect.emplace_back();
    return static_cast<int>(ySect.size() - 1);
}

int yCreateSection(const char *name, std::uint32_t type, std::uint32_t flags, std::uint32_t align, int kind)
{
    std::uint32_t at = yInstallString(1, name);
    int n = yGetSection();
    yObjSection &s = ySect.back();
    s.kind = kind;
    s.name = at;
    s.type = type;
    s.flags = flags;
    s.align = align;
    return n;
}

int yCreateCanonicalSection(int kind)
{
    ySection &info = ySecInfo[kind];
    int n = yCreateSection(info.name, info.type, info.flags, info.align, kind);
    info.number = static_cast<std::uint32_t>(n);
    return n;
}

void yExtendSection(int section, std::uint32_t need)
{
    std::vector<unsigned char> &data = section_at(section).data;
    if (data.capacity() - data.size() >= need)
        return;
    // Grows by an eighth plus slack, in multiples of 256: for an empty section and a need of 10,
    // 10 + 1 + 511 = 522 is cut to 512.
    std::size_t t = data.capacity() + need;
    std::size_t capacity = (t + t / 8 + 511) & ~static_cast<std::size_t>(255);
    data.reserve(capacity);
}

std::uint32_t yAppend(int section, const void *bytes, std::uint32_t n)
{
    yExtendSection(section, n);
    yObjSection &s = section_at(section);
    std::uint32_t at = s.size;
    const auto *b = static_cast<const unsigned char *>(bytes);
    s.data.insert(s.data.end(), b, b + n);
    s.size += n;
    return at;
}

void yPad(int section, std::uint32_t n)
{
    yExtendSection(section, n);
    yObjSection &s = section_at(section);
    s.data.resize(s.data.size() + n);
    s.size += n;
}

std::uint32_t yInstallString(int section, const char *text)
{
    return yAppend(section, text, static_cast<std::uint32_t>(std::strlen(text) + 1));
}

void yAlignSection(int section, std::uint32_t align)
{
    std::uint32_t unit = 1u << align;
    // With ALIGN 2 and size 13, the unit is 4, the rest 1, and 3 bytes are added.
    std::uint32_t size = section_at(section).size;
    if (size % unit)
        yPad(section, unit - size % unit);
}

std::uint32_t yGetWord(int section, std::uint32_t offset)
{
    const unsigned char *f = field(section, offset);
    // The top byte is widened first: shifted as an int, a value from 0x80 up would run into the
    // sign bit.
    return f[0] | f[1] << 8 | f[2] << 16 | static_cast<std::uint32_t>(f[3]) << 24;
}

void yPutWord(int section, std::uint32_t offset, std::uint32_t value)
{
    unsigned char *f = field(section, offset);
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<unsigned char>(value >> (8 * i));
}

const char *ySectionName(int section)
{
    // Points into section 1's buffer, so creating another section may leave the result dangling.
    return reinterpret_cast<const char *>(ySect.at(1).data.data()) + section_at(section).name;
}

void yAddReloc(int section, const yReloc &reloc) { section_at(section).relocs.push_back(reloc); }

void yTakeText(int section, yTextBuffer text)
{
    yObjSection &s = section_at(section);
    text.data.resize(text.length);
    s.data = std::move(text.data);
    s.size = text.length;
    s.relocs = std::move(text.relocs);
}

void yExecuteFixups()
{
    // Where two fix-ups touch one word the older is applied last, and a FixWord replaces whatever
    // is there.
    for (auto f = yFixups.rbegin(); f != yFixups.rend(); ++f) {
        std::uint32_t value = f->addend + symbol_offset(f->plus) - symbol_offset(f->minus);
        std::uint32_t word = yGetWord(f->section, f->offset);
        switch (f->code) {
        case FixWord:
            word = value;
            break;
        case FixHigh22:
            // The value 0x12345678 puts 0x48d15 here, and FixLow10 puts the remaining 0x278 in its
            // word.
            word = (word & 0xffc00000u) | (value >> 10 & 0x3fffffu);
            break;
        case FixLow10:
            word = (word & ~0x3ffu) | (value & 0x3ffu);
            break;
        default:
            yFatal("Unexpected fix code in yExecuteFixups()");
        }
        yPutWord(f->section, f->offset, word);
    }
    yFixups.clear();
}

void ySwabStabSection(int section)
{
    yObjSection &s = section_at(section);
    // Bytes 4 and 5 are single-byte fields and keep their place.
    for (std::size_t at = 0; at + 12 <= s.data.size(); at += 12) {
        ySwab(&s.data[at], 4, 4);
        ySwab(&s.data[at + 6], 2, 2);
        ySwab(&s.data[at + 8], 4, 4);
    }
}
