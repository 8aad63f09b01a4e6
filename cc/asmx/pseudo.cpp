/*
 * Carries out label definitions, assignments and directives. Symbol directives set the symbol's
 * fields at once, or put the work on a chain with remember_set_or_size when the value depends on
 * something not yet settled. Section directives find their section with mksect and enter it with
 * cgsect, and data leaves through Generate. A data statement calls data_begin, then data_item or
 * data_field for its values, then data_end; these share the width and the count of bits used.
 */
#include "pseudo.h"

#include <cstdio>
#include <cstring>

#include "asdiag.h"
#include "chains.h"
#include "encode.h"
#include "options.h"
#include "sdi.h"
#include "stabs.h"
#include "sym.h"

namespace {
// The data statement being read.
int data_width = 0;
int field_unit = 0;   // 8 or 16; 0 when bit fields are not allowed
int field_used = 0;   // bits of the pending unit

// SYM_BOUND stays unset, so this default remains distinct from a binding the source asked for.
void bind_local_by_default(symbol &sym)
{
    if (!sym.bound_explicitly())
        sym.binding = B_LOCAL;
}

// A local "." or "*" name stays out of the symbol table unless -L.
void hide_local_label(symbol &sym)
{
    // Depends on the final binding, so callers run bind_local_by_default first.
    if (sym.binding == B_LOCAL && is_local_label_name(sym.name) && !keep_local_labels)
        sym.flags &= ~SYM_WRITTEN;
}

// OUT is written only on success, and zero is accepted; callers that need more than that test it
// themselves.
bool abs_operand(const exp_value &v, const std::string &name, std::int32_t &out)
{
    if (!v.absolute()) {
        yyerror(name + " not absolute");
        return false;
    }
    if (v.value < 0) {
        yyerror(name + " has negative value");
        return false;
    }
    out = v.value;
    return true;
}

// Clearing the lowest set bit leaves zero only for a power of two: 8 & 7 is 0, but 12 & 11 is 8.
// Zero itself is refused.
bool power_of_two(std::int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

void multiply_defined(const char *text, const symbol &sym)
{
    yyerror(text);
    std::fprintf(stderr, "\t\t...%s\n", sym.name.c_str());
}

void gen_value(unsigned width, const exp_value &v)
{
    // A plain constant byte needs no action; a byte with a symbol or a tree does.
    unsigned act = width == 8 ? (v.sym || v.tree ? ACT_ABS8 : ACT_NONE) : width == 16 ? ACT_16 : ACT_32;
    // A segment part without an offset part cannot carry an addend, so a nonzero value is
    // reported.
    if ((v.modifier & XM_SEG) && !(v.modifier & XM_OFFSET) && v.value)
        yyerror("Illegal fixup generation");
    act = actreloc(v.modifier, act) | deferred_flag(v.tree);
    Generate(width, act, static_cast<std::uint32_t>(v.value), v.sym, v.tree);
}

void flush_field()
{
    // The width is what remains of the unit: with 5 of 8 bits used it is 3, and for a full unit it
    // is 0. The unit size travels as the value.
    Generate(static_cast<unsigned>(field_unit - field_used), ACT_BITS_FLUSH, static_cast<std::uint32_t>(field_unit));
    field_used = 0;
}
}

void stmt_end() { sync_dot(); }

void deflabel(symbol *sym)
{
    // The first definition stands; a repeated label changes nothing.
    if (sym->defined()) {
        yyerror("multiply defined label");
        return;
    }
    // The padding has to go in before newdot() is read below, so that the label lands behind it.
    // An explicitly global function gets 8 bytes, other labels the amount fix_cont_addnops works
    // out.
    if (fixcont_flag && spanopt && (sectab[cursect].attributes & SA_EXEC)) {
        bool global_function = sym->binding == B_GLOBAL && sym->bound_explicitly() && sym->type == TY_FUNC;
        fill(global_function ? 8 : fix_cont_addnops(*sym));
    }
    sym->section = cursect;
    sym->value = newdot();
    bind_local_by_default(*sym);
    hide_local_label(*sym);
    deflab(sym);
}

void ps_assign(symbol *sym, const exp_value &v)
{
    // Deferred, unknown and absolute values are turned away first, because the later tests read
    // v.sym. The move is then compared in 64 bits, so a negative addend or a sum past 32 bits is
    // judged correctly.
    if (sym == dot) {
        if (v.deferred() || v.cls == X_UNKNOWN)
            yyerror("expression cannot be evaluated");
        else if (v.cls == X_ABS)
            yyerror("Assignment to dot must be relocatable");
        else if (v.sym->section != cursect)
            yyerror("Incompatible section numbers");
        else if (static_cast<std::int64_t>(v.sym->value) + v.value < static_cast<std::int64_t>(newdot()))
            yyerror("Cannot decrement '.'");
        else {
            // With the symbol at 0x10, an addend of 0x20 and the location at 0x18, the gap is
            // 0x18. The comparison above keeps this subtraction from wrapping. Bytes are filled
            // here only if movable_pad declines the gap.
            std::uint32_t gap = v.sym->value + static_cast<std::uint32_t>(v.value) - newdot();
            if (!movable_pad(SDI_ORG, v.sym, static_cast<std::uint32_t>(v.value), gap, 0))
                fill(gap);
        }
        return;
    }
    // A name set by an earlier assignment may be set again, but a label may not.
    if (sym->defined() && !(sym->flags & SYM_ASSIGNED)) {
        yyerror("multiply defined symbol");
        return;
    }
    // An assigned name stays local and out of the symbol table unless a binding directive names
    // it; ps_binding sets SYM_WRITTEN again.
    if (!sym->bound_explicitly()) {
        sym->binding = B_LOCAL;
        sym->flags &= ~SYM_WRITTEN;
    }
    sym->flags |= SYM_ASSIGNED;
    if (v.absolute()) {
        sym->section = SEC_ABS;
        sym->value = static_cast<std::uint32_t>(v.value);
    } else if (v.deferred()) {
        remember_set_or_size(sym, v.tree, nullptr, CK_TREE, SET_CHAIN);
    } else {
        // The addend is kept in the value while the chain entry records the symbol it belongs to.
        sym->value = static_cast<std::uint32_t>(v.value);
        remember_set_or_size(sym, nullptr, v.sym, CK_SYMBOL, SET_CHAIN);
    }
}

void ps_binding(symbol *sym, int binding)
{
    // An explicit binding may move between global and weak, but not into or out of local.
    if (sym->bound_explicitly() && (binding == B_LOCAL) != (sym->binding == B_LOCAL)) {
        yyerror("can not override symbol binding");
        return;
    }
    // Weak wins in either order: a later global request leaves a weak symbol weak, while a later
    // weak request replaces global.
    if (!(binding == B_GLOBAL && sym->bound_explicitly() && sym->binding == B_WEAK))
        sym->binding = static_cast<std::uint8_t>(binding);
    sym->flags |= SYM_BOUND | SYM_WRITTEN;
}

void ps_comm(symbol *sym, const exp_value &size, const exp_value *align)
{
    std::int32_t n, a = 4;
    if (!abs_operand(size, ".comm size", n) || (align && !abs_operand(*align, ".comm alignment", a)))
        return;
    // Zero passes abs_operand but is refused here. Without an alignment operand the default of 4
    // is used.
    if (!power_of_two(a)) {
        yyerror(".comm alignment has invalid value");
        return;
    }
    if (sym->defined()) {
        multiply_defined("multiply defined symbol", *sym);
        return;
    }
    if (!sym->bound_explicitly())
        sym->binding = B_GLOBAL;
    sym->type = TY_OBJECT;
    sym->size = static_cast<std::uint32_t>(n);
    // No space is reserved here; the symbol only records its size and alignment.
    sym->section = SEC_COMMON;
    sym->alignment = static_cast<std::uint16_t>(a);
    sym->flags |= SYM_WRITTEN;
}

void bss(symbol *sym, std::uint32_t size, std::uint32_t alignment)
{
    // Keeps the lookup of .bss from changing where .previous leads. The current section stays as
    // it is, since cgsect is not called.
    std::uint32_t saved_prev = prevsect;
    std::uint32_t n = mksect(".bss", SA_ALLOC | SA_WRITE, ST_NOBITS);
    prevsect = saved_prev;
    section &s = sectab[n];
    if (alignment > 1) {
        // Rounds up to a multiple: location 10 with alignment 8 gives (10 + 7) / 8 * 8, or 16. The
        // test above also keeps a zero alignment from becoming a divisor.
        s.location = (s.location + alignment - 1) / alignment * alignment;
        if (alignment > s.alignment)
            s.alignment = alignment;
    }
    sym->section = n;
    sym->value = s.location;
    sym->size = size;
    sym->type = TY_OBJECT;
    // Space is reserved by moving the location alone; no bytes are generated.
    s.location += size;
    bind_local_by_default(*sym);
    hide_local_label(*sym);
}

void ps_lcomm(symbol *sym, const exp_value &size, const exp_value *align, const char *directive)
{
    std::int32_t n, a = 4;
    if (!abs_operand(size, strfmt("%s size", directive), n) ||
        (align && !abs_operand(*align, strfmt("%s alignment", directive), a)))
        return;
    // Assigned names are tested first so that they get their own message. An explicit local
    // binding is accepted, since it agrees with what bss gives.
    if (sym->flags & SYM_ASSIGNED) {
        yyerror("error: multiply defined symbol");
        std::fprintf(stderr, "\t\t... %s\n", sym->name.c_str());
    } else if (sym->defined()) {
        yyerror(strfmt("multiply defined label in `%s'", directive));
    } else if (sym->bound_explicitly() && sym->binding != B_LOCAL) {
        yyerror("can not override symbol binding");
    } else {
        bss(sym, static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(a));
    }
}

void ps_switch(const char *name, std::uint32_t attributes, std::uint32_t type)
{
    // A zero from mksect leaves the current section in place.
    if (std::uint32_t n = mksect(name, attributes, type))
        cgsect(n);
}

void ps_section(symbol *sym, const std::string *flags, std::uint32_t type)
{
    std::uint32_t attributes = 0;
    if (transition)
        werror(".section has obsolete semantics in transition mode");
    for (char c : flags ? *flags : std::string()) {
        std::uint32_t letter_attributes, letter_type = ST_PROGBITS;
        if (!transition) {
            static const char letters[] = "wax";  // SA_WRITE, SA_ALLOC, SA_EXEC
            const char *p = std::strchr(letters, c);
            // strchr also finds the terminating null, so a null character needs its own test.
            if (!p || !c) {
                yyerror("invalid section attribute");
                return;
            }
            // The letter's position is its bit number: w gives 1, a gives 2 and x gives 4, so "wa"
            // makes 3.
            attributes |= 1u << (p - letters);
            continue;
        }
        switch (c) {
        case 'a': letter_attributes = SA_ALLOC; break;
        case 'b': letter_attributes = SA_WRITE | SA_ALLOC; letter_type = ST_NOBITS; break;
        case 'w': letter_attributes = SA_WRITE | SA_ALLOC; break;
        case 'x': letter_attributes = SA_ALLOC | SA_EXEC; break;
        case 'c': case 'd': case 'i': case 'l': case 'n': case 'o': letter_attributes = 0; break;
        default: yyerror("invalid section attribute"); return;
        }
        // In transition mode each letter also sets the type, and the last one wins. With "wb" the
        // w sets ST_PROGBITS, then b warns and changes it to ST_NOBITS.
        if (type && type != letter_type)
            werror("section type has already been set");
        attributes |= letter_attributes;
        type = letter_type;
    }
    if (transition && sym->name == ".rodata")
        attributes &= ~SA_EXEC;
    if (std::uint32_t n = mksect(sym, attributes, type))
        cgsect(n);
}

void ps_previous()
{
    if (!prevsect)
        yyerror("'.previous' invoked before any other section");
    else
        cgsect(prevsect);
}

void ps_align(const exp_value &n)
{
    std::int32_t a;
    if (!abs_operand(n, ".align argument", a))
        return;
    // Arguments 0 and 1 are passed on without the power test; 3, for instance, is refused.
    if (a > 1 && !power_of_two(a))
        yyerror("invalid .align argument");
    else
        align_to(static_cast<std::uint32_t>(a));
}

void ps_zalign(const exp_value &n, const exp_value &test)
{
    std::int32_t a, m;
    if (!abs_operand(n, ".align argument", a) || !abs_operand(test, ".align test amount", m))
        return;
    // The test amount may equal the alignment but not exceed it.
    if (m > a)
        yyerror("test amount is greater than cache line size");
    else if (a > 1 && !power_of_two(a))
        yyerror("invalid .align argument");
    else
        zalign_to(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(m));
}

void ps_zero(const exp_value &n)
{
    if (!n.absolute())
        yyerror("'.zero' size not absolute");
    else if (n.value < 0)
        yyerror("Invalid .zero size");
    else
        zero_bytes(static_cast<std::uint32_t>(n.value));
}

void ps_version(const std::string &version)
{
    static const char expected[] = "02.01";
    // This compares characters, not numbers, so it relies on the two-digit form: "02.02" is
    // refused, while "02.01" and "01.99" pass.
    if (version > expected) {
        yyerror("inappropriate assembler version");
        std::fprintf(stderr, "have %s expect %s or greater\n", version.c_str(), expected);
    }
}

void ps_size(symbol *sym, const exp_value &v)
{
    if (sym->flags & SYM_SIZED) {
        yyerror("symbol already has a size");
    } else if (v.absolute()) {
        // Returns before SYM_SIZED is set, so a later .size for the symbol is still accepted.
        if (v.value < 0) {
            yyerror(".size argument has negative value");
            return;
        }
        sym->size = static_cast<std::uint32_t>(v.value);
        sym->flags |= SYM_SIZED;
    } else if (v.cls == X_REL && !v.deferred()) {
        yyerror("Expression in '.size' cannot be relocatable");
    } else {
        sym->flags |= SYM_SIZED;
        if (v.deferred()) {
            remember_set_or_size(sym, v.tree, nullptr, CK_TREE, SIZE_CHAIN);
        } else {
            // Holds the addend, with the symbol it is relative to going on the size chain.
            sym->size = static_cast<std::uint32_t>(v.value);
            remember_set_or_size(sym, nullptr, v.sym, CK_SYMBOL, SIZE_CHAIN);
        }
    }
}

void ps_type(symbol *sym, int type)
{
    // A second .type is an error even if it repeats the first. The type set by .comm does not
    // count, because ps_comm leaves SYM_TYPED alone.
    if (sym->flags & SYM_TYPED) {
        yyerror("symbol already has a type");
        return;
    }
    sym->type = static_cast<std::uint8_t>(type);
    sym->flags |= SYM_TYPED;
}

void ps_obsolete_form(const char *text)
{
    if (!transition)
        yyerror(text);
}

void ps_obsolete(int directive, const exp_value *operand)
{
    // Indexed by the directive code, so the order must match the OB_ constants.
    static const char *const names[] = {".ln", ".def", ".dim", ".line", ".scl", ".tag", ".val", ".endef"};
    std::string text = strfmt("%s directive obsolete", names[directive]);
    if (!transition) {
        yyerror(text);
        return;
    }
    // Only these two warn in transition mode; the other obsolete directives pass silently.
    if (directive == OB_LN || directive == OB_DEF)
        werror(text);
    std::uint32_t value = operand ? static_cast<std::uint32_t>(operand->value) : 0;
    symbol *sym = operand ? operand->sym : nullptr;
    switch (directive) {
    case OB_DEF: Generate(0, ACT_DESC_SYM, 0, sym); break;
    case OB_VAL: Generate(0, ACT_DESC_VAL, value, sym); break;
    case OB_SCL: Generate(0, ACT_DESC_SCL, value); break;
    case OB_ENDEF: Generate(0, ACT_DESC_END, 0); break;
    // In transition mode .ln, .dim, .line and .tag generate nothing.
    default: break;
    }
}

void data_begin(int width)
{
    data_width = width;
    // A unit of 0 makes data_field refuse bit fields in 32-bit data.
    field_unit = width == 32 ? 0 : width;
    field_used = 0;
}

void data_item(const exp_value &v)
{
    // A whole item cannot start while a unit is partly filled.
    if (field_used)
        yyerror("Expression crosses field boundary");
    else
        gen_value(static_cast<unsigned>(data_width), exp_operand(v));
}

void data_field(std::int32_t width, const exp_value &v)
{
    if (!field_unit) {
        yyerror("syntax error");
        return;
    }
    // With 10 of 16 bits used, a width of 6 still fits and 7 is refused.
    if (width <= 0 || width > field_unit - field_used) {
        yyerror("Expression crosses field boundary");
        return;
    }
    unsigned act = (field_unit == 8 ? ACT_BITS8 : ACT_BITS16) | deferred_flag(v.tree);
    Generate(static_cast<unsigned>(width), act, static_cast<std::uint32_t>(v.value), v.sym, v.tree);
    field_used += width;
    // A full unit is closed at once, so the next field starts a new one.
    if (field_used == field_unit)
        flush_field();
}

void data_end()
{
    // Closes a unit the statement left partly filled.
    if (field_used)
        flush_field();
}

void float_item(flt_value v, bool negative)
{
    // The words run from least to most significant, so the sign is the top bit of the last one.
    if (negative)
        v.words[v.count - 1] |= 0x8000;
    for (int i = 0; i < v.count; ++i)
        Generate(16, ACT_16, v.words[i]);
}
