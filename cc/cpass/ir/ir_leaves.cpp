// Leaves of OrrelIR: types, segments, variables and constants, alias bookkeeping, and the small
// triple builders of statements, labels and pass-through text.
#include "ir/ir_leaves.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpass_msgs.h"
#include "code.h"
#include "driver.h"
#include "err.h"
#include "open_index.h"
#include "options.h"
#include "sym.h"
#include "tr_core.h"

namespace ir {

namespace {
// Kinds 0-27 of the front end's type words to IR basic types (0: none).
constexpr std::uint32_t basic_of_kind[28] = {
    0,     B_CHAR, B_UCHAR, B_CHAR, B_SHORT, B_USHORT, B_SHORT, B_INT, B_UNSIGNED, B_INT,
    0,     0,      B_LONG,  B_ULONG, B_LONG, B_LLONG, B_ULLONG, B_LLONG, B_INT, B_FLOAT,
    B_DOUBLE, B_LDOUBLE, B_VOID, B_STRTY, B_STRTY, 0, 0, 0,
};

// The IR basic type of kind K, or 0 when it has none.
std::uint32_t basic_of(Type k) { return k < std::size(basic_of_kind) ? basic_of_kind[k] : 0; }

// Plain bit-fields are unsigned; "signed" ones, enums and the unsigned kinds keep their type.
Type bitfield_unsigned(Type t)
{
    // A changed kind comes back as the bare unsigned kind; any other type is returned whole, with
    // its word as it was.
    switch (ty_kind(t)) {
    case TY_CHAR: return TY_UCHAR;
    case TY_SHORT: return TY_USHORT;
    case TY_INT: return TY_UINT;
    case TY_LONG: return TY_ULONG;
    default: return t;
    }
}

// The fixed part of a built-in segment. link_builtin_segments copies these into the Segment
// records at the same index.
struct Builtin {
    const char *name;
    std::uint8_t cls, kind, scope;
    int basereg;
};
// The order of the rows is fixed: the SEG_ indexes below pick records of `builtin` by position, so
// .HEAP_SEG must stay at 5 and the two register segments at 6 and 7.
constexpr Builtin builtin_desc[8] = {
    {".ARG_SEG", ARG_SEG, STG_SEG, LCLSTG_SEG, REG_EBP},
    {".BSS_SMALL", BSS_SEG, STG_SEG, LCLSTG_SEG, NO_REG},
    {".BSS_LARGE", BSS_SEG, STG_SEG, LCLSTG_SEG, NO_REG},
    {".DATA_SEG", DATA_SEG, STG_SEG, LCLSTG_SEG, NO_REG},
    {".AUTO_SEG", AUTO_SEG, STG_SEG, LCLSTG_SEG, REG_EBP},
    {".HEAP_SEG", HEAP_SEG, STG_SEG, EXTSTG_SEG, NO_REG},
    {".DREG_SEG", DREG_SEG, REG_SEG, LCLSTG_SEG, NO_REG},
    {".FREG_SEG", FREG_SEG, REG_SEG, LCLSTG_SEG, NO_REG},
};
// One set of records serves every procedure: link_builtin_segments overwrites them in place, so a
// leaf pointing here is good for the current procedure alone.
Segment builtin[8];
enum { SEG_ARG = 0, SEG_HEAP = 5, SEG_DREG = 6, SEG_FREG = 7 };

// All that finds a user segment of the procedure again (its alignment's low five bits).
struct Segment_key {
    // A view, not a copy. During a lookup it may point at a caller's local buffer, so
    // lookup_segment repoints it before the key is stored.
    std::string_view name;
    std::uint8_t cls, kind, origin, scope;
    int basereg, offset;
    std::uint32_t length;
    int align;
};
struct Segment_key_hash {
    std::uint64_t operator()(const Segment_key &k) const
    {
        // The four byte fields fill bits 0 to 31 and the offset bits 32 to 63. The casts through
        // uint32_t keep a negative offset from spreading its sign over other fields.
        std::uint64_t fields = k.cls | k.kind << 8 | k.origin << 16 | static_cast<std::uint64_t>(k.scope) << 24 |
                               static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.offset)) << 32;
        // Length and alignment may share bits here. That costs at most a collision, since
        // Segment_key_equal compares the fields one by one.
        std::uint64_t more = k.length ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.basereg)) << 32 ^
                             static_cast<std::uint64_t>(k.align) << 16;
        return Text_hash()(k.name) ^ Text_hash::mix(fields * 0xc4ceb9fe1a85ec53ull ^ more);
    }
};
struct Segment_key_equal {
    bool operator()(const Segment_key &a, const Segment_key &b) const
    {
        // The name comes last, so that the cheap integer fields settle most mismatches before any
        // text is compared.
        return a.cls == b.cls && a.kind == b.kind && a.origin == b.origin && a.scope == b.scope &&
               a.basereg == b.basereg && a.offset == b.offset && a.length == b.length && a.align == b.align &&
               a.name == b.name;
    }
};
// The procedure's user segments; a key's name is its segment's own copy.
Open_index<Segment_key, Segment *, Segment_key_hash, Segment_key_equal> seg_hash_tab;
// Each leaf made by lookup_leaf, in order of creation, indexed or not. The scan for pointer types
// walks this list.
std::vector<Leaf *> shared_leaves;

// The leaves that ir_symbol has handed out for each symbol. ir_map_aliases reads a symbol's list
// to find which of its leaves overlap, then erases it.
std::unordered_map<int, std::vector<Leaf *>> symbol_leaves;

bool is_text_constant(std::uint32_t tword)
{
    std::uint32_t b = tw_basic(tword);
    // A pointer to a function counts as text because ir_funcname stores the function's name as the
    // constant's text.
    if (tw_outer(tword) == M_PTR && tw_outer(tw_strip(tword)) == M_FTN)
        return true;
    // Past this point a type with any modifier is out: only a bare basic type equals its own basic
    // part.
    if (tword != b)
        return false;
    return b == B_CHAR || b == B_UCHAR || b == B_STRING || b == B_FLOAT || b == B_DOUBLE ||
           b == B_LDOUBLE || b == B_EXTENDEDF;
}

// The whole type word is tested, so pointers and arrays fail. The char types are absent because
// ir_icon keeps their constants as one-character texts.
bool is_integer_constant(std::uint32_t tword)
{
    switch (tword) {
    case B_SHORT: case B_INT: case B_LONG: case B_LLONG: case B_USHORT: case B_UNSIGNED:
    case B_ULONG: case B_ULLONG: case B_LABELNO:
        return true;
    default:
        return false;
    }
}

// What makes two shared leaves of a type other than a pointer one: such a type matches only
// itself, and a leaf's key is kept in its own record, so the index holds the first leaf of each.
struct Shared_key {
    // Exactly one of `loc` and `val` is set. Both are borrowed pointers, so a stored key must
    // point into a record that lives as long as the index.
    int cls;
    IrType type;
    const Location *loc;  // variables and address constants
    const Constant *val;  // constants: the integer value, or else the text
};
struct Shared_key_hash {
    // Hashes no field that Shared_key_equal ignores, and takes the same three branches: location,
    // integer value, text. A change to one of the two needs the same change in the other.
    std::size_t operator()(const Shared_key &k) const
    {
        std::size_t h = static_cast<std::size_t>(k.cls) * 31 + k.type.tword;
        h = h * 31 + k.type.size * 7 + k.type.align;
        if (k.loc)
            return (h * 31 + static_cast<std::size_t>(k.loc->offset)) * 31 +
                   std::hash<const void *>()(k.loc->seg) + static_cast<std::size_t>(k.loc->label);
        if (is_integer_constant(k.type.tword))
            return (h * 31 + k.val->low) * 31 + k.val->high;
        // Needs a text that is not null and ends in a zero byte; lookup_leaf sends a text constant
        // to the index only if it has a text.
        return h * 31 + std::hash<std::string_view>()(k.val->text);
    }
};
struct Shared_key_equal {
    bool operator()(const Shared_key &a, const Shared_key &b) const
    {
        // The last test rejects a pair where one key has a location and the other a constant, so
        // the code below may follow the same pointer in both.
        if (a.cls != b.cls || a.type.tword != b.type.tword || a.type.size != b.type.size ||
            a.type.align != b.type.align || !a.loc != !b.loc)
            return false;
        if (a.loc)
            return a.loc->offset == b.loc->offset && a.loc->seg == b.loc->seg && a.loc->label == b.loc->label;
        if (is_integer_constant(a.type.tword))
            return a.val->low == b.val->low && a.val->high == b.val->high;
        return std::strcmp(a.val->text, b.val->text) == 0;
    }
};
Open_index<Shared_key, Leaf *, Shared_key_hash, Shared_key_equal> leaf_hash_tab;

// A variable's leaf as the last reference to its symbol in this procedure found it, with all that
// decided it: a reference alike takes it without looking up its segment and leaf again. A
// symbol's `ir_leaf` is its entry's index + 1; the entry names the symbol it belongs to.
struct Symbol_leaf {
    int sym;
    int sclass, reg, value, offset;
    const char *name;  // the external name the segment is found by
    IrType own, want;
    Leaf *leaf;
    // Names are compared as pointers. Equal texts at two addresses merely miss, and the full
    // lookup then finds the same leaf. `sym` is not compared, as symbol_leaf_entry has already
    // matched it.
    bool decides_alike(const Symbol_leaf &o) const
    {
        auto same = [](const IrType &a, const IrType &b) {
            return a.tword == b.tword && a.size == b.size && a.align == b.align;
        };
        return sclass == o.sclass && reg == o.reg && value == o.value && offset == o.offset &&
               name == o.name && same(own, o.own) && same(want, o.want);
    }
};
std::vector<Symbol_leaf> symbol_leaf_memo;

// The file text of this procedure's statement marks, as kept in its strings (a text short
// enough to be interned is one pointer), and its leaf.
struct Kept_text_leaf {
    const char *text;
    Leaf *leaf;
};
Kept_text_leaf stmt_file{};

// The int constants of this procedure as found last, by the low bits of their value: labels,
// line numbers and the branch sides ask for the same few again and again.
struct Int_leaf {
    std::uint32_t generation;
    std::int32_t value;
    Leaf *leaf;
};
// One slot per value modulo 256: 5 and 261 both use slot 5 and push each other out, and -1 uses
// slot 255. The zeroed slots cannot match, because generations start at 1.
std::array<Int_leaf, 256> int_leaf_memo{};
std::uint32_t shared_generation = 1;  // the procedure's shared leaves

// The index of SYM's entry, made when the symbol has none in this procedure.
std::size_t symbol_leaf_entry(int sym)
{
    Symbol &e = sy_entry(sym);
    // `ir_leaf` is not reset between procedures, so it may be left over from an earlier one. The
    // entry counts only if it exists and names this very symbol. With `ir_leaf` 0 the index wraps
    // to a huge value, which the first test below keeps from being used.
    auto i = static_cast<std::size_t>(e.ir_leaf) - 1;
    if (e.ir_leaf > 0 && i < symbol_leaf_memo.size() && symbol_leaf_memo[i].sym == sym)
        return i;
    symbol_leaf_memo.push_back({});
    symbol_leaf_memo.back().sym = sym;
    e.ir_leaf = static_cast<int>(symbol_leaf_memo.size());
    return symbol_leaf_memo.size() - 1;
}

// Everything here holds pointers to the procedure's leaves and must be dropped together. Raising
// the generation voids all of int_leaf_memo without touching its 256 slots.
void forget_shared_leaves()
{
    shared_leaves.clear();
    leaf_hash_tab.clear();
    symbol_leaf_memo.clear();
    stmt_file = {};
    ++shared_generation;
}

// The shared leaf of class CLS and type T at LOC (variables) or with VAL (constants).
Leaf *lookup_leaf(int cls, const IrType &t, const Location *loc, const Constant *val)
{
    // Pointer types match one another and odd constants take the scan; the others the index.
    bool indexed = tw_outer(t.tword) != M_PTR &&
                   (loc || (val->form != 1 && (is_integer_constant(t.tword) ||
                                               (is_text_constant(t.tword) && val->text))));
    std::uint32_t hash = 0;
    if (indexed) {
        // The hash is kept for the insertion below, so a miss does not compute it twice.
        hash = leaf_hash_tab.hash_of({cls, t, loc, val});
        if (Leaf **found = leaf_hash_tab.find({cls, t, loc, val}, hash))
            return *found;
    } else {
        // same_irtype decides here, and it may accept two different pointer types. The leaf found
        // can therefore carry another type than T, which ir_leaf checks for address constants.
        for (Leaf *l : shared_leaves) {
            if (l->cls() != cls || !same_irtype(l->type, t))
                continue;
            if (loc) {
                if (l->loc.offset == loc->offset && l->loc.seg == loc->seg && l->loc.label == loc->label)
                    return l;
                continue;
            }
            // Form 1 marks raw bytes, as ir_fcon stores them. They may contain zeros, so strcmp
            // could not compare them; such constants are not shared.
            if (val->form == 1 || l->val.form == 1)
                continue;
            if (is_integer_constant(t.tword)) {
                if (l->val.low == val->low && l->val.high == val->high)
                    return l;
            } else if (is_text_constant(t.tword)) {
                if (l->val.text && val->text && std::strcmp(l->val.text, val->text) == 0)
                    return l;
            } else {
                ac_cerror("lookup_leaf: no literal pool for tword");
            }
        }
    }
    Leaf *l = new_leaf(cls);
    l->type = t;
    if (loc)
        l->loc = *loc;
    else
        l->val = *val;
    shared_leaves.push_back(l);
    // The stored key points at the leaf's own location or value, because LOC and VAL are often
    // locals of the caller. It holds a copy of the type, so later changes to the leaf's type do
    // not disturb the index.
    if (indexed)
        leaf_hash_tab.insert({cls, l->type, loc ? &l->loc : nullptr, loc ? nullptr : &l->val}, l, hash);
    return l;
}

// The first reference to a location names its leaf; later ones with another name get the leaf with
// the name it has. A null name is stored as an empty text.
Leaf *var_leaf(const char *name, Segment *seg, int offset, const IrType &t)
{
    Location loc;
    loc.offset = offset;
    loc.seg = seg;
    Leaf *l = lookup_leaf(VAR, t, &loc, nullptr);
    if (!l->name)
        l->name = new_string(name ? name : "");
    return l;
}

Leaf *const_leaf(const Constant &c, const IrType &t) { return lookup_leaf(CONST, t, nullptr, &c); }

// For an array the TM_CONST bit counts as well as TQ_CONST; for other types TQ_CONST alone
// decides.
bool segment_read_only_type(Type t)
{
    Type w = ty_word(t);
    return (w & TQ_CONST) || ((w & TF_ARY) && (w & (TQ_CONST | TM_CONST)));
}

// The mark sits in the segment's alignment byte, so it holds for every leaf in that segment. The
// segment is still found afterwards, as its key in seg_hash_tab keeps a separate copy of the
// alignment.
void set_read_only(Leaf *l) { l->loc.seg->align |= SEG_READONLY; }
}

// Works from the inside out: the type pointed to, contained or returned is converted first and the
// modifier added on top. A pointer to an array of int becomes B_INT, then M_ARY, then M_PTR as the
// outermost.
std::uint32_t ir_tconv(Type t)
{
    Type k = ty_kind(t);
    switch (k) {
    case TY_CHAR:
        // Plain char follows the signedness option, which is why it must not be answered from
        // basic_of_kind.
        return char_is_signed ? B_CHAR : B_UCHAR;
    case TY_PTR:
        return tw_add(ir_tconv(ty_word(t, tw::target)), M_PTR);
    case TY_ARY:
        return tw_add(ir_tconv(ty_word(t, tw::elem)), M_ARY);
    case TY_FUNC:
        return tw_add(ir_tconv(ty_word(t, tw::ret)), M_FTN);
    default:
        if (std::uint32_t basic = basic_of(k))
            return basic;
        ac_cerror("confused type %d in ir_tconv()", static_cast<int>(k));
    }
}

IrType ir_type_of(Type t)
{
    IrType r;
    Type k = ty_kind(t);
    const std::uint32_t basic = k == TY_CHAR ? 0 : basic_of(k);  // a basic kind at once
    r.tword = basic ? basic : ir_tconv(t);
    // Void and function types have no size to ask for, so size and alignment keep their initial
    // values.
    if (k == TY_VOID || (ty_word(t) & TF_FUNC))
        return r;
    // The front end counts in bits and the IR in bytes: an alignment of 32 becomes 4.
    r.align = ty_align(t) / 8;
    r.size = static_cast<std::uint32_t>(ty_size(t) / 8);
    return r;
}

// A bit-field's type goes through bitfield_unsigned first, so a plain int field is typed as
// unsigned.
IrType ir_type(const ND1 *node)
{
    if (node->op == FLD)
        return ir_type_of(bitfield_unsigned(node->type));
    return ir_type_of(node->type);
}

// Gives the procedure a fresh segment list. The index and the shared leaves are emptied before the
// built-in records are overwritten, since old leaves may point at them. Built-in segments do not
// enter seg_hash_tab; they are reached by their position in `builtin`.
void link_builtin_segments()
{
    proc.first_seg = proc.last_seg = nullptr;
    proc.nsegs = 0;
    seg_hash_tab.clear();
    forget_shared_leaves();
    for (int i = 0; i < 8; ++i) {
        const Builtin &d = builtin_desc[i];
        Segment &s = builtin[i];
        s = Segment{};
        s.name = new_string(d.name);
        s.cls = d.cls;
        s.kind = d.kind;
        s.origin = BUILTIN_SEG;
        s.scope = d.scope;
        s.basereg = static_cast<std::int16_t>(d.basereg);
        link_segment(&s);
    }
}

Segment *lookup_segment(const char *name, std::uint8_t cls, std::uint8_t kind, std::uint8_t origin,
                        std::uint8_t scope, int basereg, int offset, std::uint32_t length, int align)
{
    // The alignment is masked here and again when stored, so bits above the low five can neither
    // split a segment in two nor set a mark such as SEG_READONLY.
    Segment_key key{name, cls, kind, origin, scope, basereg, offset, length, align & 31};
    std::uint32_t hash = seg_hash_tab.hash_of(key);
    if (Segment **found = seg_hash_tab.find(key, hash))
        return *found;
    Segment *s = new_segment(name, cls, kind, origin, scope, basereg);
    s->offset = offset;
    s->length = length;
    s->align = static_cast<std::uint8_t>(align & 31);
    // NAME may be a buffer on the caller's stack, as in ir_auto_var; the segment's copy outlives
    // the call.
    key.name = s->name;
    key.basereg = s->basereg;  // as the segment holds it
    // The first hash is good unless the base register changed when the segment stored it; the
    // copied name has the same text and so the same hash.
    seg_hash_tab.insert(key, s, key.basereg == basereg ? hash : seg_hash_tab.hash_of(key));
    return s;
}

const char *const regname[24] = {
    "%eax", "%edx", "%ecx", "%st0", "%wf2", "%wf4", "%wf6", "%wf8", "%ebx", "%esi", "%edi", "%esp",
    "%ebp", "%wf10", "%wf12", "%wf14", "%wf16", "%wf18", "%wf20", "%wf22", "%wf24", "%wf26", "%wf28", "%wf30",
};

int firstreg(int cls)
{
    if (cls == DREG_SEG)
        return 0;
    if (cls == FREG_SEG)
        return 3;
    ac_cerror("not a register segment");
}

// The register number serves as the offset within the segment, so each register is a location of
// its own: 8 is offset 8 of .DREG_SEG, and 3 is offset 3 of .FREG_SEG.
Leaf *ir_reg_var(const char *name, int reg, const IrType &t)
{
    return var_leaf(name, &builtin[reg == 3 ? SEG_FREG : SEG_DREG], reg, t);
}

// Each frame slot gets its own segment, named by its place and size: frame offset -8 and size 4
// give "AUTO_SEG.-8.4". OFFSET is the position inside the slot and goes into the leaf.
Leaf *ir_auto_var(const char *name, int frame_offset, int size, int align, int offset, const IrType &t)
{
    char seg[48] = "AUTO_SEG.";
    // The prefix is 9 characters long. Two 32-bit numbers of at most 11 characters, a dot and the
    // final zero bring the total to 33, within the 48 bytes.
    char *end = std::to_chars(seg + 9, seg + sizeof seg - 1, frame_offset).ptr;
    *end++ = '.';
    *std::to_chars(end, seg + sizeof seg - 1, size).ptr = '\0';
    Segment *s = lookup_segment(seg, AUTO_SEG, STG_SEG, USER_SEG, LCLSTG_SEG, REG_EBP,
                                frame_offset, static_cast<std::uint32_t>(size), align);
    return var_leaf(name, s, offset, t);
}

Leaf *ir_param_var(const char *name, int offset, const IrType &t)
{
    return var_leaf(name, &builtin[SEG_ARG], offset, t);
}

// The segment is found by its label, 12 giving ".L12" before makeingl. Whether the variable has a
// name decides the scope: external when named, local when not.
Leaf *ir_static_var(const char *name, int label, int offset, const IrType &t)
{
    std::string seg = ".L" + std::to_string(label);
    bool named = name && *name;
    Segment *s = lookup_segment(makeingl(seg.c_str()), BSS_SEG, STG_SEG, USER_SEG,
                                named ? EXTSTG_SEG : LCLSTG_SEG, NO_REG, 0, 0, 0);
    Leaf *l = var_leaf(name, s, offset, t);
    l->flags2 |= LF2_STATIC;
    return l;
}

// Class, scope, length and alignment are constants here, so all references to one name share a
// segment, whatever their type or offset.
Leaf *ir_extern_var(const char *name, int offset, const IrType &t)
{
    Segment *s = lookup_segment(name, BSS_SEG, STG_SEG, USER_SEG, EXTSTG_SEG, NO_REG, 0, 0, 0);
    return var_leaf(name, s, offset, t);
}

Leaf *ir_addrcon(Node *var, int offset, const IrType &t)
{
    if (var->tag() != TAG_LEAF)
        ac_cerror("ir_addrcon: operand must be leaf node");
    Leaf *v = static_cast<Leaf *>(var);
    // Works on a copy of the location, so the variable's own leaf stays put: offset 4 in the leaf
    // plus 8 here gives an address constant at 12.
    Location loc = v->loc;
    loc.offset += offset;
    Leaf *a = lookup_leaf(ADDR_CONST, t, &loc, nullptr);
    // The leaf may be an existing one, in which case its name and base are replaced by those of
    // the latest VAR.
    a->name = v->name;
    a->flags2 |= v->flags2 & LF2_STATIC;
    a->base = v;
    return a;
}

Leaf *ir_funcname(const char *name, const IrType &t)
{
    Constant c;
    c.text = new_string(name);
    return const_leaf(c, t);
}

// Returns a leaf for most types, but a triple for a pointer, so callers must not assume a leaf.
Node *ir_icon(std::uint32_t low, std::uint32_t high, const IrType &t)
{
    Constant c;
    if (t.tword == B_CHAR || t.tword == B_UCHAR) {
        // Just the low byte is kept, as a one-character text: 0x141 and 0x41 both give "A".
        char text[2] = {static_cast<char>(low & 0xff), 0};
        c.text = new_string(text);
        return const_leaf(c, t);
    }
    if (tw_outer(t.tword) == M_PTR) {
        // The number is made as a B_LONG leaf with the pointer's size and alignment, then
        // converted. HIGH is not used: the low word is sign-extended instead.
        Leaf *l = ileaf_t(static_cast<std::int32_t>(low), {B_LONG, t.align, t.size});
        return new_triple(OP_CONV, l, nullptr, t);
    }
    c.low = low;
    c.high = high;
    return const_leaf(c, t);
}

// The value is split into two 32-bit halves, so -1 sets all bits in both, also for types narrower
// than 64 bits.
Leaf *ileaf_t(std::int64_t value, const IrType &t)
{
    Constant c;
    c.low = static_cast<std::uint32_t>(value);
    c.high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) >> 32);
    return const_leaf(c, t);
}

// The value is cut to 32 bits first. A slot is good if both its generation and its value match;
// otherwise the shared leaf is looked up and the slot overwritten.
Leaf *ileaf(std::int64_t value)
{
    auto v = static_cast<std::int32_t>(value);
    Int_leaf &known = int_leaf_memo[static_cast<std::uint32_t>(v) % int_leaf_memo.size()];
    if (known.generation != shared_generation || known.value != v)
        known = {shared_generation, v, ileaf_t(v, inttype)};
    return known.leaf;
}
Leaf *llleaf(std::int64_t value) { return ileaf_t(value, llongtype); }

namespace {
// The constant leaf of a text kept in the procedure's strings.
Leaf *kept_text_leaf(const char *kept)
{
    Constant c;
    c.text = kept;
    // The size is the length without the final zero: "abc" has size 3.
    return const_leaf(c, {B_STRING, 1, static_cast<std::uint32_t>(std::strlen(kept))});
}
}

Leaf *cleaf(const char *text) { return kept_text_leaf(new_string(text)); }

// Makes a new leaf at each call and does not enter it among the shared ones. The value is stored
// as raw bytes in the target's format, marked by form 1.
Leaf *ir_fcon(long double value, const IrType &t)
{
    Leaf *l = new_leaf(CONST);
    l->type = t;
    l->val.form = 1;
    if (t.tword == B_FLOAT) {
        float f = static_cast<float>(value);
        l->val.text = add_bytes(&f, 4);
    } else if (t.tword == B_DOUBLE) {
        double d = static_cast<double>(value);
        l->val.text = add_bytes(&d, 8);
    } else {
        unsigned char raw[12] = {};
        // An x87 extended value has 10 meaningful bytes. The other 2 of the 12 stored come from
        // the zeroed buffer, not from the padding of VALUE.
        std::memcpy(raw, &value, 10);
        l->val.text = add_bytes(raw, 12);
    }
    return l;
}

// Must run before ir_map_aliases, which overlaps variables with this leaf. Symbols use the alias
// number 0 for "none", so the count has to be above 0 when the first symbol is numbered.
void make_heap_leaf()
{
    proc.heap_leaf = new_leaf(VAR);
    proc.heap_leaf->loc.seg = &builtin[SEG_HEAP];
    proc.heap_leaf->name = new_string("<heap>");
    proc.heap_leaf->varno = proc.naliases++;
}

// -1 means no pointer number yet. Shared leaves come through here repeatedly and keep their first
// number.
void ir_mkpoint(Leaf *leaf, std::uint32_t tword)
{
    if (tw_outer(tword) == M_PTR && leaf->ptrno == -1)
        leaf->ptrno = proc.npointers++;
}

// Adds B to the list of A alone; for a mutual overlap the caller calls twice. A leaf does not
// overlap itself, and an item already listed is not added again.
void ir_mkoverlap(Leaf *a, Leaf *b)
{
    if (a == b)
        return;
    if (ListCell *c = a->overlap) {
        do {
            if (c->item == b)
                return;
            c = c->next;
        } while (c && c != a->overlap);
    }
    ListCell *n = new_list(b);
    if (a->overlap) {
        // the new cell becomes the first of the circle
        ListCell *last = a->overlap;
        // Ends only where a cell points back to the head, so the list must be a closed circle, a
        // single cell pointing to itself. Adding b to x, y gives b, x, y and back to b.
        while (last->next != a->overlap)
            last = last->next;
        n->next = a->overlap;
        last->next = n;
    }
    a->overlap = n;
}

// Numbers a symbol at its first call; later calls change nothing until ir_map_aliases or
// forget_symbol_leaves sets the number back to 0.
void ir_mkalias(int sym)
{
    Symbol &s = sy_entry(sym);
    if (s.ir_extra == 0)
        s.ir_extra = proc.naliases++;
}

// Finds the segment and leaf of a variable by its storage class, then adds the marks of this
// reference. The result is a leaf, or an OP_PCONV triple over one when the type wanted differs
// from the symbol's own. With goal 3 it is a leaf in every case.
Node *ir_symbol(int sym, int offset, const IrType &t, int goal, bool is_volatile, bool is_const, bool is_restrict)
{
    if (sym == 0)
        ac_cerror("NAME with no symbol table entry");
    Symbol s = sy_entry(sym);
    IrType own = ir_type_of(s.type);
    IrType want = t;
    bool pun = false;
    // An int variable read as unsigned gets its int leaf under an OP_PCONV, so both uses share one
    // leaf. This needs equal sizes and an integer, enum or pointer on both sides; a float read as
    // int gets a leaf of the wanted type instead.
    if (own.tword != t.tword && goal != 3) {
        Type w = ty_word(s.type);
        bool own_ok = (w & (TF_PTR | TF_ENUM)) || ty_isintegral(s.type);
        std::uint32_t b = tw_basic(t.tword);
        bool want_ok = tw_outer(t.tword) == M_PTR ||
                       (t.tword == b && (is_integer_constant(b) || b == B_CHAR || b == B_UCHAR) && b != B_LABELNO);
        if (own_ok && want_ok && own.size == t.size) {
            want = own;
            pun = true;
        }
    }
    // an automatic, register, parameter or external variable's leaf depends on these alone
    bool remembered = s.sclass == SC_AUTO || s.sclass == SC_REGISTER || s.sclass == SC_PARAM || s.sclass == SC_EXTERN;
    const char *ext = s.sclass == SC_EXTERN ? exname(sym) : s.name;
    Symbol_leaf decided{sym, s.sclass, s.reg, s.value, offset, ext, own, want, nullptr};
    std::size_t memo = remembered ? symbol_leaf_entry(sym) : 0;
    Leaf *l = remembered && symbol_leaf_memo[memo].decides_alike(decided) ? symbol_leaf_memo[memo].leaf : nullptr;
    if (l) {
        // A remembered leaf still needs this call: ir_map_aliases may have cleared the symbol's
        // alias number since the leaf was stored.
        if (s.sclass == SC_EXTERN)
            ir_mkalias(sym);
    } else switch (s.sclass) {
    case SC_REGISTER:
        // A negative number means that no register was assigned, and the variable is then treated
        // as one in the frame.
        if (s.reg >= 0) {
            l = ir_reg_var(s.name, s.reg, want);
            break;
        }
        [[fallthrough]];
    case SC_AUTO:
        // The slot has the size and alignment of the symbol's own type, not of the wanted one, so
        // references of different types meet in the same segment.
        l = ir_auto_var(s.name, s.value, static_cast<int>(own.size), static_cast<int>(own.align), offset, want);
        break;
    case SC_EXTERN:
        l = ir_extern_var(ext, offset, want);
        ir_mkalias(sym);
        break;
    case SC_STATIC:
    case SC_LABEL:
        // a static of a nested block made global keeps the name the data has
        if (s.level < 2 || (s.level == 2 && globalize_flag) || (s.sclass == SC_STATIC && makestgl(sym))) {
            const char *ext = s.sclass == SC_STATIC ? cg_extname(sym) : s.name;
            l = ir_extern_var(ext ? ext : s.name, offset, want);
            ir_mkalias(sym);
        } else {
            l = ir_static_var(s.name, s.value, offset, want);
        }
        if (s.sclass == SC_STATIC)
            l->flags2 |= LF2_STATIC;
        break;
    case SC_PARAM:
        // A parameter has no segment of its own: value 8 with offset 4 is offset 12 of .ARG_SEG.
        l = ir_param_var(s.name, s.value + offset, want);
        break;
    default:
        std::printf("class = %d \n", s.sclass);
        ac_cerror("ir_symbol: unknown class");
    }
    if (remembered) {
        decided.leaf = l;
        symbol_leaf_memo[memo] = decided;
    }
    if ((s.sclass == SC_EXTERN || s.sclass == SC_STATIC) && segment_read_only_type(s.type))
        set_read_only(l);
    // quarn reads no alias lists: the symbol is only remembered
    std::vector<Leaf *> &list = symbol_leaves[sym];
    // Skips only a repeat of the last leaf. Others may be listed twice, which is harmless, as
    // ir_mkoverlap drops duplicates.
    if (!useQuarn && (list.empty() || list.back() != l))
        list.push_back(l);
    ir_mkpoint(l, l->type.tword);
    // The leaf is shared, so one qualified reference marks it for all references that use the same
    // leaf.
    if (is_volatile)
        l->flags1 |= LF1_VOLATILE;
    if (is_const)
        l->flags2 |= LF2_CONST;
    if (is_restrict)
        l->flags3 |= LF3_RESTRICT;
    if (pun)
        return new_triple(OP_PCONV, l, nullptr, t);
    return l;
}

namespace {
// The functions that return twice: no value may stay in a register across their calls.
bool returns_twice(const char *name)
{
    static const char *const names[] = {"setjmp", "_setjmp", "sigsetjmp", "__sigsetjmp", "savectx", "vfork",
                                        "getcontext"};
    for (const char *n : names)
        if (std::strcmp(name, n) == 0)
            return true;
    return false;
}

// A function name's leaf carries the attributes of its symbol; a call that may return twice
// ("regs?") compiles the procedure without optimisation.
void call_attributes(Leaf *f, const Symbol &s)
{
    if (s.flags & SY_UNKNOWN_CONTROL_FLOW)
        f->flags1 |= LF1_UNK_CTRL_FLOW;
    if (s.flags & SY_NO_SIDE_EFFECT)
        f->flags2 |= LF2_NO_SIDE_EFF;
    if (returns_twice(s.name)) {
        f->flags1 |= LF1_REGS;
        cg_no_optimisation();
    }
}
}

// Consumes NODE: it is freed before the result is returned, so the caller must not touch it again.
// Goal 1 asks for the address, which a NAME alone can give.
Node *ir_leaf(ND1 *node, int goal)
{
    IrType r = ir_type(node);
    Node *result = nullptr;
    switch (node->op) {
    case NAME: {
        if (goal == 1) {
            // The address of a variable is a constant: the node is turned into an ICON of pointer
            // type and converted again. The inner call frees it, hence the direct return.
            node->op = ICON;
            node->type = ty_mkptrto(node->type);
            return ir_leaf(node, 0);
        }
        // An array as a whole is handled as a block of storage: the type word becomes B_STRTY,
        // while size and alignment stay those of the array.
        if (tw_outer(r.tword) == M_ARY)
            r.tword = B_STRTY;
        Type w = ty_word(node->type);
        // A symbol number that is not positive stands for a nameless static, its label negated:
        // -12 refers to label 12.
        if (node->sym > 0)
            result = ir_symbol(node->sym, static_cast<int>(node->value), r, goal,
                               (w & TQ_VOLATILE) || (node->flags & NF_VOLATILE), w & TQ_CONST, w & TQ_RESTRICT);
        else
            result = ir_static_var("", -node->sym, static_cast<int>(node->value), r);
        break;
    }
    case ICON: {
        if (goal == 1)
            ac_cerror("ir_leaf: cannot take address of op %s", opst[node->op]);
        if (node->sym == 0) {
            result = ir_icon(static_cast<std::uint32_t>(node->value),
                             static_cast<std::uint32_t>(static_cast<std::uint64_t>(node->value) >> 32), r);
            break;
        }
        Type target = ty_isptr(node->type) ? ty_target(node->type) : node->type;
        IrType tt = ir_type_of(target);
        if (tw_outer(tt.tword) == M_ARY)
            tt.tword = B_STRTY;
        if (node->sym < 0) {
            Leaf *v = ir_static_var("", -node->sym, 0, tt);
            Leaf *a = ir_addrcon(v, static_cast<int>(node->value), r);
            // The address shares its segment with the leaf V, so this marks the storage of the
            // string itself.
            if (stringconst)
                set_read_only(a);
            result = a;
            break;
        }
        Symbol &s = sy_entry(node->sym);
        if (ty_isfunc(s.type)) {
            IrType ft = ir_type_of(s.type);
            // A function has no size of its own, so the alignment and size of a pointer, 4 and 4,
            // are filled in here.
            ft = {tw_add(ft.tword, M_PTR), 4, 4};
            bool intrinsic = intrinsic_flag && optimization_level >= 2 && (node->flags & (NF_FABSF | NF_FABS));
            const char *name = !intrinsic ? exname(node->sym)
                               : (node->flags & NF_FABSF) ? "r_abs" : "d_abs";
            Leaf *f = ir_funcname(name, ft);
            // Replaces the low four bits of the flags with 1 and leaves the high four alone. This
            // comes before call_attributes, whose marks are added on top.
            if (intrinsic)
                f->flags1 = static_cast<std::uint8_t>((f->flags1 & ~0xf) | 1);
            call_attributes(f, s);
            result = f;
            // A leaf for a function name has no offset field in use, so an address inside the
            // function becomes an addition.
            if (node->value)
                result = new_triple(OP_PLUS, f, ileaf(node->value), ft);
            break;
        }
        // Read later by ir_map_aliases, which then sets `no_reg` on all listed leaves of the
        // symbol.
        s.flags |= SY_ADDRTAKEN;
        unsigned char sclass = s.sclass;
        Type stype = s.type;
        // Goal 3 rules out the OP_PCONV triple; the cast to Leaf on the next line depends on it.
        // The offset is 0 because ir_addrcon adds the node's value.
        Node *v = ir_symbol(node->sym, 0, tt, 3, false, false, false);
        static_cast<Leaf *>(v)->no_reg = 1;
        Leaf *a = ir_addrcon(v, static_cast<int>(node->value), r);
        // For an array of arrays the const qualifier is looked up on the innermost element type.
        Type elem = stype;
        while (ty_isary(elem))
            elem = ty_target(elem);
        if ((ty_word(elem) & TQ_CONST) && (sclass == SC_EXTERN || sclass == SC_STATIC))
            set_read_only(a);
        // With an alias number the variable is made to overlap the heap leaf, so a store through a
        // pointer may reach it.
        ir_mkalias(node->sym);
        result = a;
        // A shared address leaf can come back with another pointer type, since lookup_leaf lets
        // pointer types match; the conversion restores the type asked for.
        if (!same_irtype(a->type, r))
            result = new_triple(OP_PCONV, a, nullptr, r);
        break;
    }
    case FCON:
        if (goal == 1)
            ac_cerror("ir_leaf: cannot take address of op %s", opst[node->op]);
        result = ir_fcon(node->fvalue, r);
        break;
    case REG:
        if (goal == 1)
            ac_cerror("ir_leaf: cannot take address of op %s", opst[node->op]);
        result = ir_reg_var(nullptr, node->sym, r);
        break;
    default:
        ac_cerror("ir_leaf: illegal leaf node, op = '%s'", opst[node->op]);
    }
    node->op = FREE;
    t1free(node);
    return result;
}

// Turns the leaves collected for SYM into overlap lists, then forgets them and the symbol's alias
// number. A symbol with no entry is left alone. With useQuarn just the forgetting is done.
void ir_map_aliases(int sym)
{
    auto it = symbol_leaves.find(sym);
    if (it == symbol_leaves.end())
        return;
    Symbol &s = sy_entry(sym);
    if (!useQuarn) {
        std::vector<Leaf *> &list = it->second;
        for (Leaf *l : list) {
            if (s.ir_extra > 0) {
                l->varno = s.ir_extra;
                ir_mkoverlap(proc.heap_leaf, l);
            }
            l->no_reg = (s.flags & SY_ADDRTAKEN) ? 1 : 0;
            for (Leaf *m : list) {
                if (m == l)
                    continue;
                // Two ranges meet if each starts before the other ends: offset 0 size 8 meets
                // offset 4 size 4, but offset 0 size 4 does not. A size of 0 is taken as unknown
                // and meets everything.
                bool meet = l->type.size == 0 || m->type.size == 0 ||
                            (l->loc.offset < m->loc.offset + static_cast<int>(m->type.size) &&
                             m->loc.offset < l->loc.offset + static_cast<int>(l->type.size));
                if (!meet)
                    continue;
                // The loops visit each pair in both orders, so the overlap is entered on both
                // sides and the qualifiers pass both ways.
                ir_mkoverlap(l, m);
                m->flags1 |= l->flags1 & LF1_VOLATILE;
                m->flags2 |= l->flags2 & LF2_CONST;
                m->flags3 |= l->flags3 & LF3_RESTRICT;
            }
        }
    }
    s.ir_extra = 0;
    symbol_leaves.erase(it);
}

void ir_map_all_aliases()
{
    // The numbers are collected first because ir_map_aliases erases from symbol_leaves, which must
    // not happen while it is being walked.
    std::vector<int> syms;
    for (const auto &e : symbol_leaves) {
        int c = sy_entry(e.first).sclass;
        if (c == SC_EXTERN || c == SC_STATIC)
            syms.push_back(e.first);
    }
    for (int s : syms)
        ir_map_aliases(s);
}

// Drops the collected leaves without building overlaps. The alias numbers are cleared while the
// map still tells which symbols have them, and leaves and segments go together because leaves
// point at segments.
void forget_symbol_leaves()
{
    for (const auto &e : symbol_leaves)
        sy_entry(e.first).ir_extra = 0;
    symbol_leaves.clear();
    forget_shared_leaves();
    seg_hash_tab.clear();
}

void ir_labeldef(int label) { new_triple(OP_LABELDEF, ileaf(label), nullptr, longtype); }

void ir_branch(int label)
{
    // The label reference is made first, since the OP_GOTO takes it as its right operand.
    Triple *ref = new_triple(OP_LABELREF, ileaf(label), ileaf(0), longtype);
    new_triple(OP_GOTO, nullptr, ref, longtype);
}

namespace {
// A copy of the name, so that ir_stmt compares texts and does not depend on the caller's pointer
// staying valid.
std::string last_stmt_file;
int last_stmt_line = -1;
}

// Emits a mark at every call, even for a repeated line, and updates the position that ir_stmt
// compares with.
void ir_stmt_mw(const char *file, int line)
{
    last_stmt_file = file ? file : "";
    last_stmt_line = line;
    Leaf *number = ileaf(line);
    const char *kept = new_string(file ? file : "");
    // Compares pointers. If an equal text was kept at another address, the lookup is simply done
    // again and finds the shared leaf.
    if (kept != stmt_file.text)
        stmt_file = {kept, kept_text_leaf(kept)};
    new_triple(OP_STMT, stmt_file.leaf, number, emptytype);
}

void ir_stmt(const char *file, int line)
{
    const char *f = file ? file : "";
    // A second mark for the same file and line is dropped, except under fragmentflag when
    // was_labeldef() holds.
    if (line == last_stmt_line && last_stmt_file == f && !(fragmentflag && was_labeldef()))
        return;
    last_stmt_file = f;
    last_stmt_line = line;
    ir_stmt_mw(file, line);
}

void ir_pass(const char *text)
{
    // The final newline is cut from the text but still counted in the size: "nop\n" is kept as
    // "nop" with size 4.
    std::string t = text;
    std::size_t length = t.size();
    if (!t.empty() && t.back() == '\n')
        t.pop_back();
    Leaf *l = cleaf(t.c_str());
    l->type.size = static_cast<std::uint32_t>(length);
    new_triple(OP_PASS, l, nullptr, l->type);
}

// True for constants and address constants, and for variables in registers, arguments and the
// frame. Triples and variables in other segments give false.
bool non_volatile(const Node *n)
{
    if (n->tag() != TAG_LEAF)
        return false;
    const Leaf *l = static_cast<const Leaf *>(n);
    if (l->cls() != VAR)
        return true;
    const Segment *s = l->loc.seg;
    return s->kind == REG_SEG || s->cls == ARG_SEG || s->cls == AUTO_SEG;
}

// A rough rank from 0 to 3: register 0, frame or argument 1, other storage 2, any triple 3.
// Address constants are ranked by their segment, like variables.
int ir_cost(const Node *n)
{
    if (n->tag() != TAG_LEAF)
        return 3;
    const Leaf *l = static_cast<const Leaf *>(n);
    if (l->cls() != CONST) {
        const Segment *s = l->loc.seg;
        if (s->kind == REG_SEG)
            return 0;
        return s->cls == ARG_SEG || s->cls == AUTO_SEG ? 1 : 2;
    }
    if (is_integer_constant(l->type.tword)) {
        auto v = static_cast<std::int32_t>(l->val.low);
        // Integers that fit in 16 signed bits are the cheap ones: 32767 costs 1 and 32768 costs 2.
        return v >= -32768 && v <= 32767 ? 1 : 2;
    }
    return 2;
}

// Warns as a side effect when FLAG is set below level 3, so each such call reports again; with
// FLAG zero it is silent.
bool ok_to_optimize_across_files(int flag)
{
    if (!flag)
        return false;
    if (optimization_level >= 3)
        return true;
    ac_werr(E_XO3_NOT_SPECIFIED, 0);
    return false;
}

}  // namespace ir
