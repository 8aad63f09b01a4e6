/*
 * Keeps the sections of pass 1 and turns what is assembled into code records. mksect finds or
 * creates a section without entering it, and cgsect makes one current; Generate, and the padding
 * and string routines built on it, then append to the current section and advance its location.
 * Sections are passed around as indexes into sectab, because creating one can move the whole
 * vector and leave references stale. Padding is final at once unless jumps before it may still
 * grow, in which case it goes into the jump list.
 */
#include "sect.h"

#include <cstring>

#include "actions.h"
#include "asdiag.h"
#include "sym.h"

std::vector<section> sectab;
std::uint32_t cursect = 0;
std::uint32_t prevsect = 0;
std::uint32_t bitpos = 0;

namespace {
struct predefined {
    const char *name;
    std::uint32_t attributes;
    std::uint32_t type;
};
// Attributes are sums of the SA_ flags: 6 is SA_ALLOC + SA_EXEC, 3 is SA_WRITE + SA_ALLOC. Entries
// with SA_NOT_USER are refused by mksect.
const predefined predefined_sections[] = {
    {".text", 6, 1},     {".bss", 3, 8},       {".data", 3, 1},      {".data1", 3, 1},
    {".debug", 0, 1},    {".comment", 0, 1},   {".fini", 6, 1},      {".init", 6, 1},
    {".line", 0, 1},     {".rodata", 2, 1},    {".rodata1", 2, 1},   {".note", 0, 7},
    {".dynamic", SA_NOT_USER, 6}, {".got", SA_NOT_USER, 1},    {".hash", SA_NOT_USER, 5},
    {".interp", SA_NOT_USER, 3},  {".multi", SA_NOT_USER, 1},  {".opthdr", SA_NOT_USER, 0},
    {".pic", SA_NOT_USER, 0},     {".plt", SA_NOT_USER, 1},    {".postld", SA_NOT_USER, 0},
    {".shstrtab", SA_NOT_USER, 3}, {".strtab", SA_NOT_USER, 3}, {".dynstr", SA_NOT_USER, 3},
    {".symtab", SA_NOT_USER, 2},  {".dynsym", SA_NOT_USER, 11}, {".rela", SA_NOT_USER, 4},
    {".rel", SA_NOT_USER, 9},
};

const predefined *find_predefined(const std::string &name)
{
    for (const auto &p : predefined_sections)
        if (name == p.name)
            return &p;
    return nullptr;
}

section &current() { return sectab[cursect]; }
}

void sectinit()
{
    sectab.assign(2, section());
    cursect = prevsect = 0;
    bitpos = 0;
}

std::uint32_t mksect(symbol *sym, std::uint32_t attributes, std::uint32_t type)
{
    if (sym->type == TY_SECTION) {
        // A mismatch is reported, but the section keeps its settings and its number is still
        // returned.
        const section &s = sectab[sym->section];
        if (attributes && attributes != s.attributes)
            yyerror("Section attributes do not match");
        if (type && type != s.type)
            yyerror("Section type does not match");
        return sym->section;
    }
    if (sym->defined()) {
        yyerror("Section name already defined");
        return 0;
    }
    section s;
    s.name = sym->name;
    if (const predefined *p = find_predefined(sym->name)) {
        if (p->attributes & SA_NOT_USER) {
            yyerror("Predefined Non-User Section");
            return 0;
        }
        if (attributes && attributes != p->attributes)
            yyerror("Section attributes do not match");
        if (type && type != p->type)
            yyerror("Section types do not match");
        s.attributes = p->attributes;
        s.type = p->type;
    } else {
        s.attributes = attributes;
        s.type = type ? type : ST_PROGBITS;
    }
    s.has_code = s.type != ST_NOBITS && s.name != ".bss";
    s.sym = sym;
    sectab.push_back(std::move(s));
    auto number = static_cast<std::uint32_t>(sectab.size() - 1);
    // From here on the name is a section, so the next mksect for it takes the first branch.
    sym->type = TY_SECTION;
    sym->binding = B_LOCAL;
    sym->section = number;
    sym->value = 0;
    return number;
}

std::uint32_t mksect(const char *name, std::uint32_t attributes, std::uint32_t type)
{
    return mksect(lookup(name, true), attributes, type);
}

void cgsect(std::uint32_t number)
{
    // NUMBER is a copy, so cgsect(prevsect) swaps the two sections.
    prevsect = cursect;
    cursect = number;
    sync_dot();
}

std::uint32_t newdot() { return sectab[cursect].location; }

void sync_dot()
{
    // dot has to exist by now, so initdot must run before the first call.
    dot->section = cursect;
    dot->value = newdot();
}

void Generate(unsigned bits, unsigned action, std::uint32_t value, symbol *sym, tree_node *tree)
{
    section &s = current();
    if (s.type == ST_NOBITS) {
        // Zeros are accepted, as they only take up space.
        if (bits && value)
            yyerror("Attempt to initialize a no-bits section");
    } else if (s.has_code) {
        s.code.push_back(code_rec{value, sym, tree, line, static_cast<std::uint8_t>(action),
                                  static_cast<std::uint8_t>(bits)});
        s.last_line = line;
    }
    // Narrow fields gather in bitpos: starting from 0, 3 bits leave the location as it is, and 13
    // more make 16, which advances it by 2 and brings bitpos back to 0.
    bitpos += bits;
    s.location += bitpos / 8;
    bitpos %= 8;
}

void note_line()
{
    section &s = current();
    if (s.type != ST_NOBITS && s.has_code)
        s.last_line = line;
}

void zero_bytes(std::uint32_t bytes)
{
    // One record stands for the whole run. It carries no bits, so the location is advanced
    // separately below.
    if (current().type != ST_NOBITS && bytes)
        Generate(0, ACT_ZERO, bytes);
    current().location += bytes;
}

void fill(std::uint32_t bytes)
{
    section &s = current();
    // Leaves before the loops, since Generate would report the nonzero NOP filler as an error
    // here.
    if (s.type == ST_NOBITS) {
        s.location += bytes;
        return;
    }
    std::uint32_t filler = (s.attributes & SA_EXEC) ? 0x90909090u : 0;
    // Seven bytes become one 32-bit record and three 8-bit ones.
    for (; bytes >= 4; bytes -= 4)
        Generate(32, ACT_NONE, filler);
    for (; bytes; --bytes)
        Generate(8, ACT_NONE, filler & 0xFF);
}

std::uint32_t align_padding(std::uint32_t location, std::uint32_t n, std::uint32_t test)
{
    // N must not be 0. At location 13 with N = 16, a TEST of 4 would reach 17 and gives 3 bytes of
    // padding; a TEST of 3 ends exactly at 16 and gives none.
    std::uint32_t rem = location % n;
    return rem && rem + test > n ? n - rem : 0;
}

namespace {
void pad_to(std::uint32_t n, std::uint32_t test)
{
    if (n <= 1)
        return;
    std::uint32_t bytes = align_padding(newdot(), n, test);
    if (!movable_pad(SDI_ALIGN, nullptr, n, bytes, test))
        fill(bytes);
    // Raised even when no padding was needed: an aligned offset gives an aligned address only if
    // the section itself starts on such a boundary.
    if (n > current().alignment)
        current().alignment = n;
}
}

void align_to(std::uint32_t n) { pad_to(n, n); }
void zalign_to(std::uint32_t n, std::uint32_t test) { pad_to(n, test); }

void genstring(const std::string &raw)
{
    for (std::size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        // A backslash at the very end has nothing to escape and is emitted as it is.
        if (c == '\\' && i + 1 < raw.size()) {
            c = static_cast<unsigned char>(raw[++i]);
            switch (c) {
            case 'b': c = 8; break;
            case 'f': c = 12; break;
            case 'n': c = 10; break;
            case 'r': c = 13; break;
            case 't': c = 9; break;
            case 'v': c = 11; break;
            // An escaped newline emits nothing, so the string runs on across the line break.
            case '\n': continue;
            default:
                // Up to three octal digits are taken: \101 goes through 1 and 8 to 65. Only the
                // low 8 bits are kept, so \777 gives 255. Any other character stands for itself.
                if (c >= '0' && c <= '7') {
                    unsigned v = c - '0';
                    for (int k = 0; k < 2 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7'; ++k)
                        v = v * 8 + static_cast<unsigned>(raw[++i] - '0');
                    c = static_cast<unsigned char>(v);
                }
            }
        }
        // A zero byte, escaped or plain, ends the string early: the rest is dropped and the NUL
        // below closes it.
        if (c == 0)
            break;
        Generate(8, ACT_NONE, c);
    }
    Generate(8, ACT_NONE, 0);
}

void comment(const std::string &raw)
{
    std::uint32_t saved_prev = prevsect;
    std::uint32_t n = mksect(".comment", 0, ST_PROGBITS);
    prevsect = saved_prev;
    // in_section does not touch dot, so "." still refers to the section being assembled.
    in_section(n, [&] { genstring(raw); });
}
