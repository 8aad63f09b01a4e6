// Operands: where variables live, constants (immediates or the constant pool), loads, stores,
// addresses, aggregate copies and bit-fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "intrinsics.h"
#include "objmodel.h"
#include "options.h"
#include "regalloc.h"
#include "sasexec.h"
#include "temps.h"
#include "xlate.h"
#include "ysupport.h"

using namespace ir;

namespace {
// Turns variable, constant, store and bit-field nodes into emitted instructions. Translators
// return the register that holds the result, or -1 for a store; yXl carries the rest both ways:
// the wanted or resulting machine type, the second register of a complex value and the
// displacement found by varBase(). Since nested calls can overwrite yXl, callers copy what they
// need at once. A variable is reached through the frame (base register 4), a machine register or
// its slot, or a data segment; constants become immediates or pooled segments.
int marker = 1;  // a load emitted while it is 0 is the word of a bit-field
std::map<int, int> own_segments;  // data label -> segment "v.%d"

void mark_load()
{
    if (marker == 0)
        yX1 = 1;
}

// Segment number -1 marks the frame, whose variables are addressed from register 4.
bool in_frame(const Leaf *l) { return l->loc.seg && l->loc.seg->number == -1; }

int variableSegment(Leaf *l)
{
    Segment *s = l->loc.seg;
    // A labelled variable in a built-in bss or data segment gets a segment of its own, so label 12
    // becomes "v.12"; the map makes later uses find the same one. Other variables share their
    // segment.
    if (l->loc.label != 0 && s->origin == BUILTIN_SEG && (s->cls == BSS_SEG || s->cls == DATA_SEG)) {
        auto it = own_segments.find(l->loc.label);
        if (it != own_segments.end())
            return it->second;
        char name[24];
        std::snprintf(name, sizeof name, "v.%d", l->loc.label);
        int seg = yDeclareSegment(ySeSymbol(name), static_cast<std::int32_t>(l->type.size),
                                  yQuarnAlign(l->type.align), SegDefined, 0, false);
        own_segments.emplace(l->loc.label, seg);
        return seg;
    }
    return s->number;
}

// A register variable's machine register, or -1 with the frame offset of the slot standing
// for it in SLOT.
int registerVariable(const Leaf *l, std::int32_t &slot)
{
    const Segment *s = l->loc.seg;
    XASSERT(l->type.size == l->type.align &&
            (l->type.size == 1 || l->type.size == 2 || l->type.size == 4 || l->type.size == 8));
    XASSERT(s->origin == BUILTIN_SEG && s->kind == REG_SEG && s->scope != EXTSTG_SEG);
    // yIntReg() answers through yIntRegFoo: a register when it succeeds, else the frame offset of
    // the slot.
    if (yIntReg(l->loc.offset, static_cast<int>(l->type.size)))
        return yIntRegFoo;
    slot = yIntRegFoo;
    return -1;
}

bool is_dreg(const Leaf *l) { return l->loc.seg && l->loc.seg->cls == DREG_SEG; }

int loadVariable(Leaf *l, int type, int second)
{
    if (is_dreg(l)) {
        std::int32_t slot;
        int reg = registerVariable(l, slot);
        if (reg != -1)
            return reg;
        mark_load();
        // A slot is read as a whole word even for a 1 or 2-byte variable; xlateStore() writes it
        // the same way.
        return yEmit(l->type.size > 4 ? gr::Ldlc : gr::Ldic, 4, slot);
    }
    if (in_frame(l)) {
        Segment *s = l->loc.seg;
        XASSERT(s->cls == AUTO_SEG || s->cls == ARG_SEG);
        int disp = l->loc.offset + (s->cls == AUTO_SEG ? s->offset : 0);
        mark_load();
        int r = yEmit(loadOp(type), 4, disp);
        // SECOND is the distance of the imaginary part: 4 for a float complex, whose parts are at
        // disp and disp + 4.
        if (second)
            yXl.imag = yEmit(loadOp(type), 4, disp + second);
        return r;
    }
    return yQuarnSegLoad(variableSegment(l), l->loc.offset, type, second);
}

// Two text slots of 8 bytes and two bit slots of 12, for the real and imaginary part.
const void *floatConstText(const Leaf *l, int part, int type)
{
    // Static, as the caller gets a pointer into them. Each part has its own slot, so the two
    // halves of a complex can be held together, but a second call for the same part overwrites the
    // first.
    static unsigned char bits[2][12];
    static unsigned char text[2][8];
    // the imaginary part follows the real one
    const char *value = l->val.text && part == 1 ? l->val.text + (l->val.form == 1 ? ySize[type] : std::strlen(l->val.text) + 1)
                                                 : l->val.text;
    // Form 1 holds the raw bytes of the machine type; other forms hold the number as text, where
    // the imaginary part starts after the real part's NUL.
    if (l->val.form == 1) {
        std::memcpy(bits[part], value, static_cast<std::size_t>(ySize[type]));
        return bits[part];
    }
    double d = std::atof(value ? value : "0");
    if (type == MrFloat) {
        float f = static_cast<float>(d);
        std::memcpy(text[part], &f, 4);
    } else if (type == MrDouble) {
        std::memcpy(text[part], &d, 8);
    } else {
        yFatal("Mrt not float or double in floatConstText()");
    }
    return text[part];
}

// Call it only for the two complex types: anything but B_COMPLEX counts as double.
int complex_kind(std::uint32_t tw) { return tw == B_COMPLEX ? MrFloat : MrDouble; }

int pool_complex(const Leaf *l, int kind)
{
    unsigned char both[24];
    std::memcpy(both, floatConstText(l, 0, kind), static_cast<std::size_t>(ySize[kind]));
    std::memcpy(both + ySize[kind], floatConstText(l, 1, kind), static_cast<std::size_t>(ySize[kind]));
    // The swap unit is one part, not the pair, so byte-order conversion reverses each part and
    // leaves the real one first.
    return ySeConst(both, 2 * ySize[kind], yAlign[kind], static_cast<std::uint32_t>(ySize[kind]));
}

int first_byte(const Leaf *l) { return l->val.text ? static_cast<unsigned char>(l->val.text[0]) : l->val.low & 0xff; }

int narrow_value(const Leaf *l, int type)
{
    // Narrowing happens here because the immediate is a full int: a byte 0xff becomes -1 as
    // MrSByte and 255 as MrUByte.
    int v = type <= MrUByte ? first_byte(l) : static_cast<int>(l->val.low & 0xffff);
    switch (type) {
    case MrSByte: return static_cast<signed char>(v);
    case MrSHalf: return static_cast<short>(v);
    default: return v;
    }
}

int constLeaf(Leaf *l, int type)
{
    std::uint32_t tw = l->type.tword;
    if (tw_outer(tw) == M_PTR && tw_outer(tw_strip(tw)) == M_FTN) {
        if (const yIntrinsic *in = lookupIntrinsic(l)) {
            XASSERT(in->recipe == RecipeRename);
            // Kept in the leaf, so the replacement is declared once for it.
            if (l->number == -1)
                l->number = yDeclareCallee(in->replacement);
            return yEmit(gr::Era, l->number);
        }
        return yEmit(gr::Era, entryOfName(l));
    }
    switch (type) {
    case MrInt:
        return yEmit(gr::Ei, static_cast<int>(l->val.low));
    case MrLong: {
        std::uint32_t words[2] = {l->val.low, l->val.high};
        return loadConstant(words, MrLong);
    }
    case MrFloat: case MrDouble: case MrExt:
        return loadConstant(floatConstText(l, 0, type), type);
    case MrSByte: case MrUByte: case MrSHalf: case MrUHalf:
        return yEmit(gr::Ei, narrow_value(l, type));
    default:
        break;
    }
    if (tw == B_COMPLEX || tw == B_DCOMPLEX) {
        int kind = complex_kind(tw);
        // A complex constant has no single machine type, so both parts are loaded from one pooled
        // segment, the imaginary one into yXl.imag.
        return yQuarnSegLoad(pool_complex(l, kind), 0, kind, ySize[kind]);
    }
    if (tw == B_LABELNO) {
        int r = yEmit(gr::Eca, labelOfLeaf(l), 0);
        yXl.type = MrInt;
        yXl.uns = true;
        return r;
    }
    yFatal("?? Bad tword /None in xlate()");
}

int store_complex(int kind, int real, int imag, int base, int disp)
{
    unsigned op = kind == MrFloat ? gr::Stfc : gr::Stdc;
    yEmit(op, real, base, disp);
    yEmit(op, imag, base, disp + ySize[kind]);
    return -1;
}

std::uint32_t node_align(const Node *n)
{
    return n->tag() == TAG_LEAF ? static_cast<const Leaf *>(n)->type.align : static_cast<const Triple *>(n)->type.align;
}
}  // namespace

unsigned loadOp(int type)
{
    static const unsigned ops[] = {gr::Ldic, gr::Ldlc, gr::Ldfc, gr::Lddc, gr::Ldxc, gr::Ldbc, gr::Uldbc, gr::Ldhc, gr::Uldhc};
    XASSERT(type >= 0 && type <= MrUHalf);
    return ops[type];
}

unsigned storeOp(int type)
{
    // Signed and unsigned share a store, since only loads have to choose how to extend.
    static const unsigned ops[] = {gr::Stic, gr::Stlc, gr::Stfc, gr::Stdc, gr::Stxc, gr::Stbc, gr::Stbc, gr::Sthc, gr::Sthc};
    XASSERT(type >= 0 && type <= MrUHalf);
    return ops[type];
}

int yQuarnSegLoad(int seg, int offset, int type, int second)
{
    int a = yEmit(gr::Eda, seg, 0);
    mark_load();
    int r = yEmit(loadOp(type), a, offset);
    if (second)
        yXl.imag = yEmit(loadOp(type), a, offset + second);
    return r;
}

int loadConstant(const void *bytes, int type)
{
    // The unit is the whole size, so the constant is swapped as a single number.
    int seg = ySeConst(bytes, static_cast<std::uint32_t>(ySize[type]), yAlign[type], static_cast<std::uint32_t>(ySize[type]));
    return yQuarnSegLoad(seg, 0, type, 0);
}

int leafAddress(Leaf *l)
{
    XASSERT((l->cls() == VAR || l->cls() == ADDR_CONST) && !is_dreg(l));
    if (in_frame(l)) {
        XASSERT(l->loc.seg->cls == AUTO_SEG || l->loc.seg->cls == ARG_SEG);
        return yEmit(gr::Addic, 4, l->loc.offset + l->loc.seg->offset);
    }
    return yEmit(gr::Eda, variableSegment(l), l->loc.offset);
}

int varBase(Leaf *l, int extra)
{
    XASSERT(l->cls() == VAR);
    // For offset 8 in a frame segment at -24 and no extra, the result is base 4 with displacement
    // -16.
    yXl.disp = extra + l->loc.offset;
    if (in_frame(l)) {
        yXl.disp += l->loc.seg->offset;
        return 4;
    }
    // Held across the two calls, so the caller finds this displacement in yXl.disp and not one
    // they left there.
    int disp = yXl.disp;
    int base = yEmit(gr::Eda, variableSegment(l), 0);
    yXl.disp = disp;
    return base;
}

int xlateLeaf(Leaf *l)
{
    MrClass c{yXl.type, yXl.uns};
    switch (l->cls()) {
    case ADDR_CONST:
        return leafAddress(l);
    case VAR: {
        if (c.type != MrNone) {
            // Normally the count ends above 0 and nothing is marked; when xlateBfext() has just
            // set -1 it becomes 0 here and the load is marked.
            ++marker;
            int r = loadVariable(l, c.type, 0);
            --marker;
            return r;
        }
        std::uint32_t tw = l->type.tword;
        if ((tw_basic(tw) == B_STRTY && tw_outer(tw) == 0) || tw_outer(tw) == M_ARY)
            return leafAddress(l);
        if (tw == B_COMPLEX || tw == B_DCOMPLEX) {
            int kind = complex_kind(tw);
            return loadVariable(l, kind, ySize[kind]);
        }
        if (tw == B_STRING) {
            // Loads just the first character, sign-extended, and reports it as an int.
            int r = loadVariable(l, MrSByte, 0);
            yXl.type = MrInt;
            yXl.uns = false;
            return r;
        }
        yFatal("Unexpected tword /VAR_LEAF, xlate()");
    }
    case CONST:
        return constLeaf(l, c.type);
    default:
        xlateAssert(__LINE__);
    }
}

int xlateAddrof(Triple *t)
{
    Leaf *l = as_leaf(t->left);
    XASSERT(l);
    int r;
    if (l->cls() != CONST) {
        r = leafAddress(l);
    } else if (tw_outer(l->type.tword) == M_PTR && tw_outer(tw_strip(l->type.tword)) == M_FTN) {
        r = yEmit(gr::Era, entryOfName(l));
    } else {
        // A constant has no storage of its own, so its bytes go into the pool and the address is
        // that of the pooled segment.
        MrClass c = mrTypeOf(l);
        std::uint32_t tw = l->type.tword;
        int seg;
        if (c.type == MrInt) {
            seg = ySeConst(&l->val.low, 4, 2, 4);
        } else if (c.type == MrLong) {
            std::uint32_t words[2] = {l->val.low, l->val.high};
            seg = ySeConst(words, 8, 2, 8);
        } else if (c.type >= MrFloat && c.type <= MrExt) {
            seg = ySeConst(floatConstText(l, 0, c.type), static_cast<std::uint32_t>(ySize[c.type]), yAlign[c.type],
                           static_cast<std::uint32_t>(ySize[c.type]));
        } else if (c.type != MrNone) {
            std::uint16_t v = static_cast<std::uint16_t>(narrow_value(l, c.type));
            seg = ySeConst(&v, static_cast<std::uint32_t>(ySize[c.type]), yAlign[c.type],
                           static_cast<std::uint32_t>(ySize[c.type]));
        } else if (tw == B_COMPLEX || tw == B_DCOMPLEX) {
            seg = pool_complex(l, complex_kind(tw));
        } else if (tw == B_STRING) {
            seg = ySeConst(l->val.text, l->type.size, yQuarnAlign(l->type.align), 1);
        } else {
            yFatal("Bad const type");
        }
        r = yEmit(gr::Eda, seg, 0);
    }
    // Whatever the operand's type, the result is an address.
    yXl.type = MrInt;
    yXl.uns = true;
    return r;
}

int xlateFetch(Triple *t)
{
    MrClass c{yXl.type, yXl.uns};
    if (c.type != MrNone) {
        ++marker;
        int a = xlate(t->left);
        --marker;
        mark_load();
        int r = yEmit(loadOp(c.type), a, 0);
        yXl.type = c.type;
        yXl.uns = c.uns;
        return r;
    }
    std::uint32_t tw = t->type.tword;
    int a = xlate(t->left);
    if ((tw_basic(tw) == B_STRTY && tw_outer(tw) == 0) || tw_outer(tw) == M_ARY) {
        yXl.type = MrNone;
        return a;
    }
    if (tw == B_COMPLEX || tw == B_DCOMPLEX) {
        int kind = complex_kind(tw);
        int r = yEmit(loadOp(kind), a, 0);
        yXl.imag = yEmit(loadOp(kind), a, ySize[kind]);
        yXl.type = MrNone;
        return r;
    }
    if (tw == B_STRING) {
        int r = yEmit(gr::Ldbc, a, 0);
        yXl.type = MrInt;
        yXl.uns = false;
        return r;
    }
    yFatal("Bad tword /OT(IFETCH, False), xlate()");
}

int xlateStore(Triple *t)
{
    MrClass c = mrTypeOf(t);
    bool assign = t->op == OP_ASSIGN;
    if (c.type != MrNone) {
        // The value comes first, so yXl.disp from varBase() is still unspoilt when the store is
        // emitted.
        int v = xlate(t->right);
        if (!assign) {
            int a = xlate(t->left);
            yEmit(storeOp(c.type), v, a, 0);
            return -1;
        }
        Leaf *l = as_leaf(t->left);
        XASSERT(l && l->cls() == VAR);
        if (is_dreg(l)) {
            std::int32_t slot;
            int reg = registerVariable(l, slot);
            bool wide = l->type.size > 4;
            if (reg == -1) {
                yEmit(wide ? gr::Stlc : gr::Stic, v, 4, slot);
            } else {
                // Makes the move below deliver its result in the variable's own register, so no
                // other emit may come between.
                yForcedEmitResult = reg;
                yEmit(wide ? gr::Movl : gr::Movi, v);
            }
            return -1;
        }
        int base = varBase(l, 0);
        yEmit(storeOp(c.type), v, base, yXl.disp);
        return -1;
    }
    const Node *value = t->right;
    std::uint32_t tw = value->tag() == TAG_LEAF ? static_cast<const Leaf *>(value)->type.tword
                                                 : static_cast<const Triple *>(value)->type.tword;
    if ((tw_basic(tw) == B_STRTY && tw_outer(tw) == 0) || tw_outer(tw) == M_ARY) {
        int source = xlate(t->right);
        int dest = xlate(t->left);
        Leaf *l = as_leaf(t->left);
        std::uint32_t size = assign ? l->type.size : t->type.size;
        // A copy may move only units that both sides allow and that divide the size: alignment 4
        // with size 6 falls to 2.
        std::uint32_t align = std::min(assign ? l->type.align : t->type.align, node_align(t->right));
        while (align > 1 && size % align != 0)
            align /= 2;
        yEmit(gr::Mov0 + copy_class(align), dest, source, static_cast<int>(size));
        return -1;
    }
    if (tw == B_COMPLEX || tw == B_DCOMPLEX) {
        int kind = complex_kind(tw);
        // The imaginary register must be read before the next translation replaces it.
        int real = xlate(t->right), imag = yXl.imag;
        if (assign) {
            int base = varBase(as_leaf(t->left), 0);
            return store_complex(kind, real, imag, base, yXl.disp);
        }
        return store_complex(kind, real, imag, xlate(t->left), 0);
    }
    yFatal(assign ? "Bad tword /OT(ASSIGN, False), xlate()" : "Bad tword /OT(ISTORE, False), xlate()");
}

namespace {
// The low 6 bits are the offset, the next 7 the width: 0x203 is offset 3, width 8.
int field_offset(const Triple *t) { return t->bits & 0x3f; }
int field_width(const Triple *t) { return (t->bits >> 6) & 0x7f; }
bool unsigned_field(std::uint32_t tw) { return tw == B_UCHAR || tw == B_USHORT || tw == B_UNSIGNED || tw == B_ULONG; }
}

int xlateBfext(Triple *t)
{
    MrClass c{yXl.type, yXl.uns};
    int o = field_offset(t), w = field_width(t);
    int bits = static_cast<int>(t->type.size) * 8;
    int saved = marker;
    if (yDebug && w < bits)
        marker = -1;
    int word = xlate(t->left);
    marker = saved;
    // a char or short word may be loaded with the other signedness than the field is read with
    bool byte = c.type == MrSByte || c.type == MrUByte, half = c.type == MrSHalf || c.type == MrUHalf;
    bool resigned = yXl.type != c.type;
    XASSERT(!resigned || (byte && (yXl.type == MrSByte || yXl.type == MrUByte)) ||
            (half && (yXl.type == MrSHalf || yXl.type == MrUHalf)));
    yXl.type = c.type;
    yXl.uns = c.uns;
    // With the full width there is nothing to cut out, only the extension to redo in the wanted
    // signedness.
    if (w == bits && resigned) {
        bool zero = c.type == MrUByte || c.type == MrUHalf;
        return yEmit(byte ? (zero ? gr::Zextb : gr::Sextb) : (zero ? gr::Zexth : gr::Sexth), word);
    }
    if (w == bits)
        return word;
    XASSERT(w < bits);
    std::uint32_t tw = t->type.tword;
    if (unsigned_field(tw)) {
        // The field reaches the top of the word, so one shift both moves it down and clears the
        // rest: offset 24, width 8 shifts by 24.
        if (o + w == 32)
            return yEmit(gr::Srlic, word, 32 - w);
        int r = o > 0 ? yEmit(gr::Srlic, word, o) : word;
        if (w == 8)
            return yEmit(gr::Zextb, r);
        if (w == 16)
            return yEmit(gr::Zexth, r);
        // Offset 3 and width 5 shift by 3 and mask with 0x1f.
        return yEmit(gr::Andic, r, static_cast<int>((1u << w) - 1));
    }
    XASSERT(tw == B_CHAR || tw == B_SHORT || tw == B_INT || tw == B_LONG);
    if (o == 0 && w == 8)
        return yEmit(gr::Sextb, word);
    if (o == 0 && w == 16)
        return yEmit(gr::Sexth, word);
    // The left shift brings the field's top bit to bit 31 and the arithmetic right shift spreads
    // it: offset 4, width 3 shift left by 25 and right by 29, so bits 101 read as -3.
    int r = o + w != 32 ? yEmit(gr::Shlic, word, 32 - (o + w)) : word;
    return yEmit(gr::Sraic, r, 32 - w);
}

namespace {
// Stores the value of T's right operand into the W-bit field of T at BASE + DISP, whose unit
// has machine type TYPE: a whole byte or half-word directly, else merged into the unit.
void bitFieldInsert(Triple *t, int type, int w, int base, int disp)
{
    int o = field_offset(t);
    int v = xlate(t->right);
    // A field that is an aligned half-word or byte needs no read of its neighbours; offset 16 is
    // stored at disp + 2.
    if (w == 16 && o % 16 == 0) {
        yEmit(gr::Sthc, v, base, disp + o / 8);
        return;
    }
    if (w == 8 && o % 8 == 0) {
        yEmit(gr::Stbc, v, base, disp + o / 8);
        return;
    }
    unsigned load = loadOp(type), store = storeOp(type);
    std::uint32_t mask = (1u << w) - 1;
    // Extra high bits of the value would spill into the neighbouring fields. Width 3 at offset 4:
    // 13 is cut to 5 and shifted to 0x50, the mask becomes 0x70, and an old 0xff turns into 0x8f
    // and then 0xdf.
    int bits_new = w == 8 ? yEmit(gr::Zextb, v) : w == 16 ? yEmit(gr::Zexth, v) : yEmit(gr::Andic, v, static_cast<int>(mask));
    if (o > 0) {
        bits_new = yEmit(gr::Shlic, bits_new, o);
        mask <<= o;
    }
    // Marks the read of the old unit, so it must stay directly before that load.
    if (yDebug)
        yX1 = 1;
    int old = yEmit(load, base, disp);
    int kept = yEmit(gr::Andic, old, static_cast<int>(~mask));
    int merged = yEmit(gr::Ori, kept, bits_new);
    yEmit(store, merged, base, disp);
}
}  // namespace

int xlateBfins(Triple *t)
{
    // the word is an int, or the byte or half-word unit of a char or short field
    MrClass c{yXl.type, yXl.uns};
    XASSERT(c.type == MrInt || (c.type >= MrSByte && c.type <= MrUHalf));
    unsigned store = storeOp(c.type);
    int w = field_width(t);
    int bits = static_cast<int>(t->type.size) * 8;
    bool through_address = t->op == OP_IBFINS;
    // A width of 0 is taken as the whole unit, so no merge is done.
    if (w == bits || w == 0) {
        int v = xlate(t->right);
        if (through_address) {
            yEmit(store, v, xlate(t->left), 0);
            return -1;
        }
        int base = varBase(as_leaf(t->left), 0);
        yEmit(store, v, base, yXl.disp);
        return -1;
    }
    int base, disp;
    if (through_address) {
        base = xlate(t->left);
        disp = 0;
    } else {
        base = varBase(as_leaf(t->left), 0);
        // Copied, because translating the value in bitFieldInsert() can change yXl.disp.
        disp = yXl.disp;
    }
    bitFieldInsert(t, c.type, w, base, disp);
    return -1;
}

int arrayLoc(Triple *t)
{
    // the right operand: rank + 1, element size, then one subindex per dimension
    std::vector<Node *> v;
    if (Triple *last = as_triple(t->right)) {
        // The list is circular and the operand points at its last item, so last->next is the
        // first.
        Triple *p = last->next;
        for (;;) {
            v.push_back(p->left);
            if (p == last)
                break;
            p = p->next;
        }
    }
    XASSERT(v.size() >= 2 && is_int_const(v[0]) && is_int_const(v[1]));
    int n = static_cast<int>(static_cast<Leaf *>(v[0])->val.low) - 1;
    int elt = static_cast<int>(static_cast<Leaf *>(v[1])->val.low);
    XASSERT(n >= 1 && static_cast<int>(v.size()) == n + 2);
    auto sub = [&](int j) {
        Triple *s = as_triple(v[2 + j]);
        XASSERT(s && s->op == OP_SUBINDEX);
        return s;
    };
    auto extent = [&](int j) {
        Triple *d = as_triple(sub(j)->right);
        XASSERT(d && d->op == OP_DIMINFO);
        return d->right;
    };
    // Works from the last subscript to the first: x = sub(j - 1) + extent(j) * x. With subscripts
    // 2 and 3, extent(1) = 10 and 4-byte elements, x is 3, then 32, and the address is base + 128.
    int x = xlate(sub(n - 1)->left);
    for (int j = n - 1; j >= 1; --j) {
        int e = xlate(extent(j));
        int m = yEmit(gr::Muli, e, x);
        x = yEmit(gr::Addi, xlate(sub(j - 1)->left), m);
    }
    // The first dimension needs no multiplier; its slot carries the array's base address instead.
    int base = xlate(extent(0));
    int r = yEmit(gr::Addi, base, yEmitIc(gr::Muli, x, elt));
    yXl.type = MrInt;
    yXl.uns = true;
    return r;
}

void yRefreshOperands()
{
    // The map holds segment numbers, so it has to be emptied along with ySeg.
    own_segments.clear();
}
