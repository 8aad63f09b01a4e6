// Type table: every type is an index into typetab, a table of 32-bit words whose first word per
// entry is the type word. Indexes 0-31 are the basic types; derived entries are appended and
// never freed. Sizes, offsets and alignments are in bits.
#pragma once
#include <cstdint>
#include <vector>

using Type = std::uint32_t;

// A growable table: static storage at first, heap storage once it has grown.
struct Table_desc {
    int capacity;
    int used;
    int elsize;          // bytes per element
    unsigned flags;      // TD_HEAP, TD_ZERO
    void *storage;
    const char *name;    // for message 220
};
constexpr unsigned TD_HEAP = 0x1;  // storage comes from the heap
constexpr unsigned TD_ZERO = 0x2;  // new elements are cleared when the table grows
// Doubles the capacity (again while below WANTED) and moves the storage; returns the old
// capacity. A table that cannot grow is fatal error 220.
int td_enlarge(Table_desc *table, int wanted);

extern Table_desc typetab;
extern unsigned _ty_size[32];   // lint's -p replaces rows (lntt_init)
extern unsigned _ty_align[32];

extern int version;                   // language mode: bit 0 set in the transition modes
extern int float_return_double_flag;  // -s promote: float returns widen to double
extern int Pack_align;                // packing alignment of #pragma pack, in bits (0 none)

// Basic type indexes (and kinds).
enum : Type {
    TY_NONE = 0, TY_CHAR, TY_UCHAR, TY_SCHAR, TY_SHORT, TY_USHORT, TY_SSHORT, TY_INT, TY_UINT,
    TY_SINT, TY_AINT, TY_AUINT, TY_LONG, TY_ULONG, TY_SLONG, TY_LLONG, TY_ULLONG, TY_SLLONG,
    TY_ENUM, TY_FLOAT, TY_DOUBLE, TY_LDOUBLE, TY_VOID, TY_STRUCT, TY_UNION, TY_PTR, TY_ARY,
    TY_FUNC, TY_NBASE = 32
};
// AINT (10): a narrower integer promoted to int; AUINT (11): a narrower unsigned integer promoted
// to unsigned int, both for old-style parameters.

// Bits of the type word.
constexpr Type TY_KIND = 0x1f;
constexpr Type TS_PLAIN = 0x20, TS_UNSIGNED = 0x40, TS_SIGNED = 0x60, TS_MASK = 0x60;
constexpr Type TQ_CONST = 0x80, TQ_VOLATILE = 0x100, TQ_NOALIAS = 0x200, TQ_RESTRICT = 0x200000;
constexpr Type TQ_MASK = 0x200380;
constexpr Type TM_CONST = 0x400, TM_VOLATILE = 0x800, TM_NOALIAS = 0x1000, TM_RESTRICT = 0x400000;
constexpr Type TM_MASK = 0x401c00;
constexpr Type TF_PTR = 0x2000, TF_FLOAT = 0x4000, TF_ENUM = 0x8000, TF_STRUCT = 0x10000,
               TF_UNION = 0x20000, TF_ARY = 0x40000, TF_FUNC = 0x80000, TF_HIDDEN = 0x100000;
constexpr Type TF_SUE = 0x38000;

// Word offsets inside derived entries. A configuration that keeps a type number per entry
// defines TY_NUMBER_WORDS 1: the number goes to word 3 and the later words move one up.
#ifndef TY_NUMBER_WORDS
#define TY_NUMBER_WORDS 0
#endif
namespace tw {
constexpr int N = TY_NUMBER_WORDS;
constexpr int number = 3;                    // with TY_NUMBER_WORDS 1: the type number
constexpr int word = 0, ptr = 1;             // type word; cached pointer to this type
constexpr int base = 2;                      // qualified variant: the unqualified type
constexpr int target = 2;                    // pointer: pointed-to type
constexpr int elem = 2, count = 3 + N, size_lo = 4 + N, size_hi = 5 + N;  // array
constexpr int ret = 2, eret = 3 + N, params = 4 + N;                      // function
constexpr int sue_size = 2, sue_align = 3 + N, sue_pack = 4 + N, sue_tag = 5 + N,
              sue_first = 6 + N, sue_end = 7 + N;                          // struct, union, enum
constexpr int qual_words = 3 + N, ptr_words = 3 + N, ary_words = 6 + N, func_words = 5 + N,
              sue_words = 8 + N;
}

// The word at OFFSET of entry T (valid until the table grows).
inline Type &ty_word(Type t, int offset = 0) { return static_cast<Type *>(typetab.storage)[t + offset]; }
inline Type ty_kind(Type t) { return ty_word(t) & TY_KIND; }
// The unqualified type of a qualified variant (a basic, struct, union or enum type); T itself
// for every other type. A struct's, union's or enum's words are in its unqualified entry.
Type ty_base(Type t);
// A raw entry of WORDS words, first word WORD (parameter lists, member lists).
Type ty_newtype(Type word, int words);
// Every derived entry (pointer, array, function, tag, qualified variant) is made here.
Type ty_newtype_nmb(Type word, int words);

#ifdef FORGEBAY_LINT
// Gives entry T the next lint type number (from 32) and returns it.
Type ty_unqnmb(Type t);
// The entries of lint type numbers 32, 33, ... in order.
const std::vector<Type> &ty_lint_numbered();
#endif

void tt_init();
extern Type ty_frint, ty_frfloat, ty_frdouble, ty_voidstar;

Type ty_mkptrto(Type t);
Type ty_mkaryof(Type t, int count);  // count -1: no bound given
Type ty_mkfunc(Type ret);
void ty_mkparm(Type f, Type p, int hidden);  // p 0: "...", p void first: (void)
Type ty_erettype(Type f);
Type ty_mkqual(Type t, Type q);
Type ty_unqual(Type t, Type mask);
Type ty_mktag(Type kind, int tag);
void ty_mkmbr(Type t, int member);  // member 0: an empty list
void ty_e_sue(Type t, unsigned size, unsigned align, int pack);

// Size and alignment in bits. Most calls are of basic kinds, whose rows answer inline; the
// other types are measured out of line.
std::uint64_t ty_size_other(Type t);
unsigned ty_align_other(Type t);
inline std::uint64_t ty_size(Type t)
{
    unsigned size = _ty_size[ty_kind(t)];
    return size ? size : ty_size_other(t);
}
inline unsigned ty_align(Type t)
{
    if (!(ty_word(t) & TF_ARY) || t < TY_NBASE)
        if (unsigned align = _ty_align[ty_kind(t)])
            return align;
    return ty_align_other(t);
}
int ty_nelem(Type t);
int ty_haslist(Type t);
int ty_g_mbr(Type t, int i);
int ty_suembr(Type t, const char *name);  // NAME interned
int ty_suetag(Type t);
int ty_nparam(Type f);
int ty_isvararg(Type f);
Type ty_proprm(Type f, int i);
int ty_hasproto(Type f);
int ty_hashidden(Type f);
int ty_isptrobj(Type t);
int ty_isunsigned(Type t);
int ty_issigned(Type t);

// 1 compatible, 0 not, -1 compatible with a warning, -2 only through hidden information.
int ty_eqtype(Type a, Type b);
Type ty_mkcomposite(Type a, Type b);
Type ty_mkhidden(Type a, Type b);

// FLAGS bit 0: a void object is error 461 (the type becomes int); bit 1: an array without bound
// is warning 339; bit 2: an incomplete struct, union or enum is error 462.
Type ty_chksize(Type t, const char *name, int flags, int line, const char *file);
Type ty_mkfloatmap(Type t);
Type ty_wchar_t();

// The type in words, appended to the ring of message strings.
const char *ty_print_s(Type t);
