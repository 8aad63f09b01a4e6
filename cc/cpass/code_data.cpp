// Data and section output through the side door: location counters, alignment, names, initial
// values packed into items, zero fill, string literals, static images, .file, .ident and asm.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "code.h"
#include "codegen/back_end.h"
#include "codegen/sd.h"
#include "cpass_msgs.h"
#include "decl.h"
#include "driver.h"
#include "err.h"
#include "ir/ir.h"
#include "ir/ir_leaves.h"
#include "lex.h"
#include "options.h"
#include "quarn.h"
#include "sh_pragma.h"
#include "stabdebug.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace {
int cg_lastlocctr = 11;
unsigned remembered_align = 8;  // bits
const char *source_name = "";

// The packing accumulator of the object being initialised.
struct Accumulator {
    unsigned unit = 32;        // bits
    std::uint64_t position = 0;
    unsigned pending = 0;      // bits
    std::uint64_t value = 0;
    int section = 11;          // the location counter of the object's data
};
Accumulator acc;

// A string literal of wide characters.
bool wide_literal(const ND1 *string) { return string->sym & 1; }

void out_text(const char *line) { sdComment(sdHandle, line); }

// An object's alignment in bits: its type's, or a larger one of #pragma align.
unsigned object_align(const Symbol &s) { return std::max<unsigned>(ty_align(s.type), align_use(s.name)); }

// A compiler label's assembler name: ".L" and its number, made global under globalize mode 3.
std::string label_name(int label)
{
    std::string name = ".L" + std::to_string(label);
    return makeingl(name.c_str());
}

// NAME made global: the prefix and NAME at file scope; in a function the prefix with "B" as its
// third character, then the function's name, "." and NAME.
const char *global_name(const char *name, bool file_scope)
{
    std::string prefix = da_glob_prefix;
    if (file_scope)
        return st_lookup((prefix + name).c_str());
    int f = getcurrfun();
    if (prefix.size() > 2)
        prefix[2] = 'B';
    return st_lookup((prefix + (f ? sy_entry(f).name : "") + "." + name).c_str());
}

void set_align(unsigned bits)
{
    if (bits == remembered_align)
        return;
    remembered_align = bits;
    if (bits > 8)
        sdAlign(sdHandle, static_cast<int>(bits / 8));
}

// Defines a compiler label with the alignment of type T.
void define_label(int label, Type t)
{
    std::string name = label_name(label);
    set_align(ty_align(t));
    if (globalize_flag == 3 && da_glob_prefix)
        sdGlobal(sdHandle, name.c_str());
    sdLabel(sdHandle, name.c_str());
}

void select_data() { cg_setlocctr(acc.section); }

// One data item of WIDTH bits and alignment A: VALUE, or NAME + VALUE for an address.
void item(unsigned width, unsigned a, std::uint64_t value, const char *name)
{
    set_align(a);
    if (name && width != 32)
        ac_cerror("initcode: pointer not of size SZINT");
    if (name && a < 32) {
        ac_uerr(E_PACK_ALIGN_INIT, 0);
        return;
    }
    auto lo = static_cast<std::uint32_t>(value);
    auto hi = static_cast<std::uint32_t>(value >> 32);
    auto bytes = [&](unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            sdByte(sdHandle, static_cast<int>((value >> (8 * i)) & 0xff));
    };
    auto halves = [&](unsigned n) {
        for (unsigned i = 0; i < n; ++i)
            sdHalf(sdHandle, static_cast<int>((value >> (16 * i)) & 0xffff));
    };
    if (width == 8) {
        sdByte(sdHandle, static_cast<int>(lo & 0xff));
    } else if (width == 16 && a == 8) {
        bytes(2);
    } else if (width == 16) {
        sdHalf(sdHandle, static_cast<int>(static_cast<std::int16_t>(lo)));
    } else if (width == 32 && a == 8) {
        bytes(4);
    } else if (width == 32 && a == 16) {
        halves(2);
    } else if (width == 32) {
        if (name)
            sdWordR(sdHandle, name, static_cast<int>(lo));
        else
            sdWordN(sdHandle, static_cast<int>(lo));
    } else if (width == 64 && a == 8) {
        bytes(8);
    } else if (width == 64 && a == 16) {
        halves(4);
    } else if (width == 64) {
        sdWordN(sdHandle, static_cast<int>(lo));
        sdWordN(sdHandle, static_cast<int>(hi));
    } else {
        ac_cerror("initcode: bad size for initializer");
    }
}

unsigned natural_align(unsigned width) { return width >= 32 ? 32 : width; }

// The alignment of an item of WIDTH bits at bit POSITION of the object: its natural one, at most
// the object's, lowered to what the position keeps (a member of a packed struct may lie anywhere).
unsigned item_align(unsigned width, std::uint64_t position)
{
    unsigned a = std::min(natural_align(width), acc.unit);
    while (a > 8 && position % a)
        a /= 2;
    return a;
}

void inflush()
{
    if (!acc.pending)
        return;
    select_data();
    if (acc.value == 0) {
        sdSkip(sdHandle, acc.pending / 8);
    } else if (acc.pending == 8 || acc.pending == 16 || acc.pending == 32 || acc.pending == 64) {
        item(acc.pending, item_align(acc.pending, acc.position - acc.pending), acc.value, nullptr);
    } else {
        if (acc.pending % 8)
            ac_cerror("confused cg_inflush()");
        for (unsigned i = 0; i < acc.pending / 8; ++i)
            item(8, 8, (acc.value >> (8 * i)) & 0xff, nullptr);
    }
    acc.pending = 0;
    acc.value = 0;
}

// Writes the whole bytes of the pending bits; the bits of a byte begun stay pending.
void flush_bytes()
{
    unsigned whole = acc.pending / 8 * 8;
    if (!whole)
        return;
    std::uint64_t rest = whole >= 64 ? 0 : acc.value >> whole;
    unsigned left = acc.pending - whole;
    acc.pending = whole;
    acc.position -= left;
    inflush();
    acc.position += left;
    acc.pending = left;
    acc.value = rest;
}

// Pending bits are written out in whole bytes only: a bit-field of a packed struct may cross
// its unit and end inside a byte.
void add_pending(std::uint64_t v, unsigned bits)
{
    if (acc.pending + bits > acc.unit && acc.pending % 8 == 0)
        inflush();
    if (acc.pending + bits > 64)
        flush_bytes();
    std::uint64_t mask = bits >= 64 ? ~0ull : ((1ull << bits) - 1);
    acc.value |= (v & mask) << acc.pending;
    acc.pending += bits;
    acc.position += bits;
    if ((acc.pending >= acc.unit || acc.position % acc.unit == 0) && acc.pending % 8 == 0)
        inflush();
}

bool is_const_object(Type t)
{
    while (ty_isary(t))
        t = ty_target(t);
    return ty_word(t) & TQ_CONST;
}

bool cg_search_struct(Type t)
{
    Type b = ty_base(t);
    for (int i = 0; ty_issu(b) && ty_g_mbr(b, i); ++i) {
        Type m = sy_entry(ty_g_mbr(b, i)).type;
        while (ty_isary(m))
            m = ty_target(m);
        if (ty_isptr(m) || (ty_issu(m) && cg_search_struct(m)))
            return true;
    }
    return false;
}

// A floating value by its bits (long double as the 80-bit extended value in three words), low
// first: bytes or halves when the packing alignment A is below a word, else words.
void float_item(const ND1 *node, unsigned width, unsigned a)
{
    unsigned char raw[12] = {};
    if (width == 32) {
        float f = static_cast<float>(node->fvalue);
        std::memcpy(raw, &f, 4);
    } else if (width == 64) {
        double d = static_cast<double>(node->fvalue);
        std::memcpy(raw, &d, 8);
    } else if (width == 96) {
        long double l = node->fvalue;
        std::memcpy(raw, &l, 10);
    } else {
        ac_cerror("initcode: bad size for initializer");
    }
    set_align(a);
    for (unsigned i = 0; i < width / 8; i += a / 8) {
        if (a == 8) {
            sdByte(sdHandle, raw[i]);
        } else if (a == 16) {
            sdHalf(sdHandle, raw[i] | raw[i + 1] << 8);
        } else {
            std::uint32_t word;
            std::memcpy(&word, raw + i, 4);
            sdLong(sdHandle, static_cast<int>(word));
        }
    }
}
}

void cg_filename(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    source_name = st_lookup(slash ? slash + 1 : path);
}

void cg_begfile() { sdFile(sdHandle, source_name); }
void cg_ident(const char *text) { sdIdent(sdHandle, text); }

void cg_setlocctr(int counter)
{
    if (counter == cg_lastlocctr)
        return;
    cg_lastlocctr = counter;
    remembered_align = 8;
    switch (counter) {
    case 0:
        sdSection(sdHandle, ".text", 0);
        break;
    case 1: case 2:
        useQuarn ? sdSection(sdHandle, ".data", 0) : out_text("\t.data");
        break;
    case 3: case 4:
        sdSection(sdHandle, stringconst ? ".rodata1" : ".data1", 0);
        break;
    case 6:
        useQuarn ? sdSection(sdHandle, ".bss", 0) : out_text("\t.bss");
        break;
    case 7:
        sdSection(sdHandle, ".rodata", 0);
        break;
    case 8:
        sdSection(sdHandle, ".rodata1", 0);
        break;
    case 11:
        break;
    case 12:
        sdSection(sdHandle, ".picdata", 3);
        break;
    default:
        ac_cerror("illegal location counter");
    }
}

namespace {
// The name a symbol with linkage goes by: the new one of #pragma redefine_extname (the pragma
// is then used), else the name of its outer declaration or its own.
const char *linkage_name(const Symbol &s)
{
    const char *name = s.outer ? sy_entry(s.outer).name : s.name;
    if (int renamed = (s.flags & SY_RENAMED) ? pf_lookup(name, PF_RENAMED, 0) : 0) {
        pf_entry(renamed).flags |= PF_USED;
        return pf_entry(renamed).other;
    }
    return name;
}
}

const char *makestgl(int sym)
{
    const Symbol &s = sy_entry(sym);
    if (!globalize_flag || !da_glob_prefix || s.sclass != SC_STATIC || ty_isfunc(s.type) ||
        pf_lookup(s.name, PF_WEAK_VALUE, 0))
        return nullptr;
    return global_name(s.name, s.level == 0);
}

const char *makeingl(const char *name)
{
    if (globalize_flag != 3 || !da_glob_prefix)
        return name;
    return global_name(name, getcurrfun() == 0);
}

const char *cg_extname(int sym)
{
    if (const char *global = makestgl(sym))
        return global;
    Symbol &s = sy_entry(sym);
    if (s.sclass == SC_STATIC && s.level > 1) {
        if (!s.value)
            s.value = getlab();
        return st_lookup(label_name(s.value).c_str());
    }
    if (s.sclass == SC_EXTERN || s.sclass == SC_STATIC || s.sclass == SC_ASM)
        return linkage_name(s);
    return nullptr;
}

const char *exname(int sym)
{
    if (const char *global = makestgl(sym))
        return global;
    return linkage_name(sy_entry(sym));
}

void cg_defnam(int sym)
{
    const Symbol s = sy_entry(sym);
    if (ty_isfunc(s.type))
        return;
    db_symbol(sym);
    const char *name = cg_extname(sym);
    set_align(object_align(s));
    if (s.sclass == SC_EXTERN || (makestgl(sym) && s.level < 3))
        sdGlobal(sdHandle, name);
    sdLabel(sdHandle, name);
}

void cg_tentative(int sym)
{
    const Symbol s = sy_entry(sym);
    if (ty_isfunc(s.type) || !(s.sclass == SC_EXTERN || s.sclass == SC_STATIC))
        return;
    db_symbol(sym, true);
    const char *name = cg_extname(sym);
    std::uint64_t size = ty_size(s.type) / 8;
    if (makestgl(sym) && (s.level <= 2 || globalize_flag == 3)) {
        // a static made global for debugging: a bss object under its global name
        cg_setlocctr(6);
        sdGlobal(sdHandle, name);
        set_align(ty_align(s.type));
        sdLabel(sdHandle, name);
        sdSkip(sdHandle, size);
        sdSize(sdHandle, name, size);
        sdType(sdHandle, name, "object");
        return;
    }
    if (s.sclass == SC_STATIC)
        sdLocal(sdHandle, name);
    sdCommon(sdHandle, name, size, object_align(s) / 8);
}

void cg_nameinfo(int sym)
{
    const Symbol s = sy_entry(sym);
    if (ty_isfunc(s.type) || !(s.sclass == SC_EXTERN || s.sclass == SC_STATIC))
        return;
    const char *name = cg_extname(sym);
    sdType(sdHandle, name, "object");
    if (s.sclass == SC_STATIC && s.level > 1)
        return;
    std::uint64_t size = ty_size(s.type) / 8;
    if (size)
        sdSize(sdHandle, name, size);
    else
        sdComment(sdHandle, ("\t.size\t" + std::string(name) + ",.-" + name).c_str());
}

void cg_instart(Type t, bool named)
{
    Type e = t;
    while (ty_isary(e))
        e = ty_target(e);
    int counter = named ? (is_const_object(t) ? 7 : 1) : 7;
    if (picflag) {
        bool reloc = named ? ((ty_isptr(e) && (ty_word(e) & TQ_CONST)) ||
                              (ty_issu(e) && (ty_word(e) & TQ_CONST) && cg_search_struct(e)))
                           : ((ty_issu(e) && cg_search_struct(e)) || (ty_isptr(e) && !(ty_word(e) & TQ_CONST)));
        if (reloc)
            counter = 12;
    }
    cg_setlocctr(counter);
    acc = Accumulator{};
    acc.unit = std::min(ty_align(t) ? ty_align(t) : 8u, 32u);
    acc.section = counter;
}

void cg_incode(ND1 *value, unsigned bits)
{
    bool address = (value->op == ICON && value->sym != 0);
    if (address && bits < 32) {
        ac_uerr(E_INVALID_INITIALIZER, 0);
        t1free(value);
        return;
    }
    if (value->op == ICON && !address && (bits < acc.unit || bits % 8 || acc.position % 8)) {
        add_pending(static_cast<std::uint64_t>(value->value), bits);
        t1free(value);
        return;
    }
    inflush();
    select_data();
    if (value->op == FCON) {
        float_item(value, bits, item_align(bits, acc.position));
    } else if (address) {
        std::string name;
        if (value->sym < 0) {
            name = label_name(-value->sym);
        } else {
            Symbol &s = sy_entry(value->sym);
            s.flags |= SY_ADDRTAKEN;
            name = cg_extname(value->sym) ? cg_extname(value->sym) : s.name;
        }
        item(32, item_align(32, acc.position), static_cast<std::uint64_t>(value->value), name.c_str());
    } else {
        item(bits, item_align(bits, acc.position), static_cast<std::uint64_t>(value->value), nullptr);
    }
    acc.position += bits;
    t1free(value);
}

void cg_zecode(unsigned bits)
{
    unsigned rem = static_cast<unsigned>((acc.unit - acc.position % acc.unit) % acc.unit);
    unsigned k = std::min(rem, bits);
    if (k) {
        add_pending(0, k);
        bits -= k;
    }
    unsigned whole = bits / acc.unit * acc.unit;
    if (whole) {
        inflush();
        select_data();
        sdSkip(sdHandle, whole / 8);
        acc.position += whole;
        bits -= whole;
    }
    if (bits) {
        acc.pending += bits;
        acc.position += bits;
    }
}

void cg_inend()
{
    inflush();
    acc.position = 0;
}

namespace {
// The N characters of a string literal, padded with zeros past its end; wide characters are
// items of alignment A. The accumulator of the object being initialised is left alone.
void literal_data(const ND1 *string, unsigned n, unsigned a)
{
    unsigned length = static_cast<unsigned>(string->value) + 1;
    const char *bytes = static_cast<const char *>(string->extra);
    if (!wide_literal(string)) {
        std::string data(bytes, std::min(n, length));
        data.resize(n, '\0');
        remembered_align = 8;
        sdAscii(sdHandle, data.data(), n);
        return;
    }
    for (unsigned i = 0; i < n; ++i)
        item(32, a, i < length ? lx_mbtowc(bytes + 4 * i) : 0, nullptr);
}
}

namespace {
// Writes the N characters of STRING as an object of its own (a label already in the -s trconst
// pool is not written again) and returns its label.
int separate_literal(const ND1 *string, unsigned n, bool read_only)
{
    int label = 0;
    bool written = false;
    if (stringconst && string->value > 0 && n == static_cast<unsigned>(string->value) + 1) {
        int bytes = static_cast<int>(wide_literal(string) ? n * 4 : n);
        int before = st_label_lookup(static_cast<const char *>(string->extra), bytes);
        // a label already in the pool's slot was written before
        written = before < 0;
        label = before < 0 ? -before : before;
    }
    if (!label)
        label = getlab();
    if (!written) {
        int saved = cg_lastlocctr;
        cg_setlocctr(read_only ? 8 : 4);
        define_label(label, TY_LONG);
        literal_data(string, n, 32);
        cg_setlocctr(saved);
    }
    return label;
}
}

void cg_strinit(ND1 *string, unsigned count, bool separate, bool writable)
{
    unsigned n = count ? count : static_cast<unsigned>(string->value) + 1;
    if (separate) {
        separate_literal(string, n, !writable || stringconst);
    } else {
        inflush();
        literal_data(string, n, item_align(32, acc.position));
        acc.position += static_cast<std::uint64_t>(n) * (wide_literal(string) ? 32 : 8);
    }
    t1free(string);
}

ND1 *cg_strout(ND1 *string)
{
    Type elem = wide_literal(string) ? ty_wchar_t() : TY_CHAR;
    bool read_only = stringconst || (ty_word(ty_target(string->type)) & TQ_CONST);
    int label = separate_literal(string, static_cast<unsigned>(string->value) + 1, read_only);
    ND1 *ref = tr_newnode(ICON);
    ref->sym = -label;
    // a literal whose address was taken is already typed as that address
    ref->type = string->sym & 2 ? string->type : ty_mkptrto(elem);
    t1free(string);
    return ref;
}

ND1 *cg_defstat(Type t, int label)
{
    if (label == 0)
        label = getlab();
    if (label > 0)
        define_label(label, t);
    ND1 *ref = tr_newnode(NAME);
    ref->sym = -(label < 0 ? -label : label);
    ref->type = t;
    return ref;
}

void cg_bmove(int sym, ND1 *image)
{
    ND1 *dest = tr_symbol(sym);
    ND1 *copy = tr_newnode(ASSIGN);
    copy->type = dest->type;
    copy->left = dest;
    copy->right = image;
    if (ty_word(dest->type) & (TQ_VOLATILE | TM_VOLATILE))  // or a volatile member
        copy->flags |= NF_VOLATILE;
    cg_ecode(copy);
}

void cg_eof(bool declared)
{
    if (!declared)
        ac_werr(E_EMPTY_TRANSLATION_UNIT, 0);
}

void cg_asmold(ND1 *string)
{
    bool in_function = ir::ir_infunc();
    if (!in_function && !acceptoldasm) {
        ac_uerr(E_ASM_ILLEGAL_OUTSIDE_FUNC, 0);
        t1free(string);
        return;
    }
    if (string->op != STRING)
        ac_cerror("confused cg_asmold()");
    const char *text = static_cast<const char *>(string->extra);
    auto length = static_cast<std::size_t>(string->value);
    if (wide_literal(string)) {
        ac_uerr(E_ASM_ARG_MUST_BE_STRING, 0);
    } else if (std::strlen(text) < length) {
        ac_uerr(E_EMBEDDED_NUL_ILLEGAL_IN_ASM, 0);
    } else if (in_function) {
        ir::ir_pass("/ASM\n");
        ir::ir_pass(text);
        ir::ir_pass("/ASMEND\n");
        if (optimization_level && !ir_one_pass) {
            cg_no_optimisation();
            if (verbose)
                ac_werr(E_ASM_DISABLES_OPTIMIZATION, 0);
        }
    } else if (useQuarn && outfile_name.empty()) {
        // the data go to quarn as records, which carry no text: quarn prints it itself
        back_end_post([kept = std::string(text)] { yFileAsm(kept.c_str()); });
    } else {
        out_text("/ASM");
        out_text(text);
        out_text("/ASMEND");
    }
    t1free(string);
}
