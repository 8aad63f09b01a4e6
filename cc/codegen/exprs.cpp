// Expressions: arithmetic with immediate forms and unsigned variants, comparisons,
// conversions, complex arithmetic and conditional branches.
#include <cstring>

#include "xlate.h"
#include "ysupport.h"

using namespace ir;

namespace {
using namespace gr;
// Marks a type for which an operator has no grist instruction. table_op() makes it a fatal error,
// while xlateConv() takes it to mean that no conversion has to be emitted.
constexpr unsigned No = gr::N_OPS;
// By OrrelIR operator, then base machine type i l f d x.
const unsigned arith[][5] = {
    {Addi, Addl, Addf, Addd, Addx}, {Subi, Subl, Subf, Subd, Subx}, {Muli, Mull, Mulf, Muld, Mulx},
    {Divi, Divl, Divf, Divd, Divx}, {Remi, Reml, No, No, No}, {Andi, Andl, No, No, No}, {Ori, Orl, No, No, No},
    {Xori, Xorl, No, No, No}, {Shli, Shll, No, No, No}, {Srai, Sral, No, No, No},
};
// Rows run eq ne le lt ge gt and are indexed by the operator minus OP_EQ, so they must stay in
// step with the order of the OP_ constants, as must those of the branch tables.
const unsigned compare[][5] = {
    {Reqi, Reql, Reqf, Reqd, Reqx}, {Rnei, Rnel, Rnef, Rned, Rnex}, {Rlei, Rlel, Rlef, Rled, Rlex},
    {Rlti, Rltl, Rltf, Rltd, Rltx}, {Rgei, Rgel, Rgef, Rged, Rgex}, {Rgti, Rgtl, Rgtf, Rgtd, Rgtx},
};
const unsigned minmax[][5] = {{Mini, Minl, Minf, Mind, Minx}, {Maxi, Maxl, Maxf, Maxd, Maxx}};
const unsigned negs[5] = {Negi, Negl, Negf, Negd, Negx};
// Indexed by source type, then target type. The diagonal is empty because a value already of the
// right base type needs no instruction.
const unsigned conversions[5][5] = {
    {No, Cnvil, Cnvif, Cnvid, Cnvix}, {Cnvli, No, Cnvlf, Cnvld, Cnvlx}, {Cnvfi, Cnvfl, No, Cnvfd, Cnvfx},
    {Cnvdi, Cnvdl, Cnvdf, No, Cnvdx}, {Cnvxi, Cnvxl, Cnvxf, Cnvxd, No},
};
// eq ne le lt ge gt: i, i unsigned, l, l unsigned, f, d, x
const unsigned branches[6][7] = {
    {Cbreqi, Cbreqi, Cbreql, Cbreql, Cbreqf, Cbreqd, Cbreqx}, {Cbrnei, Cbrnei, Cbrnel, Cbrnel, Cbrnef, Cbrned, Cbrnex},
    {Cbrlei, Cbrleui, Cbrlel, Cbrleul, Cbrlef, Cbrled, Cbrlex}, {Cbrlti, Cbrltui, Cbrltl, Cbrltul, Cbrltf, Cbrltd, Cbrltx},
    {Cbrgei, Cbrgeui, Cbrgel, Cbrgeul, Cbrgef, Cbrged, Cbrgex}, {Cbrgti, Cbrgtui, Cbrgtl, Cbrgtul, Cbrgtf, Cbrgtd, Cbrgtx},
};
const unsigned immediate_branches[2][6] = {
    {Cbreqic, Cbrneic, Cbrleic, Cbrltic, Cbrgeic, Cbrgtic}, {Cbreqic, Cbrneic, Cbrleuic, Cbrltuic, Cbrgeuic, Cbrgtuic},
};
// This mirrors the relation and does not negate it: 5 < x is row 3, swapped[3] is 5, and the
// branch tests x > 5.
const int swapped[6] = {0, 1, 4, 5, 2, 3};  // eq ne le lt ge gt with the operands exchanged

unsigned table_op(const unsigned (*table)[5], int row, int type)
{
    unsigned op = table[row][mr_base(type)];
    if (op == No)
        yFatal("Unexpected <op, type> pair in xlate()");
    return op;
}

// Finds a node's machine type without translating it. yXl is saved and put back because it carries
// results between xlate() and its callers, and a query must not disturb them.
MrClass class_of(Node *n)
{
    XlateCells saved = yXl;
    MrClass c = mrTypeOf(n);
    yXl = saved;
    return c;
}

std::uint32_t tword(const Node *n)
{
    return n->tag() == TAG_LEAF ? static_cast<const Leaf *>(n)->type.tword : static_cast<const Triple *>(n)->type.tword;
}
std::uint32_t tsize(const Node *n)
{
    return n->tag() == TAG_LEAF ? static_cast<const Leaf *>(n)->type.size : static_cast<const Triple *>(n)->type.size;
}

// Valid for a constant leaf alone, since the cast is unchecked; callers test the node first.
int const_value(Node *n) { return static_cast<int>(static_cast<Leaf *>(n)->val.low); }

// The type of each half of a complex value. yXl.type is MrNone for such values, so the kind has to
// come from the node's own type word.
int complexKind(Node *n)
{
    std::uint32_t tw = tword(n);
    XASSERT(tw == B_COMPLEX || tw == B_DCOMPLEX);
    return tw == B_COMPLEX ? MrFloat : MrDouble;
}

// x in a register of 32 bits: bytes and halfwords widened.
int value32(Node *n)
{
    // xlate() must finish before yXl.type is read, because it sets that cell. Written as two
    // arguments of one call, they would have no fixed order.
    int r = xlate(n);
    return widen(r, yXl.type);
}

// Translating operands overwrites yXl, so the result's type and signedness are stored last, just
// before the register goes back to the caller.
int finish(int reg, int type, bool uns)
{
    yXl.type = type;
    yXl.uns = uns;
    return reg;
}

// Emits an operation of type M whose operands may have another type. Immediate forms are tried
// when both are int; otherwise both operands go into registers. COMMUTATIVE allows a constant on
// the left to change sides.
int emitTwoOperand(Triple *t, unsigned op, int m, int operand_type, bool uns, bool commutative)
{
    if (uns)
        op = unsignedVariant(op);
    if (m == MrInt && operand_type == MrInt) {
        if (is_int_const(t->right)) {
            auto c = static_cast<std::uint32_t>(const_value(t->right));
            int left = xlate(t->left);
            // Zero also passes the bit test, so it is excluded first; otherwise the search for k
            // below would find no match. Being unsigned, c also admits 0x80000000, with k = 31.
            bool power = c > 0 && (c & (c - 1)) == 0;
            // For c = 8, k is 3: x / 8 becomes a shift right by 3 and x % 8 a mask with 7. Signed
            // operands stay out, as a shift would round -7 / 2 to -4 instead of -3.
            if (uns && power && (t->op == OP_DIV || t->op == OP_REMAINDER)) {
                int k = 0;
                while ((1u << k) != c)
                    ++k;
                return t->op == OP_DIV ? yEmit(Srlic, left, k) : yEmit(Andic, left, static_cast<int>(c - 1));
            }
            return yEmitIc(op, left, static_cast<int>(c));
        }
        if (commutative && is_int_const(t->left))
            return yEmitIc(op, xlate(t->right), const_value(t->left));
    }
    int left = value32(t->left);
    int right = value32(t->right);
    return yEmit(op, left, right);
}

int complexCompare(Triple *t)
{
    int kind = complexKind(t->left);
    // The imaginary register has to be copied before the right operand is translated, since that
    // replaces yXl.imag.
    int a = xlate(t->left), ai = yXl.imag;
    int b = xlate(t->right), bi = yXl.imag;
    unsigned op = table_op(compare, t->op == OP_EQ ? 0 : 1, kind);
    int r1 = yEmit(op, a, b), r2 = yEmit(op, ai, bi);
    // Complex values are equal when both halves are, hence the and; they differ when either half
    // does, hence the or.
    return yEmit(t->op == OP_EQ ? Andi : Ori, r1, r2);
}

// targets[1] when the condition holds, targets[0] when it fails: the label references of a
// circular list reached through its last element.
void branchTargets(Node *list, int targets[2])
{
    // The walk starts at last->next, the first element, and ends after the last. At most two
    // references are stored, but a third is still counted so that the assertion below rejects a
    // longer list.
    Node *refs[2];
    std::size_t n = 0;
    if (Triple *last = as_triple(list))
        for (Triple *p = last->next; n <= 2; p = p->next) {
            if (n < 2)
                refs[n] = p;
            ++n;
            if (p == last)
                break;
        }
    XASSERT(n == 1 || n == 2);
    // A target stays -1 when no reference carries its value.
    targets[0] = targets[1] = -1;
    for (std::size_t k = 0; k < n; ++k) {
        Triple *ref = as_triple(refs[k]);
        XASSERT(ref && ref->op == OP_LABELREF);
        Leaf *label = as_leaf(ref->left), *value = as_leaf(ref->right);
        XASSERT(label && value);
        targets[leaf_value(value) != 0 ? 1 : 0] = labelOfLeaf(label);
    }
}

void complexCbr(int which, int kind, int a, int ai, int b, int bi, const int targets[2])
{
    // WHICH is 0 for equal and 1 for not equal. Comparing 1+2i with 1+3i for equality, the real
    // parts do not branch away and the imaginary parts do not match, so control falls through to
    // the caller's jump to targets[0].
    unsigned ne = kind == MrFloat ? Cbrnef : Cbrned, eq = kind == MrFloat ? Cbreqf : Cbreqd;
    if (which == 0) {
        yEmit(ne, a, b, targets[0]);
        yEmit(eq, ai, bi, targets[1]);
    } else {
        yEmit(ne, a, b, targets[1]);
        yEmit(ne, ai, bi, targets[1]);
    }
}

bool integer_tword(std::uint32_t tw) { return tw == B_INT || tw == B_UNSIGNED || tw == B_LONG || tw == B_ULONG; }
bool unsigned_tword(std::uint32_t tw) { return tw == B_UNSIGNED || tw == B_ULONG; }

void cbr(Triple *c, Node *list)
{
    int targets[2];
    branchTargets(list, targets);
    int row = c->op - OP_EQ;
    std::uint32_t ltw = tword(c->left);
    bool leaf_right = c->right->tag() == TAG_LEAF && static_cast<Leaf *>(c->right)->cls() == CONST;
    bool leaf_left = c->left->tag() == TAG_LEAF && static_cast<Leaf *>(c->left)->cls() == CONST;
    // The immediate form needs a constant and four-byte integers on both sides. Bytes, halfwords
    // and wider types take the general path, which widens its operands.
    if (integer_tword(ltw) && tsize(c->left) == 4 && tsize(c->right) == 4 && (leaf_right || leaf_left)) {
        int uns = unsigned_tword(ltw) ? 1 : 0;
        if (leaf_right)
            yEmit(immediate_branches[uns][row], xlate(c->left), const_value(c->right), targets[1]);
        else
            yEmit(immediate_branches[uns][swapped[row]], xlate(c->right), const_value(c->left), targets[1]);
    } else {
        int a = xlate(c->left);
        // The left operand's type and imaginary register are saved now because translating the
        // right operand overwrites yXl.
        MrClass ca{yXl.type, yXl.uns};
        int ai = yXl.imag;
        int b = xlate(c->right);
        MrClass cb{yXl.type, yXl.uns};
        if (cb.type == MrNone) {
            // Complex numbers have no order, so just eq and ne are accepted.
            XASSERT(row <= 1);
            complexCbr(row, complexKind(c->left), a, ai, b, yXl.imag, targets);
        } else {
            a = widen(a, ca.type);
            b = widen(b, cb.type);
            int base = mr_base(ca.type);
            bool uns = ca.uns || cb.uns;
            // Picks the column from base type and signedness. An unsigned long operand gives
            // column 3, so a less-than in row 3 is Cbrltul; floating types use one column for both
            // cases.
            static const int column[5][2] = {{0, 1}, {2, 3}, {4, 4}, {5, 5}, {6, 6}};
            yEmit(branches[row][column[base][uns ? 1 : 0]], a, b, targets[1]);
        }
    }
    // The branches above name just the target for a true condition, so the false case needs this
    // jump after them.
    yEmit(Jmp, targets[0]);
}

int pooled_zero(int kind)
{
    // All zero bits mean zero for long and for the floating formats alike, so one buffer serves
    // each kind.
    unsigned char zero[12] = {};
    return loadConstant(zero, kind);
}

void truthBranch(Node *cond, Node *list)
{
    int targets[2];
    branchTargets(list, targets);
    int v = xlate(cond);
    MrClass c{yXl.type, yXl.uns};
    if (c.type == MrNone) {
        int kind = complexKind(cond);
        int vi = yXl.imag;
        int z = pooled_zero(kind);
        // A complex condition is true when either half is nonzero, so it is branched on as not
        // equal to 0+0i, with one zero register standing for both halves.
        complexCbr(1, kind, v, vi, z, z, targets);
    } else {
        v = widen(v, c.type);
        int base = mr_base(c.type);
        // an integer is tested against the constant 0, the others against a pooled zero
        static const unsigned ne[5] = {Cbrneic, Cbrnel, Cbrnef, Cbrned, Cbrnex};
        yEmit(ne[base], v, base == MrInt ? 0 : pooled_zero(base), targets[1]);
    }
    yEmit(Jmp, targets[0]);
}
}  // namespace

// An operator without a pair is fatal, so callers may pass just those listed. Equality tests and
// Cnvli map to themselves: signedness does not change them, and callers need not treat them apart.
unsigned unsignedVariant(unsigned op)
{
    static const unsigned pairs[][2] = {
        {Divi, Udivi}, {Divic, Udivic}, {Divl, Udivl}, {Remi, Uremi}, {Remic, Uremic}, {Reml, Ureml},
        {Mini, Umini}, {Minic, Uminic}, {Minl, Uminl}, {Maxi, Umaxi}, {Maxic, Umaxic}, {Maxl, Umaxl},
        {Rgei, Urgei}, {Rgeic, Urgeic}, {Rgel, Urgel}, {Rgti, Urgti}, {Rgtic, Urgtic}, {Rgtl, Urgtl},
        {Rlei, Urlei}, {Rleic, Urleic}, {Rlel, Urlel}, {Rlti, Urlti}, {Rltic, Urltic}, {Rltl, Urltl},
        {Srai, Srli}, {Sraic, Srlic}, {Sral, Srll}, {Ldb, Uldb}, {Ldbc, Uldbc}, {Ldh, Uldh}, {Ldhc, Uldhc},
        {Cnvdi, Ucnvdi}, {Cnvfi, Ucnvfi}, {Cnvid, Ucnvid}, {Cnvif, Ucnvif}, {Cnvdl, Ucnvdl}, {Cnvfl, Ucnvfl},
        {Cnvil, Ucnvil}, {Cnvix, Ucnvix}, {Cnvld, Ucnvld}, {Cnvlf, Ucnvlf}, {Cnvlx, Ucnvlx}, {Cnvxi, Ucnvxi},
        {Cnvxl, Ucnvxl}, {Cnvli, Cnvli}, {Reqi, Reqi}, {Reqic, Reqic}, {Reql, Reql}, {Rnei, Rnei},
        {Rneic, Rneic}, {Rnel, Rnel},
    };
    for (const auto &p : pairs)
        if (p[0] == op)
            return p[1];
    yFatal("Unexpected grist op in unsignedVariant() in xlate");
}

int xlateArith(Triple *t)
{
    // On entry yXl holds the type of the result. It is copied at once because translating the
    // operands overwrites it, and finish() puts it back at the end.
    MrClass c{yXl.type, yXl.uns};
    int m = mr_base(c.type);
    int r;
    switch (t->op) {
    case OP_PLUS: case OP_MULT: case OP_AND: case OP_OR: case OP_XOR: case OP_MINUS: {
        // The operator's distance from OP_PLUS is the row in arith, so both must keep the same
        // order.
        unsigned op = table_op(arith, t->op - OP_PLUS, m);
        // Subtraction is left out because 5 - x cannot be emitted as x with the immediate 5.
        bool commutative = t->op != OP_MINUS;
        if (m == MrInt && is_int_const(t->right)) {
            if (t->op == OP_MULT && const_value(t->right) == 1)
                r = xlate(t->left);
            else
                r = yEmitIc(op, value32(t->left), const_value(t->right));
        } else if (m == MrInt && commutative && is_int_const(t->left)) {
            if (t->op == OP_MULT && const_value(t->left) == 1)
                r = xlate(t->right);
            else
                r = yEmitIc(op, value32(t->right), const_value(t->left));
        } else {
            // The left operand gets its own statement so that its code comes first; the order of
            // two arguments of yEmit() would be unspecified.
            int a = value32(t->left);
            r = yEmit(op, a, value32(t->right));
        }
        break;
    }
    case OP_LSHIFT: case OP_RSHIFT: {
        unsigned op = table_op(arith, t->op == OP_LSHIFT ? 8 : 9, m);
        // An unsigned right shift must fill with zeros: 0x80000000 >> 4 is 0x08000000, where the
        // arithmetic shift gives 0xF8000000.
        if (t->op == OP_RSHIFT && c.uns)
            op = unsignedVariant(op);
        if (m == MrInt && is_int_const(t->right)) {
            r = yEmitIc(op, value32(t->left), const_value(t->right));
        } else {
            int a = value32(t->left);
            int n = xlate(t->right);
            // The count is brought to int by its own type, independent of the shifted value's: a
            // long is cut down, a byte or halfword widened.
            n = yXl.type == MrLong ? yEmit(Cnvli, n) : widen(n, yXl.type);
            r = yEmit(op, a, n);
        }
        break;
    }
    case OP_DIV: case OP_REMAINDER:
        // The left operand's type is passed beside the result type, as the immediate forms need
        // both to be int.
        r = emitTwoOperand(t, table_op(arith, t->op == OP_DIV ? 3 : 4, m), m, mr_base(class_of(t->left).type), c.uns,
                           false);
        break;
    case OP_MIN: case OP_MAX:
        r = emitTwoOperand(t, table_op(minmax, t->op == OP_MIN ? 0 : 1, m), m, mr_base(class_of(t->left).type),
                           c.uns, true);
        break;
    case OP_NOT: {
        MrClass o = class_of(t->left);
        XASSERT(mr_base(o.type) == MrInt && m == MrInt);
        int v = value32(t->left);
        // Logical not is a comparison with 0: 7 gives 0 and 0 gives 1. The result is a signed int,
        // so this case returns without the common finish().
        r = yEmit(Reqi, v, yEmit(Ei, 0));
        return finish(r, MrInt, false);
    }
    case OP_COMPL:
        if (m != MrInt && m != MrLong)
            yFatal("Unexpected <op, type> pair in xlate()");
        r = yEmit(m == MrInt ? Noti : Notl, value32(t->left));
        break;
    case OP_NEG:
        r = yEmit(negs[m], value32(t->left));
        break;
    default:
        yFatal("Unexpected <op, type> pair in xlate()");
    }
    return finish(r, c.type, c.uns);
}

int xlateCompare(Triple *t)
{
    MrClass l = class_of(t->left), rr = class_of(t->right);
    int r;
    if (l.type == MrNone) {
        XASSERT(t->op == OP_EQ || t->op == OP_NE);
        r = complexCompare(t);
    } else {
        int m = mr_base(l.type);
        bool eq = t->op == OP_EQ || t->op == OP_NE;
        unsigned op = table_op(compare, t->op - OP_EQ, m);
        // One unsigned side makes the whole comparison unsigned: -1 < 1u compares 0xFFFFFFFF with
        // 1 and is false. EQ also serves as the commutative flag, since an ordering cannot
        // exchange its operands without changing the operator.
        r = emitTwoOperand(t, op, m, m, l.uns || rr.uns, eq);
    }
    return finish(r, MrInt, false);
}

int xlateConv(Triple *t)
{
    MrClass target{yXl.type, yXl.uns};
    int x = xlate(t->left);
    int s = yXl.type;
    bool src_uns = yXl.uns;
    if (s == MrNone) {
        s = complexKind(t->left);
        // Converting complex to scalar keeps the real part; the imaginary register is handed to a
        // toss instruction.
        yEmit(s == MrFloat ? Tossf : Tossd, yXl.imag);
    }
    if (target.type != s && mr_narrow(s))
        x = widen(x, s);
    unsigned op = conversions[mr_base(s)][mr_base(target.type)];
    // With equal base types nothing is emitted. An int converted to a byte type keeps its
    // register, and yXl.type marks it as narrow so that users such as value32() widen it.
    if (op != No) {
        // Two conversions to unsigned types keep the signed instruction. A signed int going to
        // unsigned long must be sign-extended, so that -1 becomes all ones and not 0xFFFFFFFF. A
        // floating value going to a byte or halfword fits a signed int, as 200.0 does for an
        // unsigned byte.
        bool keeps = !src_uns && ((mr_base(s) == MrInt && mr_base(target.type) == MrLong) ||
                                  (s >= MrFloat && s <= MrExt && mr_narrow(target.type)));
        if (src_uns || (target.uns && !keeps))
            op = unsignedVariant(op);
        x = yEmit(op, x);
    }
    return finish(x, target.type, target.uns);
}

int xlateComplexConv(Triple *t)
{
    int k = complexKind(t);
    int x = xlate(t->left);
    int s = yXl.type;
    int imag;
    if (s == MrNone) {
        int sk = complexKind(t->left);
        imag = yXl.imag;
        // Both halves convert alike, and a source of the same kind passes through unchanged.
        if (sk != k) {
            x = yEmit(conversions[sk][k], x);
            imag = yEmit(conversions[sk][k], imag);
        }
    } else {
        x = widen(x, s);
        // A scalar becomes the real part, with zero of the target kind as the imaginary part.
        imag = pooled_zero(k);
        if (mr_base(s) != k)
            x = yEmit(conversions[mr_base(s)][k], x);
    }
    yXl.imag = imag;
    yXl.type = MrNone;
    return x;
}

int xlateComplex(Triple *t)
{
    int k = complexKind(t);
    int a = xlate(t->left), ai = yXl.imag;
    if (t->op == OP_NEG) {
        int r = yEmit(negs[k], a);
        yXl.imag = yEmit(negs[k], ai);
        yXl.type = MrNone;
        return r;
    }
    int b = xlate(t->right), bi = yXl.imag;
    int real, imag;
    switch (t->op) {
    case OP_PLUS: case OP_MINUS: {
        unsigned op = table_op(arith, t->op == OP_PLUS ? 0 : 1, k);
        real = yEmit(op, a, b);
        imag = yEmit(op, ai, bi);
        break;
    }
    case OP_MULT: {
        bool single = k == MrFloat;
        // Float products are formed in double, which holds the product of two floats exactly, and
        // the sums are rounded back at the end. Changing k makes the table lookups below choose
        // the double instructions.
        if (single) {
            a = yEmit(Cnvfd, a);
            ai = yEmit(Cnvfd, ai);
            b = yEmit(Cnvfd, b);
            bi = yEmit(Cnvfd, bi);
            k = MrDouble;
        }
        unsigned mul = table_op(arith, 2, k), add = table_op(arith, 0, k), sub = table_op(arith, 1, k);
        // (1+2i)(3+4i) gives ab = 3 and aibi = 8, so the real part is -5; abi = 4 and aib = 6 make
        // the imaginary part 10.
        int ab = yEmit(mul, a, b), aibi = yEmit(mul, ai, bi);
        real = yEmit(sub, ab, aibi);
        int abi = yEmit(mul, a, bi), aib = yEmit(mul, ai, b);
        imag = yEmit(add, abi, aib);
        if (single) {
            real = yEmit(Cnvdf, real);
            imag = yEmit(Cnvdf, imag);
        }
        break;
    }
    case OP_DIV: {
        int s = ySize[k];
        unsigned st = k == MrFloat ? Stfc : Stdc;
        // The temporary holds three complex values: quotient at 0, dividend at 2s, divisor at 4s.
        // With s = 8 that is 48 bytes, with the operands at 16 and 32. Their addresses are passed
        // in that order, and the quotient is loaded after the call.
        int tmp = batchTempAddress(static_cast<std::uint32_t>(6 * s), yAlign[k]);
        yEmit(st, a, tmp, 2 * s);
        yEmit(st, ai, tmp, 3 * s);
        yEmit(st, b, tmp, 4 * s);
        yEmit(st, bi, tmp, 5 * s);
        yEmit(Passi, tmp);
        yEmit(Passi, yEmit(Addic, tmp, 2 * s));
        yEmit(Passi, yEmit(Addic, tmp, 4 * s));
        yEmit(Call, complexDivEntry(k), 0);
        yLabelSinceCall = false;
        real = yEmit(loadOp(k), tmp, 0);
        imag = yEmit(loadOp(k), tmp, s);
        break;
    }
    default:
        yFatal("Unexpected <op, type> pair in xlate()");
    }
    yXl.imag = imag;
    yXl.type = MrNone;
    return real;
}

void xlateCbranch(Triple *t)
{
    Triple *c = as_triple(t->left);
    // A relational condition branches directly on its operands, without first making a 0 or 1 as
    // xlateCompare() does. Any other condition is tested for being nonzero. The range test relies
    // on the six relational operators being consecutive.
    if (c && c->op >= OP_EQ && c->op <= OP_GT)
        cbr(c, t->right);
    else
        truthBranch(t->left, t->right);
}
