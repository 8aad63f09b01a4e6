/*
 * Turns a section's code records into bytes and collects the relocations they need. codout resets
 * the shared emitter em, then for each record evaluates a deferred tree, runs the action and packs
 * the bits that the action returns. emit_stab walks the records of a stab section in the same way
 * but builds 12-byte entries and a string table. Both set line from each record, so that messages
 * name the right source line. Jump records are matched by order with the section's jump list, so
 * their forms must be chosen before generation starts.
 */
#include "codout.h"

#include <cstring>
#include <string>

#include "actions.h"
#include "asdiag.h"
#include "chains.h"
#include "eval.h"
#include "expr.h"
#include "pseudo.h"
#include "sdi.h"
#include "sect.h"
#include "sym.h"

// codout and emit_stab both append here and neither clears it, so entries of several sections
// gather, told apart by section number.
std::vector<reloc_rec> relocations;

namespace {
// The section being generated.
struct emitter {
    std::uint32_t number = 0;
    std::vector<unsigned char> bytes;
    std::uint32_t pos = 0;         // byte offset of the next field
    unsigned acc = 0, nbits = 0;   // bits of the byte being filled
    std::uint32_t field_unit = 0;  // pending bit-field unit
    std::uint32_t field_used = 0;
    std::uint32_t field_value = 0;
    std::size_t next_jump = 0;     // in the section's jump list
    symbol *described = nullptr;   // old debugging directives
    std::int16_t described_value = 0;
};
emitter em;

void put_byte(unsigned byte)
{
    // Bytes beyond the buffer are dropped but still counted. For an ST_NOBITS section the buffer
    // is empty, and only the position advances.
    if (em.pos < em.bytes.size())
        em.bytes[em.pos] = static_cast<unsigned char>(byte);
    ++em.pos;
}

// The low BITS of VALUE, most significant first; whole bytes at once while on a byte boundary.
void codgen(unsigned bits, std::uint64_t value)
{
    // Because the high byte goes first, little-endian fields must be swapped by the caller. Narrow
    // fields gather in acc until eight bits are there: widths 2, 3 and 3 with values 3, 0 and 1
    // make the byte 0xC1.
    if (em.nbits == 0)
        for (; bits >= 8; bits -= 8)
            put_byte(static_cast<unsigned>(value >> (bits - 8)) & 0xFF);
    for (unsigned i = bits; i-- > 0;) {
        em.acc = em.acc << 1 | static_cast<unsigned>((value >> i) & 1);
        if (++em.nbits == 8) {
            put_byte(em.acc);
            em.acc = em.nbits = 0;
        }
    }
}

std::uint32_t swap16(std::uint32_t v) { return (v & 0xFF) << 8 | (v >> 8 & 0xFF); }
std::uint32_t swap32(std::uint32_t v)
{
    return (v & 0xFF) << 24 | (v & 0xFF00) << 8 | (v >> 8 & 0xFF00) | v >> 24;
}
// Undoes the high-first order of codgen: 0x12345678 becomes 0x78563412 and is emitted as 78 56 34
// 12. Widths other than 16 and 32 pass unchanged.
std::uint32_t little_endian(unsigned bits, std::uint32_t v) { return bits == 16 ? swap16(v) : bits == 32 ? swap32(v) : v; }

void symrel(symbol *sym, unsigned type)
{
    // The offset is the current position, so a relocation has to be recorded before its field is
    // packed.
    relocations.push_back(reloc_rec{em.number, em.pos, sym, type, line});
}

// A local symbol that the symbol table leaves out, so that references go through its section.
bool through_section(const symbol &sym)
{
    return sym.binding == B_LOCAL && sym.defined() && sym.section != SEC_ABS &&
           (is_local_label_name(sym.name) || !(sym.flags & SYM_WRITTEN));
}

// Relocates against SYM, or through its section symbol (adding its value) when it has no entry.
void relocate(symbol *sym, unsigned type, std::uint32_t &value)
{
    if (through_section(*sym)) {
        value += sym->value;
        sym = sectab[sym->section].sym;
    }
    symrel(sym, type);
}

// Adds the value of an absolute symbol. The other cases count an error and leave value alone, so
// that generation goes on and can report more.
void absolute_only(const symbol *sym, std::uint32_t &value)
{
    if (!sym)
        return;
    if (sym->section == SEC_ABS)
        value += sym->value;
    else if (!sym->defined())
        yyerror("Undefined symbol in absolute expression");
    else
        yyerror("Relocatable symbol in absolute expression");
}

void direct32(symbol *sym, std::uint32_t &value)
{
    if (!sym)
        return;
    if (sym->name == "_GLOBAL_OFFSET_TABLE_") {
        symrel(sym, R_GOTPC);
    } else if (sym->section == SEC_ABS) {
        value += sym->value;
    } else if (sym->binding == B_LOCAL && sym->section == SEC_UNDEF) {
        // A local symbol without a section can only be used here if set_target_node finds a node
        // for it. The relocation then goes to the node's target, with the symbol's own value
        // added.
        const chain_node *n = set_target_node(sym);
        if (!n)
            aerror("Illegal direct 32-bit relocation");
        value += sym->value;
        relocate(n->target, R_32, value);
    } else {
        relocate(sym, R_32, value);
    }
}

void pc_relative(symbol *sym, std::uint32_t &value)
{
    if (!sym || sym->section == SEC_ABS || (sym->binding == B_LOCAL && sym->section == SEC_UNDEF))
        aerror("Illegal PC-relative relocation");
    // The processor counts from the end of the four-byte field, while em.pos is at its start. With
    // the field at 0x10 and the target at 0x30 in this section, the value is 0x30 - 0x10 - 4 =
    // 0x1C and no relocation is made.
    value -= 4;
    if (sym->section == em.number)
        value += sym->value - em.pos;
    else
        relocate(sym, R_PC32, value);
}

// Hands out each jump once, in list order. Calls must therefore come in the order in which the
// jumps were listed; running out of entries is fatal.
const sdi_rec &take_jump(const char *missing)
{
    const std::vector<sdi_rec> &list = sectab[em.number].jumps;
    // labels and padding records lie between the jumps
    while (em.next_jump < list.size() && list[em.next_jump].type > SDI_LOOP)
        ++em.next_jump;
    if (em.next_jump == list.size())
        aerror(missing);
    return list[em.next_jump++];
}

// The 8-bit distance of a short form, the opcode already emitted.
void rel8(const sdi_rec &j)
{
    if (j.sym->section != em.number)
        aerror("relpc8: reference to symbol in another section");
    // The distance counts from the byte after this one, hence the + 1. With the field at 0x21 and
    // the target at 0x10 it is 0x10 - 0x22 = -18, emitted as 0xEE.
    std::int64_t d = static_cast<std::int64_t>(j.sym->value) + j.offset - (static_cast<std::int64_t>(em.pos) + 1);
    if (d < -128 || d > 127)
        aerror("relpc8: offset out of range");
    codgen(8, static_cast<std::uint64_t>(d) & 0xFF);
}

void long_pc32(const sdi_rec &j)
{
    auto value = static_cast<std::uint32_t>(j.offset);
    pc_relative(j.sym, value);
    codgen(32, swap32(value));
}

// Actions 12, 13 and 14: the form that the sizing chose.
void sized_jump(unsigned act, std::uint32_t opcode)
{
    static const char *const missing[] = {"no cjmp boxes", "no ujmp boxes", "no loop  boxes"};
    const sdi_rec &j = take_jump(missing[act - ACT_CJMP]);
    bool is_short = j.flags & SDI_SHORT;
    if (act == ACT_CJMP) {
        // The short opcode lies above the low byte of the record's value. The long form is built
        // from its condition bits: 0x74 becomes 0F 84 and a 32-bit distance.
        opcode >>= 8;
        if (is_short) {
            codgen(8, opcode);
            rel8(j);
        } else {
            codgen(8, 0x0F);
            codgen(8, 0x80 | (opcode & 0x0F));
            long_pc32(j);
        }
        return;
    }
    if (act == ACT_UJMP) {
        if (is_short) {
            codgen(8, 0xEB);
            rel8(j);
        } else {
            codgen(8, 0xE9);
            long_pc32(j);
            // The filler brings the long form to six bytes, the same as a long conditional jump.
            codgen(8, 0x90);
        }
        return;
    }
    codgen(opcode > 0xFF ? 16 : 8, opcode);
    if (is_short) {
        rel8(j);
        return;
    }
    // The loop instructions have only an 8-bit distance. When taken, the loop goes 2 bytes ahead,
    // over EB 05, to the E9 jump with its 32-bit distance. When not taken, EB 05 skips the five
    // bytes of that jump and lands on the final 90.
    for (unsigned b : {0x02u, 0xEBu, 0x05u, 0xE9u})
        codgen(8, b);
    long_pc32(j);
    codgen(8, 0x90);
}

// Runs the record's action; returns the number of bits to pack from VALUE.
unsigned run_action(const code_rec &r, symbol *sym, std::uint32_t &value)
{
    unsigned bits = r.bits;
    switch (r.action & ~ACT_DEFERRED) {
    case ACT_DESC_SYM: em.described = sym; break;
    case ACT_DESC_VAL: em.described_value = static_cast<std::int16_t>(value + (sym ? sym->value : 0)); break;
    case ACT_DESC_SCL:
        if (em.described && static_cast<std::int32_t>(value) == 2)
            em.described->binding = B_GLOBAL;
        else if (em.described && static_cast<std::int32_t>(value) == -1)
            em.described->type = TY_FUNC;
        break;
    case ACT_DESC_END:
        // The size of a function is the value given last in the description minus the symbol's own
        // value, its start.
        if (em.described && em.described->type == TY_FUNC)
            em.described->size = static_cast<std::uint32_t>(em.described_value) - em.described->value;
        em.described = nullptr;
        break;
    case ACT_GOT:
        // Any constant in the record is discarded. The relocation names the symbol itself and not
        // its section, so a local label is marked SYM_WRITTEN.
        value = 0;
        if (sym && is_local_label_name(sym->name))
            sym->flags |= SYM_WRITTEN;
        if (sym)
            symrel(sym, R_GOT32);
        value = swap32(value);
        break;
    case ACT_PLT:
        // As in pc_relative, the distance runs from the end of the field.
        value -= 4;
        if (sym)
            symrel(sym, R_PLT32);
        value = swap32(value);
        break;
    case ACT_GOTOFF:
    case ACT_REL:
        // In contrast to ACT_PC32, nothing is subtracted for the field's length, and a symbol of
        // the same section is relocated as well.
        if (sym)
            relocate(sym, (r.action & ~ACT_DEFERRED) == ACT_GOTOFF ? R_GOTOFF : R_PC32, value);
        value = little_endian(bits, value);
        break;
    // The buffer starts out zeroed, so moving the position is enough.
    case ACT_ZERO: em.pos += value; break;
    case ACT_PAD:
        for (std::uint32_t n = sectab[em.number].jumps[value].pad; n; --n)
            codgen(8, 0x90);
        return 0;
    case ACT_CJMP:
    case ACT_UJMP:
    case ACT_LOOP: sized_jump(r.action & ~ACT_DEFERRED, value); return 0;
    case ACT_PC32:
        pc_relative(sym, value);
        value = swap32(value);
        break;
    case ACT_ABS8: absolute_only(sym, value); break;
    case ACT_16:
        if (sym && sym->section != SEC_ABS)
            aerror("illegal 16-bit relocation");
        if (sym)
            value += sym->value;
        value = swap16(value);
        break;
    case ACT_BITS8:
    case ACT_BITS16: {
        absolute_only(sym, value);
        em.field_unit = (r.action & ~ACT_DEFERRED) == ACT_BITS8 ? 8 : 16;
        // Fields fill the unit from its top bit down and nothing is emitted before the flush. In
        // an 8-bit unit, width 3 with value 5 followed by width 5 with value 2 gives 0xA0 | 0x02 =
        // 0xA2. The widths must not add up to more than the unit, as the shift count is unsigned.
        // A 32-bit mask is a case of its own because shifting by 32 is undefined.
        std::uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        em.field_value |= (value & mask) << (em.field_unit - em.field_used - bits);
        em.field_used += bits;
        return 0;
    }
    case ACT_BITS_FLUSH:
        // The record's own bits are the padding, so the unit's width replaces them as the number
        // of bits to pack.
        bits = em.field_unit;
        value = little_endian(bits, em.field_value);
        em.field_value = em.field_used = 0;
        return bits;
    case ACT_SEG:
        if (bits == 8)
            yyerror("Unable to place 12-bit segment in 8 bits");
        if (sym)
            aerror("illegal high 12-bit relocation");
        // Moves bits 8 to 19 of the value into bits 4 to 15: 0x12345678 gives 0x4560.
        value = little_endian(bits, (value >> 4) & 0xFFF0);
        break;
    case ACT_32:
        direct32(sym, value);
        value = swap32(value);
        break;
    case ACT_OFFSET:
        if (sym) {
            value += sym->value;
            if (sym->section != SEC_ABS)
                symrel(sym, R_32);
        }
        value = little_endian(bits, value);
        break;
    default: break;
    }
    return bits;
}
}

namespace {
// After a section's records the line is the last one started in it.
// A record with the deferred flag: its constant gains the tree's value and its symbol becomes
// the tree's.
void exp_eval(const code_rec &r, std::uint32_t &value, symbol *&sym)
{
    if (!(r.action & ACT_DEFERRED))
        return;
    tree_eval(r.tree);
    value += static_cast<std::uint32_t>(r.tree->value);
    sym = r.tree->sym;
}

void end_of_records(const section &s)
{
    if (s.last_line)
        line = s.last_line;
}

// Overwrites bytes in place; out must already reach at + bytes.
void put_le(std::vector<unsigned char> &out, std::size_t at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The value of the stab entry starting at ENTRY: only symbols outside .data, .rodata and .bss
// are relocated.
void stab_value(symbol *sym, std::uint32_t entry, std::uint32_t &value)
{
    if (!sym)
        return;
    if (sym->binding == B_LOCAL && sym->section == SEC_UNDEF)
        aerror("Illegal direct 32-bit relocation");
    const std::string name = sym->defined() && sym->section != SEC_ABS ? sectab[sym->section].name : std::string();
    if (sym->section == SEC_ABS || name == ".data" || name == ".rodata" || name == ".bss") {
        value += sym->value;
        return;
    }
    // The value field starts at byte 8 of an entry. Stab entries are not written through codgen,
    // so em.pos serves here only as the relocation's offset.
    em.pos = entry + 8;
    relocate(sym, R_32, value);
}

// A difference of two labels: their distance, without relocation.
void stab_difference(tree_node *t, std::uint32_t entry, std::uint32_t &value)
{
    tree_node *l = t->left, *r = t->right;
    tree_eval(l);
    tree_eval(r);
    // Labels at 0x40 and 0x10 of one section give 0x30. A relocatable left side minus an absolute
    // right side is still an address and goes through stab_value. The two error cases leave value
    // as it was.
    if (l->cls == X_ABS && r->cls != X_ABS)
        yyerror("invalid address expression");
    else if (l->cls != X_ABS && r->cls == X_ABS) {
        value = static_cast<std::uint32_t>(l->value - r->value);
        stab_value(l->sym, entry, value);
    } else if (l->cls != X_ABS && l->sym->section != r->sym->section)
        yyerror("symbols must be in same section");
    else
        value = static_cast<std::uint32_t>(l->value + (l->sym ? l->sym->value : 0)) -
                static_cast<std::uint32_t>(r->value + (r->sym ? r->sym->value : 0));
}
}

stab_data emit_stab(std::uint32_t number)
{
    const section &s = sectab[number];
    em = emitter();
    em.number = number;
    cursect = number;
    stab_data out;
    // Offset 0 is an empty string and the file name follows at offset 1. The twelve zero bytes put
    // into entries reserve the header, which can be filled in only when all counts are known.
    out.strings.push_back(0);
    std::string head = cfile ? cfile->name : "(noname)";
    out.strings.insert(out.strings.end(), head.begin(), head.end());
    out.strings.push_back(0);
    out.entries.assign(12, 0);
    std::vector<unsigned char> entry(12, 0);
    std::uint32_t value = 0;
    for (const code_rec &r : s.code) {
        line = r.line;
        auto at = static_cast<std::uint32_t>(out.entries.size());
        switch (r.action & ~ACT_DEFERRED) {
        case ACT_STAB_TYPE:
            // An entry begins here with all fields cleared. The records after it fill in its
            // parts, and ACT_STAB_END appends it to the output, so the type has to come first.
            entry.assign(12, 0);
            value = 0;
            entry[4] = static_cast<unsigned char>(r.value);
            break;
        case ACT_STAB_OTHER: entry[5] = static_cast<unsigned char>(r.value); break;
        case ACT_STAB_DESC: {
            std::uint32_t desc = r.value;
            if (r.action & ACT_DEFERRED)
                stab_difference(r.tree, at, desc);
            put_le(entry, 6, desc, 2);
            break;
        }
        case ACT_STAB_VAL: {
            value = r.value;
            symbol *sym = r.sym;
            exp_eval(r, value, sym);
            stab_value(sym, at, value);
            break;
        }
        case ACT_STAB_VALDIFF: stab_difference(r.tree, at, value); break;
        case ACT_STAB_END: {
            auto offset = static_cast<std::int32_t>(r.value);
            if (offset) {
                // The index is the table's size before the text is appended, which is where the
                // copy will start. Without a string the field stays 0.
                put_le(entry, 0, static_cast<std::uint32_t>(out.strings.size()), 4);
                const char *text = xstrtab.bytes().c_str() + (offset < 0 ? -offset : offset);
                out.strings.insert(out.strings.end(), text, text + std::strlen(text) + 1);
            }
            put_le(entry, 8, value, 4);
            out.entries.insert(out.entries.end(), entry.begin(), entry.end());
            break;
        }
        default: break;
        }
    }
    end_of_records(s);
    // The header holds string index 1, the number of entries without itself, and the string
    // table's size. Three entries and the header take 48 bytes, so the count is 48 / 12 - 1 = 3.
    put_le(out.entries, 0, 1, 4);
    put_le(out.entries, 6, static_cast<std::uint32_t>(out.entries.size() / 12 - 1), 2);
    put_le(out.entries, 8, static_cast<std::uint32_t>(out.strings.size()), 4);
    return out;
}

std::vector<unsigned char> codout(std::uint32_t number)
{
    section &s = sectab[number];
    em = emitter();
    em.number = number;
    // Sized in advance from the section's final location and filled with zeros, which ACT_ZERO
    // relies on.
    em.bytes.assign(s.type == ST_NOBITS ? 0 : s.location, 0);
    cursect = number;
    for (const code_rec &r : s.code) {
        line = r.line;
        std::uint32_t value = r.value;
        symbol *sym = r.sym;
        exp_eval(r, value, sym);
        // The action works on copies of the record's constant and symbol, and may change the
        // value, so packing has to wait for it. A result of 0 means that nothing is left to pack.
        unsigned bits = run_action(r, sym, value);
        codgen(bits, value);
    }
    end_of_records(s);
    return std::move(em.bytes);
}

void alloc_lcomm()
{
    traverse([](symbol &sym) {
        // Only local common symbols of object type are given space through bss; global ones stay
        // common.
        if (sym.section == SEC_COMMON && sym.binding == B_LOCAL && sym.type == TY_OBJECT)
            bss(&sym, sym.size, sym.alignment);
    });
}
