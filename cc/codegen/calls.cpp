// Calls: the callee, the arguments evaluated and then passed, the call operator, structure
// results in batch temporaries, and the intrinsic routines.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "intrinsics.h"
#include "sasexec.h"
#include "temps.h"
#include "xlate.h"
#include "ysupport.h"

using namespace ir;

namespace {
// Turns a call node into instructions. The callee is settled first, as a known entry, an
// intrinsic's own operator or a computed value; then the arguments are evaluated, after that they
// are passed, and last comes the call operator chosen by result type. Between the two argument
// loops each parameter node carries its argument's register and machine type, overwriting its tree
// type. Structure results and complex values held in registers go through batch temporaries.
const yIntrinsic short_table[] = {{"__builtin_alloca", RecipeAlloca, nullptr}};
// Both tables are searched by halving, so entries must stay in strcmp order: underscore sorts
// before the small letters, and pow_10d before pow_2d.
const yIntrinsic full_table[] = {
    {"__builtin_alloca", RecipeAlloca, nullptr}, {"d_abs", RecipeAbsd, nullptr}, {"d_acos", RecipeRename, "__acos"},
    {"d_asin", RecipeRename, "__asin"}, {"d_atan", RecipeRename, "__atan"}, {"d_cos", RecipeRename, "__cos"},
    {"d_cosh", RecipeRename, "__cosh"}, {"d_exp", RecipeRename, "__exp"}, {"d_int", RecipeRename, "__aint"},
    {"d_lg10", RecipeRename, "__log10"}, {"d_lg2", RecipeRename, "__log2"}, {"d_log", RecipeRename, "__log"},
    {"d_nint", RecipeRename, "__anint"}, {"d_sin", RecipeRename, "__sin"}, {"d_sinh", RecipeRename, "__sinh"},
    {"d_sqr", RecipeMuld, nullptr}, {"d_sqrt", RecipeSqrtd, nullptr}, {"d_tan", RecipeRename, "__tan"},
    {"d_tanh", RecipeRename, "__tanh"}, {"i_nint", RecipeRename, "__nintf"}, {"pow_10d", RecipeRename, "__exp10"},
    {"pow_10r", RecipeRename, "__exp10f"}, {"pow_2d", RecipeRename, "__exp2"}, {"pow_2r", RecipeRename, "__exp2f"},
    {"r_abs", RecipeAbsf, nullptr}, {"r_acos", RecipeRename, "__acosf"}, {"r_asin", RecipeRename, "__asinf"},
    {"r_atan", RecipeRename, "__atanf"}, {"r_cos", RecipeRename, "__cosf"}, {"r_cosh", RecipeRename, "__coshf"},
    {"r_exp", RecipeRename, "__expf"}, {"r_int", RecipeRename, "__aintf"}, {"r_lg10", RecipeRename, "__log10f"},
    {"r_lg2", RecipeRename, "__log2f"}, {"r_log", RecipeRename, "__logf"}, {"r_nint", RecipeRename, "__anintf"},
    {"r_sin", RecipeRename, "__sinf"}, {"r_sinh", RecipeRename, "__sinhf"}, {"r_sqr", RecipeMulf, nullptr},
    {"r_sqrt", RecipeSqrtf, nullptr}, {"r_tan", RecipeRename, "__tanf"}, {"r_tanh", RecipeRename, "__tanhf"},
};

// The entries of the float and double complex division routines, in that order; -1 means not yet
// declared.
int complex_entries[2] = {-1, -1};

bool is_aggregate(std::uint32_t tw) { return (tw_basic(tw) == B_STRTY && tw_outer(tw) == 0) || tw_outer(tw) == M_ARY; }
// The whole type word is compared, so a pointer to a complex value does not count.
bool is_complex(std::uint32_t tw) { return tw == B_COMPLEX || tw == B_DCOMPLEX; }

int inlineIntrinsic(Node *args, unsigned op)
{
    Triple *param = as_triple(args);
    // Parameters form a circular list, so a node that is its own next is the only argument.
    XASSERT(param && param->op == OP_PARAM && param->next == param);
    int x = xlate(param->left);
    // A two-operand operator gets the same register twice, which is how the square routines become
    // a multiplication: d_sqr of 3 is 3 times 3, with the argument evaluated once.
    int r = yOptab[op][0] == 2 ? yEmit(op, x, x) : yEmit(op, x);
    return r;
}

std::vector<Triple *> params(Node *last)
{
    std::vector<Triple *> out;
    Triple *t = as_triple(last);
    if (!t)
        return out;
    // LAST is the end of the circular list and its next is the start, so the result runs from the
    // first node to LAST. A null list gives an empty vector.
    for (Triple *p = t->next;; p = p->next) {
        XASSERT(p->op == OP_PARAM);
        out.push_back(p);
        if (p == t)
            break;
    }
    return out;
}
}  // namespace

const yIntrinsic *lookupIntrinsic(const Leaf *l)
{
    // The low four bits choose the table: 1 the full one, 0 the one with alloca alone, and any
    // other value turns intrinsics off.
    int selector = l->flags1 & 0xf;
    const yIntrinsic *begin, *end;
    if (selector == 1) {
        begin = std::begin(full_table);
        end = std::end(full_table);
    } else if (selector == 0) {
        begin = std::begin(short_table);
        end = std::end(short_table);
    } else {
        return nullptr;
    }
    const char *name = leaf_name(l);
    auto it = std::lower_bound(begin, end, name,
                               [](const yIntrinsic &e, const char *n) { return std::strcmp(e.name, n) < 0; });
    // The search stops at the first name not below the one wanted, so equality must still be
    // checked.
    return it != end && std::strcmp(it->name, name) == 0 ? it : nullptr;
}

int batchTempAddress(std::uint32_t size, int align)
{
    yTemp *t = yGetBatchTemp(size, align);
    return yEmit(gr::Addic, 4, t->offset);
}

int complexDivEntry(int kind)
{
    int &e = complex_entries[kind == MrFloat ? 0 : 1];
    // Declared at first need, so a unit that never divides complex numbers does not name the
    // routine.
    if (e == -1)
        e = yDeclareCallee(kind == MrFloat ? "__Fc_div" : "__Fz_div");
    return e;
}

void yRefreshXlate() { complex_entries[0] = complex_entries[1] = -1; }

int generateCall(Triple *t, int type)
{
    yLabelSinceCall = false;
    int callee;
    bool direct = false;
    if (Leaf *f = as_leaf(t->left); f && f->cls() == CONST) {
        XASSERT(tw_outer(f->type.tword) == M_PTR && tw_outer(tw_strip(f->type.tword)) == M_FTN);
        direct = true;
        if (const yIntrinsic *in = lookupIntrinsic(f)) {
            // Indexed by the recipe, so the order here must follow the recipe values that come
            // before RecipeRename.
            static const unsigned ops[] = {gr::Alloca, gr::Absd, gr::Muld, gr::Sqrtd, gr::Absf, gr::Mulf, gr::Sqrtf};
            if (in->recipe == RecipeRename) {
                callee = yDeclareCallee(in->replacement);
            } else if (in->recipe >= RecipeAlloca && in->recipe < RecipeRename) {
                // No call operator is emitted on this path, so the flag cleared at the start is
                // set again.
                yLabelSinceCall = true;
                int r = inlineIntrinsic(t->right, ops[in->recipe]);
                mrTypeOf(t);
                return r;
            } else {
                yFatal("Bad recipe in generateCall()");
            }
        } else {
            callee = entryOfName(f);
        }
    } else {
        callee = xlate(t->left);
    }
    std::uint32_t tw = t->type.tword;
    bool stcall = (t->flags & TR_STCALL) || (t->op == OP_FCALL && tw_basic(tw) == B_STRTY && tw_outer(tw) == 0);
    auto args = params(t->right);
    // Every argument is evaluated before the first is passed. In f(a, g(b)) the inner call would
    // otherwise pass b in the midst of f's own arguments.
    for (Triple *p : args) {
        int r = xlate(p->left);
        int mt = yXl.type;
        Node *a = p->left;
        std::uint32_t atw = a->tag() == TAG_LEAF ? static_cast<Leaf *>(a)->type.tword : static_cast<Triple *>(a)->type.tword;
        // A complex value arrives as two registers, the second in yXl.imag, which is saved before
        // more code is made. Both parts go to a temporary, for float 8 bytes with the imaginary
        // part at 4, and the value is then passed as a block from that address.
        if (mt == MrNone && is_complex(atw)) {
            int kind = atw == B_COMPLEX ? MrFloat : MrDouble;
            int imag = yXl.imag;
            int address = batchTempAddress(2 * ySize[kind], yAlign[kind]);
            unsigned st = kind == MrFloat ? gr::Stfc : gr::Stdc;
            yEmit(st, r, address, 0);
            yEmit(st, imag, address, ySize[kind]);
            r = address;
        }
        // From here on the parameter's type word holds a machine type, so tree type tests must use
        // the argument node instead.
        p->number = r;
        p->type.tword = static_cast<std::uint32_t>(mt);
    }
    for (Triple *p : args) {
        int mt = static_cast<int>(p->type.tword);
        Node *a = p->left;
        if (mt >= MrInt && mt <= MrUHalf) {
            static const unsigned yPassOp[] = {gr::Passi, gr::Passl, gr::Passf, gr::Passd, gr::Passx};
            yEmit(yPassOp[mr_base(mt)], p->number);
        } else if (mt == MrNone) {
            // Size and alignment come from the argument itself; the alignment picks the variant of
            // the block pass operator.
            const IrType &at = a->tag() == TAG_LEAF ? static_cast<Leaf *>(a)->type : static_cast<Triple *>(a)->type;
            XASSERT(is_complex(at.tword) || is_aggregate(at.tword));
            yEmit(gr::Pass0 + copy_class(at.align), p->number, static_cast<int>(at.size));
        } else {
            yFatal("Unexpected type in generateCall()");
        }
    }
    int result = -1;
    if (stcall) {
        int cls = copy_class(t->type.align);
        // The temporary is made even when the result goes unused, because the call operator takes
        // its address. Only OP_FCALL hands that address back.
        int address = batchTempAddress(t->type.size, cls);
        yEmit((direct ? gr::Call0 : gr::Icall0) + cls, address, callee, static_cast<int>(t->type.size));
        if (t->op == OP_FCALL)
            result = address;
    } else if (t->op == OP_SCALL) {
        std::uint32_t b = tw_basic(tw);
        // Tells the call operator whether the result being discarded is a floating value.
        int floating = tw_outer(tw) == 0 && (b == B_FLOAT || b == B_DOUBLE || b == B_LDOUBLE) ? 1 : 0;
        yEmit(direct ? gr::Call : gr::Icall, callee, floating);
    } else {
        XASSERT(type != MrNone);
        static const unsigned calls[] = {gr::Calli, gr::Calll, gr::Callf, gr::Calld, gr::Callx};
        static const unsigned icalls[] = {gr::Icalli, gr::Icalll, gr::Icallf, gr::Icalld, gr::Icallx};
        result = yEmit((direct ? calls : icalls)[mr_base(type)], callee);
    }
    // Called for its effect alone, after the arguments, whose translation left their own types in
    // yXl.
    mrTypeOf(t);
    return result;
}
