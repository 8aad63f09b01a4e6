// Initialisers: the walk over the declared type with brace elision, each value placed at its
// bit offset, zero fill, string literals, arrays sized by their initialiser, and the choice of
// static data, a static image copied into an automatic, or an assignment.
#include "init.h"

#include <cstdio>
#include <string>
#include <vector>

#include "allo.h"
#include "code.h"
#include "cpass_msgs.h"
#include "decl.h"
#include "err.h"
#include "i18n.h"
#include "options.h"
#include "stmt.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace {
struct Frame {
    int index = 0;
    int count = 1;  // -1: an array without a bound
    Type type = 0;
    int braces = 0;
    bool bitfield = false;
    bool string_seen = false;
    std::uint64_t offset = 0;  // bits from the start of the object
    std::uint64_t size = 0;
};

enum Mode { STATIC_DATA = 1, IMAGE_SU = 2, IMAGE_STRING = 3, IMAGE_ARRAY = 4, ASSIGNMENT = 5 };

std::vector<Frame> stack;
int sym = 0;
int mode = STATIC_DATA;
bool first_pending = false;
std::uint64_t position = 0;
ND1 *image = nullptr;

bool ty_isunion(Type t) { return ty_word(ty_base(t)) & TF_UNION; }

int member_count(Type t)
{
    int n = 0;
    while (ty_g_mbr(t, n))
        ++n;
    return n;
}

void push(Type t, std::uint64_t offset, std::uint64_t size, bool bitfield)
{
    Frame f;
    f.type = t;
    f.offset = offset;
    f.size = size;
    f.bitfield = bitfield;
    if (ty_isary(t)) {
        int n = ty_nelem(t);
        f.count = n == -2 ? 0 : n;
    } else if (ty_issu(t) && !ty_isunion(t) && ty_size(t)) {
        f.count = member_count(ty_base(t));
    } else {
        f.count = 1;
    }
    stack.push_back(f);
}

void pop()
{
    if (stack.empty())
        ac_cerror("in_pop():  too much popping");
    stack.pop_back();
}

bool is_char_type(Type t)
{
    Type k = ty_kind(t);
    return k == TY_CHAR || k == TY_SCHAR || k == TY_UCHAR;
}

// A string literal that fits arrays of T's element type.
bool string_fits(const ND1 *value, Type array)
{
    if (value->op != STRING || !ty_isary(array))
        return false;
    Type e = ty_target(array);
    return value->sym ? ty_kind(e) == ty_kind(ty_wchar_t()) && !is_char_type(e) : is_char_type(e);
}

// Walks down to the next scalar element; with ONE_LEVEL only one level is entered.
void next_element(bool one_level)
{
    for (;;) {
        if (stack.empty())
            ac_cerror("confused stack in in_nextelem()");
        Frame &f = stack.back();
        if (ty_issu(f.type) && !(f.bitfield)) {
            Type b = ty_base(f.type);
            if (f.count <= 0)
                return;
            if (f.index >= f.count) {
                ac_uerr(E_TOO_MANY_STRUCT_UNION_INIT, 0);
                f.index = f.count - 1;
            }
            const Symbol m = sy_entry(ty_g_mbr(b, f.index));
            if (m.sclass != (ty_isunion(f.type) ? SC_UNIONMBR : SC_STRMBR))
                ac_cerror("insane structure member in nextelem()");
            std::uint64_t off = f.offset;
            if (m.flags & SY_BITFIELD) {
                auto v = static_cast<unsigned>(m.value);
                push(m.type, off + (v >> sy_wshift), v & ((1u << sy_wshift) - 1), true);
            } else {
                push(m.type, off + static_cast<unsigned>(m.value), ty_size(m.type), false);
            }
        } else if (ty_isary(f.type)) {
            if (f.count >= 0 && f.index >= f.count)
                ac_uerr(E_TOO_MANY_ARRAY_INIT, 0);
            Type e = ty_target(f.type);
            push(e, f.offset + static_cast<std::uint64_t>(f.index) * ty_size(e), ty_size(e), false);
        } else {
            if (f.index == 1 && stack.size() == 1)
                ac_uerr(E_TOO_MANY_INIT_SCALAR, 0);
            return;
        }
        if (one_level)
            return;
    }
}

void close_elements()
{
    while (stack.size() > 1 && stack.back().braces == 0) {
        pop();
        Frame &p = stack.back();
        ++p.index;
        if ((p.count > p.index) || p.braces)
            return;
    }
}

void fill_to(std::uint64_t offset)
{
    if (offset > position) {
        if (mode != ASSIGNMENT)
            cg_zecode(static_cast<unsigned>(offset - position));
        position = offset;
    }
}

// Integer and enum types, the targets and values that the range check takes.
bool is_integral(Type t) { return ty_isintegral(t) || (ty_word(t) & TF_ENUM); }
bool is_arith(Type t) { return ty_isarith(t) || (ty_word(t) & TF_ENUM); }

// Only plain constants and operators over them: folding such a tree first leaves nothing for
// the assignment's conversions to see (a field or a name keeps its tree for them).
bool constant_operands(const ND1 *p)
{
    unsigned d = pcc_dope[p->op] & DOPE_CLASS;
    if (d == DOPE_LEAF)
        return (p->op == ICON && !p->sym) || p->op == FCON;
    if (d == DOPE_UNARY)
        return constant_operands(p->left);
    return d == DOPE_DYADIC && !(pcc_dope[p->op] & DOPE_ASG) && constant_operands(p->left) &&
           constant_operands(p->right);
}

// A floating value for integer target T goes first to long (unsigned long for an unsigned T),
// or to the long long kind for a 64-bit T, which long cannot hold.
ND1 *float_to_long(ND1 *value, Type t)
{
    bool wide = ty_size(t) > 32;
    Type to = ty_isunsigned(t) ? (wide ? TY_ULLONG : TY_ULONG) : (wide ? TY_LLONG : TY_LONG);
    return tr_conv(value, to, {E_CANT_TR_CONV, get_msg(E_CANT_TR_CONV)}, CONV_CAST);
}

bool is_auto(const Symbol &s) { return s.sclass == SC_AUTO || s.sclass == SC_REGISTER; }

// The first value of the initialiser; false when the value was used up.
bool first_value(ND1 *&value)
{
    first_pending = false;
    if (!sym)
        return true;
    const Symbol s = sy_entry(sym);
    Type t = s.type;
    bool braced = stack.front().braces > 0;
    if (ty_issu(t) && !braced && (ty_isarith(value->type) || ty_isptr(value->type)))
        ac_werr(E_INIT_REQUIRED, 0);
    else if (ty_isary(t) && !braced && !string_fits(value, t))
        ac_werr(E_INIT_REQUIRED, 0);
    if (s.sclass == SC_EXTERN || s.sclass == SC_STATIC) {
        cg_instart(t, true);
        cg_defnam(sym);
        mode = STATIC_DATA;
        return true;
    }
    if (!is_auto(s))
        return true;
    if ((ty_issu(t) && braced) || ty_isary(t)) {
        cg_instart(t, false);
        image = cg_defstat(t, 0);
        mode = ty_issu(t) ? IMAGE_SU : string_fits(value, t) ? IMAGE_STRING : IMAGE_ARRAY;
        return true;
    }
    mode = ASSIGNMENT;
    if (ty_issu(t) && !ty_issu(value->type)) {
        ac_uerr(E_STRUCT_UNION_INIT_REQUIRED, 0);
        t1free(value);
        return false;
    }
    if (is_integral(t) && is_arith(value->type) && constant_operands(value)) {
        if (value->op == FCON)
            value = float_to_long(value, t);
        value = op_optim(value);
        if (value->op == ICON && !value->sym)
            in_chkval(value, t, static_cast<unsigned>(ty_size(t)), false, E_INIT_DOES_NOT_FIT);
    }
    ND1 *target = tr_symbol(sym);
    target->type = ty_unqual(target->type, TQ_CONST);
    sm_init_expr(tr_init_build(target, value));
    return false;
}

// "++" or "--" when P is an increment or decrement (prefix or postfix), else null.
const char *increment_name(const ND1 *p)
{
    if (p->op == INCR || p->op == DECR)
        return opst[p->op];
    if ((p->flags & NF_PREFIX) && (p->op == ASG_PLUS || p->op == ASG_MINUS))
        return tr_op_name(p);
    return nullptr;
}

const char *op_name_of(const ND1 *p)
{
    if (!p)
        return "";
    if (const char *name = increment_name(p))
        return name;
    unsigned d = pcc_dope[p->op];
    if (!(d & DOPE_LEAF)) {
        for (const ND1 *c : {p->left, (d & DOPE_UNARY) ? nullptr : p->right})
            if (c)
                if (const char *name = increment_name(c))
                    return name;
    }
    return opst[p->op];
}

// A string literal (the optimiser leaves its address as the literal) as an address constant.
ND1 *address_constant(ND1 *v) { return v->op == STRING ? cg_strout(v) : v; }

// The address plus a constant, folded into one address constant.
ND1 *fold_address(ND1 *v)
{
    v = address_constant(v);
    if ((v->op == PLUS || v->op == MINUS) && !(pcc_dope[v->op] & DOPE_LEAF)) {
        v->left = address_constant(v->left);
        v->right = address_constant(v->right);
    }
    if ((v->op == PLUS || v->op == MINUS) && v->left->op == ICON && v->right->op == ICON && v->left->sym &&
        !v->right->sym) {
        ND1 *a = v->left;
        a->value += v->op == PLUS ? v->right->value : -v->right->value;
        a->type = v->type;
        t1free(v->right);
        v->left = v->right = nullptr;
        t1free(v);
        return a;
    }
    return v;
}

// A conversion of a constant that keeps its value: the constant, of the conversion's type.
ND1 *fold_conversion(ND1 *v)
{
    if ((v->op != CONV && v->op != PCONV) || v->left->op != ICON)
        return v;
    ND1 *c = v->left;
    bool narrowed_address = c->sym && ty_size(v->type) < 32;
    if (narrowed_address)
        return v;
    if (!c->sym && ty_isintegral(v->type))
        c->value = tr_truncate(c->value, v->type);
    c->type = v->type;
    v->left = nullptr;
    t1free(v);
    return c;
}

void write_value(ND1 *v, const Frame &e)
{
    v = fold_conversion(fold_address(v));
    if (v->op == CONV || v->op == PCONV)
        v->left = fold_address(v->left);
    v = fold_conversion(v);
    if (v->op == ICON || v->op == FCON) {
        if (mode == ASSIGNMENT) {
            t1free(v);
            return;
        }
        cg_incode(v, static_cast<unsigned>(e.size));
        return;
    }
    if (v->op == CONV || v->op == PCONV) {
        bool pointer = ty_isptr(v->left->type);
        ac_uerr(pointer ? E_ADDRESS_IN_CONST_INITIALIZER : E_NON_CONST_INIT_SCONV, 0);
    } else {
        ac_uerr(E_NON_CONST_INIT, 0, op_name_of(v));
    }
    // the value was reported: freeing it adds no warning
    is_in_init = 0;
    t1free(v);
}

// VALUE initialises the array on top of the stack.
void init_string(ND1 *value)
{
    Frame &f = stack.back();
    if (f.index != 0)
        ac_werr(E_STR_LIT_ARRAY_INIT, 0);
    f.string_seen = true;
    int length = static_cast<int>(value->value) + 1;  // with the NUL
    int chars = length;
    if (f.count >= 0) {
        int room = f.count - f.index;
        if (length - 1 > room)
            ac_werr(E_EXTRA_BYTE_IN_STR_IGNORED, 0, length - 1 - room);
        chars = std::min(length, room);
    }
    Type e = ty_target(f.type);
    fill_to(f.offset + static_cast<std::uint64_t>(f.index) * ty_size(e));
    if (chars > 0 && mode != ASSIGNMENT)
        cg_strinit(value, static_cast<unsigned>(chars), false, false);
    else
        t1free(value);
    position += static_cast<std::uint64_t>(chars) * ty_size(e);
    f.index += chars;
    if (f.braces == 0 && stack.size() > 1) {
        pop();
        ++stack.back().index;
        close_elements();
    }
}
}

int in_chkval(ND1 *value, Type t, unsigned width, bool bitfield, int message)
{
    auto v = static_cast<std::int64_t>(value->value);
    if (v == 0)
        return 0;
    bool expr_unsigned = ty_isunsigned(value->type);
    Type sign = ty_word(t) & TS_MASK;
    bool is_signed = sign == TS_SIGNED || (sign == TS_PLAIN && !bitfield && !(ty_kind(t) == TY_CHAR && !char_is_signed));
    if (bitfield && sign == TS_PLAIN)
        is_signed = false;
    auto u = static_cast<std::uint64_t>(v);
    bool fits;
    if (is_signed) {
        std::uint64_t high = width >= 64 ? 0 : ~0ull << (width - 1);
        fits = (v < 0 && !expr_unsigned) ? (u & high) == high : (u & high) == 0;
    } else if (width != 32 && width != 64) {
        fits = (u >> width) == 0;
    } else {
        fits = v > 0 || expr_unsigned || (version & 1);
    }
    if (fits)
        return 0;
    char text[32];
    std::snprintf(text, sizeof text, expr_unsigned ? "%#llx" : "%lld", static_cast<long long>(v));
    ac_werr(message, 0, text);
    return 1;
}

void in_decl(int symbol)
{
    const Symbol &s = sy_entry(symbol);
    // typedefs and functions take no initialiser (the declaration reported it)
    sym = s.sclass == SC_TYPEDEF || ty_isfunc(s.type) ? 0 : symbol;
    is_in_init = 0;
}

void in_start()
{
    stack.clear();
    // the values of static storage must be constant: an op= freed inside them is reported
    is_in_init = sym && (sy_entry(sym).sclass == SC_EXTERN || sy_entry(sym).sclass == SC_STATIC);
    Type t = sym ? sy_entry(sym).type : TY_INT;
    push(t, 0, ty_size(t), false);
    mode = STATIC_DATA;
    first_pending = true;
    position = 0;
    image = nullptr;
}

void in_lc()
{
    if (stack.size() == 1 && stack.back().braces == 0 && stack.back().index == 0) {
        ++stack.back().braces;
        return;
    }
    next_element(true);
    ++stack.back().braces;
}

void in_rc()
{
    while (stack.size() > 1 && stack.back().braces == 0) {
        pop();
        ++stack.back().index;
    }
    if (stack.back().braces == 0)
        return;
    --stack.back().braces;
    close_elements();
}

void in_init(ND1 *value)
{
    if (!value)
        ac_cerror("in_init() called with NIL");
    if (!sym) {
        t1free(value);
        return;
    }
    if (first_pending && !first_value(value))
        return;
    if (mode == ASSIGNMENT) {
        t1free(value);
        return;
    }
    // a string literal initialises the array that holds its element type
    if (value->op == STRING) {
        while (!string_fits(value, stack.back().type) &&
               (ty_isary(stack.back().type) || ty_issu(stack.back().type)))
            next_element(true);
        if (string_fits(value, stack.back().type)) {
            init_string(value);
            return;
        }
    }
    next_element(false);
    Frame e = stack.back();
    fill_to(e.offset);
    if (stack.size() > 1 && stack[stack.size() - 2].string_seen)
        ac_werr(E_STR_LIT_ARRAY_INIT, 0);
    Type et = e.type;
    bool integral = is_integral(et);
    if (!integral || !is_arith(value->type)) {
        value = tr_conv(value, et, {E_INITIALIZATION_TYPE_MISMATCH, get_msg(E_INITIALIZATION_TYPE_MISMATCH)}, CONV_ASSIGN);
    } else if (ty_isfloat(value->type)) {
        value = float_to_long(value, et);
        value = tr_conv(value, et, {E_CANT_TR_CONV, get_msg(E_CANT_TR_CONV)}, CONV_CAST);
    }
    value = op_init(value);
    if (value->op == ICON && !value->sym && integral) {
        if (in_chkval(value, et, static_cast<unsigned>(e.size), e.bitfield, E_INIT_DOES_NOT_FIT))
            value->value = e.bitfield ? value->value : tr_truncate(value->value, et);
    }
    write_value(value, e);
    position = e.offset + e.size;
    stack.back().index = 1;
    close_elements();
}

void in_end()
{
    is_in_init = 0;
    if (!first_pending && mode != ASSIGNMENT) {
        while (stack.size() > 1 && stack.back().braces == 0) {
            pop();
            ++stack.back().index;
        }
    }
    if (stack.empty() || stack.size() != 1 || stack.back().braces != 0)
        ac_cerror("confused in_end(), level %d", static_cast<int>(stack.size()) - 1);
    if (!sym || first_pending) {
        sym = 0;
        return;
    }
    Symbol &s = sy_entry(sym);
    Frame &bottom = stack.back();
    if (ty_isary(s.type) && ty_nelem(s.type) == -1) {
        s.type = ty_mkaryof(ty_target(s.type), bottom.index);
        if (is_auto(s))
            al_auto(sym);
    }
    if (mode != ASSIGNMENT) {
        fill_to(ty_size(sy_entry(sym).type) + bottom.offset);
        cg_inend();
    }
    switch (mode) {
    case STATIC_DATA:
    case ASSIGNMENT:
        break;
    case IMAGE_SU: case IMAGE_STRING: case IMAGE_ARRAY:
        cg_setlocctr(11);
        image->type = sy_entry(sym).type;  // an array's bound may have come from the initialiser
        cg_bmove(sym, image);
        break;
    default:
        ac_cerror("can't handle case %d in in_end()", mode);
    }
    cg_nameinfo(sym);
    sym = 0;
}
