// Mapping expression trees to OrrelIR triples, statement by statement; opening and closing the
// procedure, parameters, branches, switches and loop records.
#include "ir/ir.h"

#include <cstdio>
#include <string>

#include "allo.h"
#include "code.h"
#include "cpass_msgs.h"
#include "driver.h"
#include "err.h"
#include "ir/ir_leaves.h"
#include "options.h"
#include "stabdebug.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace ir {

// Turns front-end expression trees into triples, one statement at a time. ir_init opens a
// procedure, ir_argument enters its parameters, ir_compile, ir_cbranch and ir_switch add the body,
// and ir_exit closes it. A statement is first rewritten so that commas and postponed increments
// become steps of their own; then ir_map_expr walks the tree and emits triples bottom-up. Mapping
// consumes the tree: nodes are freed on the way, so whatever is needed later has to be read or
// copied first. The return variable's leaf is shared state between the assignments to it and
// ir_exit.
int retlab = 0;
int fvar = 0;

namespace {
// What the caller wants from a mapped tree: a node to use as an operand, the address of the
// object, only the side effects (the result is then normally null), or a leaf to store into.
enum Goal { VALUE = 0, ADDRESS = 1, EFFECT = 2, DEST = 3 };

bool in_function = false;
// Set by return_assign and read by ir_exit, which decides from it whether the procedure delivers a
// value at all.
bool return_assigned = false;
Leaf *fvar_leaf = nullptr;  // the return variable's leaf, from the first assignment to it
// Not reset between procedures, so temporary names stay distinct: "#tmp0", "#tmp1" and so on.
int tmp_counter = 0;

// The tag must be tested before the cast: anything that is not a leaf is read as a triple.
IrType type_of(const Node *n)
{
    if (n->tag() == TAG_LEAF)
        return static_cast<const Leaf *>(n)->type;
    return static_cast<const Triple *>(n)->type;
}

Triple *emit(int op, Node *left, Node *right, const IrType &t) { return new_triple(op, left, right, t); }

// Emits nothing when the types already agree, so callers apply it without testing first.
Node *convert(Node *v, const IrType &t)
{
    if (same_irtype(type_of(v), t))
        return v;
    return emit(OP_CONV, v, nullptr, t);
}

unsigned dope(const ND1 *p) { return pcc_dope[p->op]; }
bool is_leaf_op(const ND1 *p) { return dope(p) & DOPE_LEAF; }
bool is_unary_op(const ND1 *p) { return dope(p) & DOPE_UNARY; }
// Narrower than is_leaf_op: constants are left out, because callers use this test to find things
// that can be assigned to.
bool leaflike(const ND1 *p) { return p->op == NAME || p->op == REG || p->op == OREG; }
bool is_call(int op)
{
    return op == CALL || op == UCALL || op == FCALL || op == UFCALL || op == STCALL || op == USTCALL;
}
bool is_volatile_type(Type t) { return ty_word(t) & TQ_VOLATILE; }

ND1 *node(int op, Type t, ND1 *left, ND1 *right)
{
    ND1 *p = tr_newnode(op);
    p->type = t;
    p->left = left;
    p->right = right;
    return p;
}

// The operands are detached before the node is freed, so subtrees the caller still holds are not
// reached through it. Fetch left and right before calling this.
void release(ND1 *p)
{
    p->left = p->right = nullptr;
    t1free(p);
}

// A fresh automatic "#tmpN" of type T, as a name node.
ND1 *mktmp(Type t)
{
    char name[32];
    std::snprintf(name, sizeof name, "#tmp%d", tmp_counter++);
    int s = sy_lookup(st_lookup(name), SY_NORMAL, 1);
    Symbol &e = sy_entry(s);
    e.sclass = SC_AUTO;
    e.type = t;
    e.flags |= SY_DEFINED | SY_VISIBLE;
    // al_auto gets only the symbol's index, so the class and type have to be in the entry by now.
    al_auto(s);
    return tr_symbol(s);
}

Node *ir_map_expr(ND1 *p, int goal);

// The cast relies on a name mapped with DEST coming back as a leaf.
Leaf *ir_temp(Type t) { return static_cast<Leaf *>(ir_map_expr(mktmp(t), DEST)); }

Node *value(ND1 *p) { return ir_map_expr(p, VALUE); }

Triple *store(int op, Node *dest, Node *v, const IrType &t, bool vol)
{
    Triple *s = emit(op, dest, v, t);
    if (vol)
        s->flags |= TR_VOLATILE;
    return s;
}

// ---- statement preparation ----

bool pending(ND1 *p);

// Makes an operand's postponed increments finish before the operand is used. f(i++) becomes
// f((#tmp0 = i++, #tmp0)); compile_statement later lifts the comma's left side out as a statement,
// so i has its new value before the call.
void protect(ND1 *&slot)
{
    if (!slot || !pending(slot))
        return;
    // A void operand has no value that a temporary could hold.
    if (slot->op == CONV && ty_isvoid(slot->type))
        return;
    ND1 *t = mktmp(slot->type);
    ND1 *asg = node(ASSIGN, slot->type, t, slot);
    // The second use of the temporary is a copy: mapping frees nodes, and a node shared by both
    // places would be freed twice.
    slot = node(COMOP, t->type, asg, tr_copy(t));
}

// The operand of every argument of a list, first to last (a list of N arguments nests N deep).
void protect_arguments(ND1 *list)
{
    if (list->op == CM) {
        protect_arguments(list->left);
        protect_arguments(list->right);
    } else {
        // The operand under the argument node is wrapped, not the node itself, so genargs still
        // finds ARG or STARG in the list.
        protect(list->left);
    }
}

// Tells whether the tree holds an increment whose effect may still be outstanding when its value
// is used. Operators that order their operands, such as calls, comparisons and conditionals, get
// each operand protected here and report false, since nothing is left outstanding above them.
bool pending(ND1 *p)
{
    int op = p->op;
    // Wider than the test in collect, which postpones only automatic, register and parameter
    // variables; an increment of another variable is reported here too and is later mapped in
    // place.
    if ((op == INCR || op == DECR) && leaflike(p->left))
        return true;
    switch (op) {
    case QUEST:
        protect(p->left);
        // The right operand is the colon node; its two arms are protected separately because only
        // one of them runs.
        protect(p->right->left);
        protect(p->right->right);
        return false;
    case ANDAND: case OROR: case EQ: case NE: case LE: case LT: case GE: case GT:
    case ULE: case ULT: case UGE: case UGT:
        protect(p->left);
        protect(p->right);
        return false;
    case COMOP:
        // Only the right side needs this: the left side is compiled as a statement of its own and
        // is prepared then.
        protect(p->right);
        return false;
    case CALL: case FCALL: case STCALL:
        protect(p->left);
        if (p->right)
            protect_arguments(p->right);
        return false;
    case UCALL: case UFCALL: case USTCALL: case NOT: case FORCE: case CBRANCH:
        protect(p->left);
        return false;
    case STASG: case STARG:
        return false;
    default:
        break;
    }
    if (is_leaf_op(p))
        return false;
    if (is_unary_op(p))
        return pending(p->left);
    if (!(dope(p) & DOPE_DYADIC))
        ac_cerror("ir_delay0: illegal operator type (%d)", op);
    // Both sides are visited before the results are combined. Joining the calls with || would skip
    // the right side whenever the left one is pending, and the operands inside it would stay
    // unprotected.
    bool l = p->left && pending(p->left);
    bool r = p->right && pending(p->right);
    return l || r;
}

// Finds the next comma that may be lifted out of the statement. It returns the address of the
// pointer to it, so the caller can put a replacement there without knowing the parent. An outer
// comma is found before one nested in it, and the left side is searched before the right.
ND1 **find_comma(ND1 **slot)
{
    ND1 *p = *slot;
    if (!p)
        return nullptr;
    if (p->op == COMOP)
        return slot;
    if (is_leaf_op(p))
        return nullptr;
    // For the conditional operators only the first operand is searched. The others run
    // conditionally, and a comma lifted out of them would be executed every time.
    if (is_unary_op(p) || p->op == QUEST || p->op == ANDAND || p->op == OROR)
        return find_comma(&p->left);
    if (ND1 **l = find_comma(&p->left))
        return l;
    return find_comma(&p->right);
}

// Once this many increments are postponed, further ones stay in the tree and incr maps them where
// they stand.
constexpr std::size_t max_delayed = 40;

// Takes increments of local variables out of the tree to be run after it. For a = i++ + 1 the tree
// becomes a = i + 1 and the i++ node goes to OUT, which saves the temporary that incr would need
// for the old value.
void collect(ND1 *&slot, std::vector<ND1 *> &out)
{
    ND1 *p = slot;
    if (!p)
        return;
    int op = p->op;
    if ((op == INCR || op == DECR) && p->left->op == NAME && p->left->sym > 0 && out.size() < max_delayed) {
        int c = sy_entry(p->left->sym).sclass;
        if (c == SC_AUTO || c == SC_REGISTER || c == SC_PARAM) {
            out.push_back(p);
            // The tree gets a copy because the original name remains the operand of the postponed
            // increment.
            slot = tr_copy(p->left);
            return;
        }
    }
    // The search stops at operators that order or condition their operands. An increment moved out
    // from under them would run too late, or run when it should not.
    if (op == QUEST || op == ANDAND || op == OROR || op == COMOP || is_call(op) || op == NOT ||
        op == FORCE || op == CBRANCH || is_leaf_op(p))
        return;
    collect(p->left, out);
    if (!is_unary_op(p))
        collect(p->right, out);
}

// ---- expressions ----

int map_binary_op(int op)
{
    // Plain, assigning and increment forms share one triple operator. Signed and unsigned
    // comparisons do too, so only the operand types tell those apart afterwards.
    switch (op) {
    case PLUS: case ASG_PLUS: case INCR: return OP_PLUS;
    case MINUS: case ASG_MINUS: case DECR: return OP_MINUS;
    case MUL: case ASG_MUL: return OP_MULT;
    case ::AND: case ASG_AND: return OP_AND;
    case ::OR: case ASG_OR: return OP_OR;
    case ER: case ASG_ER: return OP_XOR;
    case ::DIV: case ASG_DIV: return OP_DIV;
    case MOD: case ASG_MOD: return OP_REMAINDER;
    case LS: case ASG_LS: return OP_LSHIFT;
    case RS: case ASG_RS: return OP_RSHIFT;
    case ::EQ: return OP_EQ;
    case ::NE: return OP_NE;
    case ::LE: case ULE: return OP_LE;
    case ::LT: case ULT: return OP_LT;
    case ::GE: case UGE: return OP_GE;
    case ::GT: case UGT: return OP_GT;
    default: return OP_ERR;
    }
}

// A bit-field node's bit offset and width.
void field_bits(const ND1 *fld, int *offset, int *width)
{
    *width = fld->sym & ((1 << sy_wshift) - 1);
    *offset = fld->sym >> sy_wshift;
}

// The value of a field of WIDTH bits after V was stored into it: V's low bits read as the field
// reads them (FIELD: the FLD node's type, unsigned for a plain field), in the type RESULT.
Node *stored_field_value(Node *v, int width, const IrType &field, const IrType &result)
{
    // A constant is folded at once by shifting the field to the top of a 32-bit word and back.
    // With width 3 and value 13 (binary 1101), the shift of 29 leaves 101, which gives 5 for an
    // unsigned field and -3 for a signed one. The width must be from 1 to 32.
    if (v->tag() == TAG_LEAF && static_cast<Leaf *>(v)->cls() == CONST) {
        Leaf *c = static_cast<Leaf *>(v);
        std::uint32_t x = c->val.text ? static_cast<unsigned char>(c->val.text[0]) : c->val.low;
        int shift = 32 - width;
        std::uint32_t b = tw_basic(field.tword);
        bool uns = b == B_UCHAR || b == B_USHORT || b == B_UNSIGNED || b == B_ULONG || b == B_ULLONG;
        std::int64_t r = uns ? static_cast<std::int64_t>((x << shift) >> shift)
                             : static_cast<std::int64_t>(static_cast<std::int32_t>(x << shift) >> shift);
        return ileaf_t(r, result);
    }
    // The value has not been placed in a word yet, so its bits are extracted from offset 0 and not
    // from the field's own offset.
    Triple *t = emit(OP_BFEXT, v, nullptr, field);
    ir_set_bf_attrs(t, 0, width);
    return convert(t, result);
}

// Maps the destination, then the right side, emits the store, and for VALUE picks a node that
// yields the stored value without repeating a volatile access.
Node *assign(ND1 *p, int goal)
{
    ND1 *l = p->left;
    bool field = l->op == FLD;
    int bo = 0, bw = 0;
    IrType field_read_type;
    // The field node is stripped here, so its bits and read type are taken first. From then on the
    // destination is the word that contains the field.
    if (field) {
        field_bits(l, &bo, &bw);
        field_read_type = ir_type(l);
        ND1 *f = l;
        l = l->left;
        release(f);
    }
    IrType t = ir_type(l);
    if (tw_outer(t.tword) == M_ARY)  // an array is stored as one structure
        t.tword = B_STRTY;
    Type target = l->type;  // l is released before the value's temporary is made
    bool vol = p->flags & NF_VOLATILE;
    bool indirect = l->op == STAR;
    Node *dest;
    int op;
    if (indirect) {
        vol = vol || (l->flags & NF_VOLATILE) || is_volatile_type(l->type);
        // For a store through a pointer the destination is the pointer's value, so the operand of
        // the star is mapped and not the star itself.
        dest = value(l->left);
        op = field ? OP_IBFINS : OP_ISTORE;
        release(l);
    } else if (leaflike(l)) {
        dest = ir_map_expr(l, DEST);
        op = field ? OP_BFINS : OP_ASSIGN;
    } else {
        ac_cerror("cannot assign to lhs");
    }
    Node *v = convert(value(p->right), t);
    release(p);
    auto put = [&](Node *val, bool volatile_bit) {
        Triple *s = store(op, dest, val, t, volatile_bit);
        if (field)
            ir_set_bf_attrs(s, bo, bw);
    };
    if (goal != VALUE) {
        put(v, vol && !field);
        return nullptr;
    }
    if (field) {
        // The value is used twice, once by the store and once to work out what the field then
        // holds. A volatile or costly value is therefore kept in a temporary.
        if (!(non_volatile(v) && ir_cost(v) <= 2)) {
            Leaf *tmp = ir_temp(target);
            emit(OP_ASSIGN, tmp, v, tmp->type);
            v = tmp;
        }
        put(v, false);
        return stored_field_value(v, bw, field_read_type, t);
    }
    // A named, non-volatile destination can simply be read again, so the cheaper of the value and
    // the destination is returned.
    if (!indirect && non_volatile(dest)) {
        put(v, false);
        return non_volatile(v) && ir_cost(v) < ir_cost(dest) ? v : dest;
    }
    // Reading the destination again is ruled out from here on, but a value without volatile parts
    // can serve both the store and the caller.
    if (non_volatile(v)) {
        put(v, vol);
        return v;
    }
    // The value contains a volatile access, which must happen once only; both the store and the
    // caller use the temporary.
    Leaf *tmp = ir_temp(target);
    emit(OP_ASSIGN, tmp, v, tmp->type);
    put(tmp, vol);
    return tmp;
}

// Redirects an assignment to the return slot into the return variable. GOAL plays no part: the
// assignment is mapped for its effect and null is returned.
Node *return_assign(ND1 *p)
{
    release(p->left);
    p->left = tr_symbol(fvar);
    return_assigned = true;
    // Looked up once per procedure and kept for ir_exit, which reads the result from this leaf.
    if (!fvar_leaf)
        fvar_leaf = static_cast<Leaf *>(ir_symbol(fvar, 0, ir_type_of(sy_entry(fvar).type), DEST, false, false, false));
    if (p->op == STASG) {
        // a structure result is returned through its address, which the result variable holds
        p->op = ASSIGN;
        p->type = sy_entry(fvar).type;
    }
    // The left operand is now an ordinary name, so ir_map_expr goes on to assign and does not come
    // back here.
    ir_map_expr(p, EFFECT);
    return nullptr;
}

// The variable that ADDRESS (an address constant or the address of a name) points to, as a
// name of type SU; null for any other address.
ND1 *variable_at(ND1 *address, Type su)
{
    // On success ADDRESS is consumed and the name takes its place. On a null return it is
    // untouched, and the caller may still map it.
    ND1 *name = address;
    if (address->op == UNARY_AND && address->left->op == NAME) {
        name = address->left;
        release(address);
    } else if (address->op == ICON && address->sym != 0) {
        name->op = NAME;
    } else {
        return nullptr;
    }
    name->type = su;
    return name;
}

// The structure of type SU at ADDRESS as a value: the variable itself when the address names
// one, else the structure fetched through the address.
Node *structure_at(ND1 *address, Type su)
{
    if (ND1 *name = variable_at(address, su))
        return value(name);
    return emit(OP_IFETCH, value(address), nullptr, ir_type_of(su));
}

// A structure assignment: the left operand is the destination's address, the right the source's;
// its value is the destination's address.
Node *structure_assign(ND1 *p, int goal)
{
    // Maps the source first, then stores it straight into a named variable or through the
    // destination's address.
    ND1 *d = p->left, *s = p->right;
    Type su = ty_target(p->type);
    IrType st = ir_type_of(su);
    bool vol = p->flags & NF_VOLATILE;
    release(p);
    Node *result = nullptr;
    Leaf *t = nullptr;
    // The result is mapped from copies, before the operands are consumed. If only the source has a
    // plain address, that one is returned: after the store both places hold the same structure. If
    // neither is plain, a temporary will receive the destination's address.
    if (goal == VALUE) {
        // An address is plain when mapping it a second time repeats no work: a leaf of pointer
        // type, or the address of a name.
        auto plain = [](const ND1 *a) {
            return (is_leaf_op(a) && ty_isptr(a->type)) || (a->op == UNARY_AND && a->left->op == NAME);
        };
        if (plain(d))
            result = value(tr_copy(d));
        else if (plain(s))
            result = value(tr_copy(s));
        else
            result = t = ir_temp(d->type);
    }
    Node *v = structure_at(s, su);
    if (ND1 *name = variable_at(d, su)) {
        store(OP_ASSIGN, ir_map_expr(name, DEST), v, st, vol);
        return result;
    }
    Node *a = value(d);
    // The address is computed once into the temporary; the store and the caller then share it.
    if (t) {
        emit(OP_ASSIGN, t, a, t->type);
        a = t;
    }
    store(OP_ISTORE, a, v, st, vol);
    return result;
}

// Maps a compound assignment: reads the old value, combines it with the right operand and stores
// the result. Conversions over the left operand are peeled off first: the outer one gives the type
// of the operation, an inner one a type the old value passes through on the way. The place
// assigned to is evaluated once.
Node *ir_asgop(ND1 *p, int irop, int goal)
{
    ND1 *l = p->left;
    Type outer = 0, inner = 0;
    if (l->op == CONV) {
        outer = l->type;
        ND1 *c = l;
        l = l->left;
        release(c);
        if (l->op == CONV) {
            inner = l->type;
            c = l;
            l = l->left;
            release(c);
        }
    }
    bool field = l->op == FLD;
    int bo = 0, bw = 0;
    // Taken while the field node is still there; its declared type differs from the type of the
    // word around it.
    Type field_type = l->type;
    IrType field_read_type;
    if (field) {
        field_bits(l, &bo, &bw);
        field_read_type = ir_type(l);
        ND1 *f = l;
        l = l->left;
        release(f);
    }
    IrType t = ir_type(l);
    bool vol = p->flags & NF_VOLATILE;
    bool indirect = l->op == STAR;
    int op = indirect ? (field ? OP_IBFINS : OP_ISTORE) : (field ? OP_BFINS : OP_ASSIGN);
    Node *dest, *old;
    if (indirect) {
        vol = vol || (l->flags & NF_VOLATILE) || is_volatile_type(l->type);
        ND1 *addr = l->left;
        // An address that is a leaf or the sum of two leaves has no side effects and is cheap, so
        // it is mapped twice. Any other goes into a temporary, or its side effects would happen
        // for the read and again for the store.
        bool simple = is_leaf_op(addr) || (addr->op == PLUS && is_leaf_op(addr->left) && is_leaf_op(addr->right));
        if (simple) {
            // The copy has to be made first, because mapping the address for the store frees the
            // original.
            old = value(tr_copy(l));
            dest = value(addr);
        } else {
            Leaf *a = ir_temp(addr->type);
            emit(OP_ASSIGN, a, value(addr), a->type);
            Triple *f = emit(OP_IFETCH, a, nullptr, t);
            if (vol)
                f->flags |= TR_VOLATILE;
            old = f;
            dest = a;
        }
        release(l);
    } else if (leaflike(l)) {
        old = value(tr_copy(l));
        dest = ir_map_expr(l, DEST);
    } else {
        ac_cerror("cannot assign to lhs");
    }
    if (field) {
        // OLD is the whole word up to here; the operation needs just the field's bits.
        Triple *x = emit(OP_BFEXT, old, nullptr, field_read_type);
        ir_set_bf_attrs(x, bo, bw);
        // a plain char or short field as wide as its type is read unsigned, as the field reads
        Type k = ty_kind(field_type);
        bool full_plain = (k == TY_CHAR || k == TY_SHORT) && static_cast<unsigned>(bw) == ty_size(field_type);
        old = full_plain ? x : convert(x, ir_type_of(field_type));
    }
    // A right operand of another arithmetic type carries the balanced type: the operation is
    // done in it and its result converted back for the store.
    bool shift = p->op == ASG_LS || p->op == ASG_RS;
    // Shifts are left out because in C the right operand of a shift has no influence on the type
    // of the result. A conversion already found on the left operand takes precedence as well.
    if (!outer && !shift && ty_isarith(field_type) && ty_isarith(p->right->type) &&
        ty_kind(p->right->type) != ty_kind(field_type))
        outer = p->right->type;
    Node *r = value(p->right);
    Node *nw;
    IrType nt = ir_type(p);
    // With a char c holding 3, c += 1.5 runs in double: 3 becomes 3.0, the sum is 4.5, and
    // converting it back for the store gives 4.
    if (outer) {
        if (inner)
            old = convert(old, ir_type_of(inner));
        old = convert(old, ir_type_of(outer));
        nw = convert(emit(irop, old, r, ir_type_of(outer)), nt);
    } else {
        nw = emit(irop, old, r, nt);
    }
    Type node_type = field ? field_type : p->type;
    release(p);
    auto put = [&](Node *val) {
        Triple *s = store(op, dest, convert(val, t), t, vol && !field);
        if (field)
            ir_set_bf_attrs(s, bo, bw);
    };
    if (goal != VALUE) {
        put(nw);
        return nullptr;
    }
    // A cheap old operand is handed back as the result. If it is the leaf of a variable x, as in y
    // = (x += 2), the leaf names the variable and reads its new value once the store is done.
    if (ir_cost(old) < 3 && !field) {
        put(nw);
        return old;
    }
    // Otherwise the new value goes through a temporary, so that the store and the caller use one
    // computation.
    Leaf *tmp = ir_temp(node_type);
    emit(OP_ASSIGN, tmp, convert(nw, tmp->type), tmp->type);
    put(tmp);
    // The field may be narrower than the temporary, so the caller gets what the field holds after
    // truncation.
    if (field)
        return stored_field_value(tmp, bw, field_read_type, tmp->type);
    return convert(tmp, t);
}

// Maps ++ and -- with the value from before the change. When only the effect is wanted this is a
// plain compound assignment, so the node is rewritten to that operator and passed to ir_asgop.
Node *incr(ND1 *p, int goal)
{
    int irop = p->op == INCR ? OP_PLUS : OP_MINUS;
    p->op = p->op == INCR ? ASG_PLUS : ASG_MINUS;
    ND1 *l = p->left;
    if (l->op == FLD && l->left->op != STAR && !leaflike(l->left))
        ac_cerror("ir_incr: expected U*");
    if (goal != VALUE)
        return ir_asgop(p, irop, goal);
    // The old value is saved before the variable changes. It is read through a copy because
    // ir_asgop consumes the operand.
    if (leaflike(l)) {
        Leaf *t = ir_temp(l->type);
        emit(OP_ASSIGN, t, value(tr_copy(l)), t->type);
        ir_asgop(p, irop, EFFECT);
        return t;
    }
    if (l->op == STAR) {
        ND1 *addr = l->left;
        // The pointer is evaluated once and kept, since both the fetch and the store go through
        // it; in (*p++)++ it would otherwise advance twice.
        Leaf *a = ir_temp(addr->type);
        emit(OP_ASSIGN, a, value(addr), a->type);
        IrType vt = ir_type(l);
        Leaf *t = ir_temp(l->type);
        emit(OP_ASSIGN, t, emit(OP_IFETCH, a, nullptr, vt), t->type);
        Node *amount = convert(value(p->right), vt);
        emit(OP_ISTORE, a, emit(irop, t, amount, vt), vt);
        release(l);
        release(p);
        return t;
    }
    // ir_asgop consumes the right operand, but the amount is needed again to undo the change.
    ND1 *amount = tr_copy(p->right);
    IrType pt = ir_type(p);
    int bo = 0, bw = 0;
    IrType field_read_type;
    // Read now because ir_asgop releases the field node. A width of 0 later means that the operand
    // was no field.
    if (l->op == FLD) {
        field_bits(l, &bo, &bw);
        field_read_type = ir_type(l);
    }
    Node *v = ir_asgop(p, irop, VALUE);
    // the stored value undone; a field's wraps within its width
    Node *old = emit(irop == OP_PLUS ? OP_MINUS : OP_PLUS, v, value(amount), pt);
    // An unsigned 3-bit field holding 7 is incremented to 0; undoing that gives -1, whose low
    // three bits read as 7 again, the old value.
    return bw ? stored_field_value(old, bw, field_read_type, pt) : old;
}

// Emits one parameter triple for each argument, left to right, and appends it to a circular list.
// LAST refers to the end of that list and is null before the first argument.
void genargs(ND1 *list, Triple *&last)
{
    if (list->op == CM) {
        genargs(list->left, last);
        genargs(list->right, last);
        release(list);
        return;
    }
    Node *v;
    IrType t;
    if (list->op == ARG) {
        v = value(list->left);
        t = ir_type(list);
    } else if (list->op == STARG) {
        // the argument is the structure's address
        Type su = ty_target(list->type);
        t = ir_type_of(su);
        v = structure_at(list->left, su);
    } else {
        ac_cerror("ir_genargs: expects ARG or STARG operator, got %s\n", opst[list->op]);
    }
    Triple *param = emit(OP_PARAM, v, nullptr, t);
    // The mark is 1 for an argument covered by a prototype, 2 for a variable argument and 3 for
    // one with neither flag.
    if (ir_fparam)
        param->call_attrs = (list->flags & NF_PROTOARG) ? 1 : (list->flags & NF_VARARG) ? 2 : 3;
    release(list);
    last = join_list(last, param);
}

// The function a call names directly, or 0.
int called_symbol(const ND1 *f)
{
    if (f->op == UNARY_AND)
        f = f->left;
    return f->op == NAME || f->op == ICON ? f->sym : 0;
}

// What the function pragmas said of the called symbol, on its call triple.
void pragma_attributes(Triple *call, int sym)
{
    // Zero means the call goes through a computed address, so there is no symbol whose flags could
    // be read.
    if (sym <= 0)
        return;
    unsigned flags = sy_entry(sym).flags;
    // If both flags are set, inlining wins.
    call->inline_flags = (flags & SY_INLINE) ? 1 : (flags & SY_NO_INLINE) ? 2 : 0;
    static const struct { unsigned mark; std::uint8_t attr; } attrs[] = {
        {SY_RARELY_CALLED, 4}, {SY_NO_RETURN, 8}, {SY_NEW_MEMORY, 16}, {SY_NO_GLOBAL_READS, 32},
        {SY_NO_GLOBAL_WRITES, 64}};
    for (const auto &a : attrs)
        if (flags & a.mark)
            call->call_attrs |= a.attr;
}

// Emits the arguments, then the function operand, then the call, and finally ties the parameters
// to the call.
Node *gencall(ND1 *p, int goal)
{
    Triple *last = nullptr;
    bool stcall = p->op == STCALL || p->op == USTCALL;
    if (p->right && !is_unary_op(p))
        genargs(p->right, last);
    IrType rt;
    if (stcall) {
        // For a structure result the type comes from the function's own type, so the operand must
        // be a pointer to a function.
        Type f = p->left->type;
        if (!ty_isptr(f) || !ty_isfunc(ty_target(f)))
            ac_cerror("ir_gencall: expected PTR FTN t, got 0x%x", ty_word(f));
        rt = ir_type_of(ty_word(ty_target(f), tw::ret));
    } else {
        rt = ir_type(p);
    }
    // The symbol has to be read before the function operand is mapped, which frees its node.
    int sym = called_symbol(p->left);
    Node *f = value(p->left);
    Triple *call = emit(goal == VALUE ? OP_FCALL : OP_SCALL, f, last, rt);
    pragma_attributes(call, sym);
    if (stcall) {
        call->flags |= TR_STCALL;
        // The call yields the address of the structure, in line with structure values being
        // handled by address elsewhere here.
        call->type.tword = tw_add(call->type.tword, M_PTR);
    }
    if (last) {
        // The parameters form a ring, so the walk starts at the last one and stops on reaching it
        // again. Each right operand is pointed at the call it belongs to.
        Triple *q = last;
        do {
            q->right = call;
            q = q->next;
        } while (q != last);
    }
    release(p);
    return goal == VALUE ? call : nullptr;
}

// The condition jumps to the second arm when false and falls into the first when true; the first
// arm then jumps over the second.
Node *conditional(ND1 *p, int goal)
{
    int lfalse = getlab(), lend = getlab();
    ND1 *colon = p->right;
    ir_cbranch(p->left, -1, lfalse);
    Node *result = nullptr;
    if (ty_isvoid(p->type) || goal == EFFECT) {
        ir_map_expr(colon->left, EFFECT);
        ir_branch(lend);
        ir_labeldef(lfalse);
        ir_map_expr(colon->right, EFFECT);
    } else {
        // Both arms store into the same temporary, so the value is in one place whichever arm ran.
        Leaf *t = ir_temp(p->type);
        emit(OP_ASSIGN, t, convert(value(colon->left), t->type), t->type);
        ir_branch(lend);
        ir_labeldef(lfalse);
        emit(OP_ASSIGN, t, convert(value(colon->right), t->type), t->type);
        result = t;
    }
    ir_labeldef(lend);
    release(colon);
    release(p);
    return result;
}

Node *truth_value(ND1 *p, int goal)
{
    int lfalse = getlab(), lend = getlab();
    // Even with the value unused, the operands must run in short-circuit order. Both outcomes meet
    // at the one label.
    if (goal == EFFECT) {
        ir_cbranch(p, -1, lfalse);
        ir_labeldef(lfalse);
        return nullptr;
    }
    // Made before the branch code because ir_cbranch consumes P, and its type is needed here.
    Leaf *t = ir_temp(p->type);
    ir_cbranch(p, -1, lfalse);
    emit(OP_ASSIGN, t, ileaf_t(1, t->type), t->type);
    ir_branch(lend);
    ir_labeldef(lfalse);
    emit(OP_ASSIGN, t, ileaf_t(0, t->type), t->type);
    ir_labeldef(lend);
    return t;
}

Node *indirection(ND1 *p, int goal)
{
    // The address of *e is the value of e, so no fetch is emitted.
    if (goal == ADDRESS) {
        Node *a = value(p->left);
        release(p);
        return a;
    }
    bool vol = is_volatile_type(p->type) || (p->flags & NF_VOLATILE);
    // A volatile object is fetched even if nobody wants the value; OP_FOREFF then uses the result
    // so the read stays.
    if (goal == VALUE || vol) {
        // Read first, since mapping the operand frees the node that carries the flag.
        bool vaarg = p->left->flags & NF_VAARG;
        Triple *f = emit(OP_IFETCH, value(p->left), nullptr, ir_type(p));
        if (vol)
            f->flags |= TR_VOLATILE;
        if (vaarg)
            f->bits |= TR_NO_DALIGN;
        release(p);
        if (goal == VALUE)
            return f;
        emit(OP_FOREFF, f, nullptr, f->type);
        return nullptr;
    }
    // The fetch itself is dropped and only the pointer expression is evaluated. If that is a call,
    // it becomes the form whose result is not used; otherwise it is kept only when it has side
    // effects.
    bool side = p->flags & NF_SIDEEFFECT;
    Node *a = value(p->left);
    if (a->tag() == TAG_TRIPLE && static_cast<Triple *>(a)->op == OP_FCALL)
        static_cast<Triple *>(a)->op = OP_SCALL;
    else if (side)
        emit(OP_FOREFF, a, nullptr, type_of(a));
    release(p);
    return nullptr;
}

Node *field_read(ND1 *p, int goal)
{
    int bo, bw;
    field_bits(p, &bo, &bw);
    // The type the bits are extracted in can differ from the declared type, so both are read
    // before the node is released and the result is converted at the end.
    IrType ft = ir_type(p);
    Type declared = p->type;
    Node *word = ir_map_expr(p->left, goal == VALUE ? VALUE : EFFECT);
    release(p);
    if (goal != VALUE)
        return nullptr;
    Triple *x = emit(OP_BFEXT, word, nullptr, ft);
    ir_set_bf_attrs(x, bo, bw);
    return convert(x, ir_type_of(declared));
}

void compile_statement(ND1 *tree);

// The built-in copy of a string literal (left: the byte count, right: destination, literal):
// the literal's bytes stored as one structure into the destination.
Node *string_copy(ND1 *p, int goal)
{
    auto count = static_cast<std::uint32_t>(p->left->value);
    t1free(p->left);
    ND1 *pair = p->right;
    ND1 *d = pair->left, *s = pair->right;
    release(pair);
    release(p);
    // A count of 4 gives a 4-byte structure. Alignment 1 assumes nothing about where the literal
    // or the destination starts.
    IrType st{B_STRTY, 1, count};
    Node *dest = value(d);
    Triple *bytes = emit(OP_IFETCH, value(s), nullptr, st);
    emit(OP_ISTORE, dest, bytes, st);
    return goal == VALUE ? dest : nullptr;
}

// Maps one tree and frees it on the way. Operators that merely compute pass EFFECT down to their
// operands, so a discarded a + f() still calls f but emits no addition.
Node *ir_map_expr(ND1 *p, int goal)
{
    int op = p->op;
    switch (op) {
    case NAME: case ICON: case FCON: case REG:
        if (goal == EFFECT) {
            t1free(p);
            return nullptr;
        }
        return ir_leaf(p, goal);
    case STRING:
        // the literal is written as data; here it is the address of its label
        return ir_map_expr(cg_strout(p), goal);
    case PLUS: case MINUS: case MUL: case ::DIV: case MOD: case ::AND: case ::OR: case ER:
    case LS: case RS: case ::EQ: case ::NE: case ::LE: case ::LT: case ::GE: case ::GT:
    case ULE: case ULT: case UGE: case UGT: {
        if (goal == DEST) {
            ac_uerr(E_ILLEGAL_LHS, 0);
            earlyexit(10);
        }
        if (goal == ADDRESS)
            ac_cerror("cannot take address of op %s", opst[op]);
        // GOAL can only be VALUE or EFFECT at this point, so both operands can take it over as it
        // is.
        Node *l = ir_map_expr(p->left, goal);
        Node *r = ir_map_expr(p->right, goal);
        IrType t = ir_type(p);
        release(p);
        return goal == VALUE ? emit(map_binary_op(op), l, r, t) : nullptr;
    }
    case UNARY_MINUS: case COMPL: case CONV: case PCONV: {
        if (goal == DEST) {
            ac_uerr(E_ILLEGAL_LHS, 0);
            earlyexit(10);
        }
        Node *l = ir_map_expr(p->left, goal == VALUE ? VALUE : EFFECT);
        IrType t = ir_type(p);
        release(p);
        if (goal != VALUE)
            return nullptr;
        int irop = op == UNARY_MINUS ? OP_NEG : op == COMPL ? OP_COMPL : op == CONV ? OP_CONV : OP_PCONV;
        return emit(irop, l, nullptr, t);
    }
    case STAR:
        return indirection(p, goal);
    case UNARY_AND: {
        if (goal == EFFECT) {
            ir_map_expr(p->left, EFFECT);
            release(p);
            return nullptr;
        }
        Node *a = ir_map_expr(p->left, ADDRESS);
        release(p);
        return a;
    }
    case QUEST:
        return conditional(p, goal);
    case ANDAND: case OROR: case NOT:
        return truth_value(p, goal);
    case COMOP: {
        // Reached for commas that find_comma leaves in place, such as those in the arms of a
        // conditional. The left side is a full statement, so its postponed increments are done
        // before the right side starts.
        compile_statement(p->left);
        ND1 *r = p->right;
        release(p);
        if (goal != VALUE || ty_isvoid(r->type))
            return ir_map_expr(r, goal == VALUE ? EFFECT : goal);
        Leaf *t = ir_temp(r->type);
        emit(OP_ASSIGN, t, convert(value(r), t->type), t->type);
        return t;
    }
    case ASSIGN: case STASG:
        if (p->left->op == RNODE)
            return return_assign(p);
        return op == STASG ? structure_assign(p, goal) : assign(p, goal);
    case ASG_PLUS: case ASG_MINUS: case ASG_MUL: case ASG_DIV: case ASG_MOD: case ASG_AND:
    case ASG_OR: case ASG_ER: case ASG_LS: case ASG_RS:
        return ir_asgop(p, map_binary_op(op), goal);
    case INCR: case DECR:
        return incr(p, goal);
    case CALL: case UCALL: case FCALL: case UFCALL: case STCALL: case USTCALL:
        return gencall(p, goal);
    case FLD:
        return field_read(p, goal);
    case CBRANCH: {
        if (goal != EFFECT)
            ac_cerror("goal %d not defined for op %s", goal, opst[op]);
        int label = static_cast<int>(p->right->value);
        t1free(p->right);
        ND1 *c = p->left;
        release(p);
        // The true side falls through; only a false condition jumps to the label.
        ir_cbranch(c, -1, label);
        return nullptr;
    }
    case P1_RET:
        if (goal != EFFECT)
            ac_cerror("goal %d not defined for op %s", goal, opst[op]);
        t1free(p);
        ir_branch(retlab);
        return nullptr;
    case UPLUS: {
        ND1 *l = p->left;
        release(p);
        return ir_map_expr(l, goal);
    }
    case STRCPY:
        return string_copy(p, goal);
    case CAST: {
        // a cast that keeps its type node (va_arg): its operand converted to the cast's type
        IrType t = ir_type(p);
        // The left operand only describes the type and yields no code.
        t1free(p->left);
        ND1 *operand = p->right;
        release(p);
        Node *v = ir_map_expr(operand, goal == VALUE ? VALUE : EFFECT);
        return goal == VALUE ? convert(v, t) : nullptr;
    }
    default:
        // the optimiser leaves no other operator at the top of a mapped tree (a list, a COLON, an
        // argument, a type or a return slot lies only under its own operator)
        ac_cerror("op '%s' not implemented yet", op >= 0 && op < DSIZE && opst[op] ? opst[op] : "?");
    }
}

// Maps one full statement and consumes it. Operands are protected first, then commas are lifted
// out one at a time, then simple increments are set aside, and the remaining tree is mapped before
// those increments run. The order matters: protecting creates commas that the loop has to find.
void compile_statement(ND1 *tree)
{
    // The result is not needed: increments still pending at this level run after the statement or
    // are mapped in place.
    pending(tree);
    while (ND1 **slot = find_comma(&tree)) {
        ND1 *c = *slot;
        compile_statement(c->left);
        ND1 *r = c->right;
        release(c);
        // A comma at the top, or one with a void right side, needs no temporary: the right side
        // takes its place.
        if (slot == &tree || ty_isvoid(r->type)) {
            *slot = r;
            continue;
        }
        // For x = (a, b) + c the statements become a, then #tmp0 = b, then x = #tmp0 + c. The
        // temporary fixes the value of b before later parts of the statement run.
        ND1 *t = mktmp(r->type);
        *slot = tr_copy(t);
        compile_statement(op_optim(node(ASSIGN, r->type, t, r)));
    }
    std::vector<ND1 *> delayed;
    // Assignments to the return slot keep their increments in the tree, where incr maps them.
    if (!(tree->left && (tree->op == ASSIGN) && tree->left->op == RNODE))
        collect(tree, delayed);
    ir_map_expr(tree, EFFECT);
    for (ND1 *d : delayed)
        ir_map_expr(d, EFFECT);
}
}  // namespace

void ir_compile(ND1 *tree) { compile_statement(tree); }

// Branches on a condition to label T when it holds and to F when it does not. A negative label
// means that this outcome falls through to the code emitted next. The tree is consumed.
void ir_cbranch(ND1 *tree, int t, int f)
{
    switch (tree->op) {
    case OROR: {
        // A true left side skips the right one. For a || b with T negative and F equal to 7, a
        // fresh label, say 20, is made: a jumps to 20 when true, b jumps to 7 when false, and 20
        // is defined after both.
        int l = t >= 0 ? t : getlab();
        ir_cbranch(tree->left, l, -1);
        ir_cbranch(tree->right, t, f);
        if (t < 0)
            ir_labeldef(l);
        release(tree);
        return;
    }
    case ANDAND: {
        // The mirror image of OROR: a false left side skips the right one, through F or a fresh
        // label behind it.
        int l = f >= 0 ? f : getlab();
        ir_cbranch(tree->left, -1, l);
        ir_cbranch(tree->right, t, f);
        if (f < 0)
            ir_labeldef(l);
        release(tree);
        return;
    }
    case COMOP:
        compile_statement(tree->left);
        ir_cbranch(tree->right, t, f);
        release(tree);
        return;
    case NOT:
        // Negation costs no code; the two targets just change places.
        ir_cbranch(tree->left, f, t);
        release(tree);
        return;
    case QUEST: {
        // The first arm is followed by the code of the second, so it cannot fall through and needs
        // real labels for both outcomes. The second arm comes last and keeps the caller's T and F.
        int tq = t >= 0 ? t : getlab(), fq = f >= 0 ? f : getlab(), l = getlab();
        ND1 *colon = tree->right;
        ir_cbranch(tree->left, -1, l);
        ir_cbranch(colon->left, tq, fq);
        ir_labeldef(l);
        ir_cbranch(colon->right, t, f);
        if (t < 0)
            ir_labeldef(tq);
        if (f < 0)
            ir_labeldef(fq);
        release(colon);
        release(tree);
        return;
    }
    case ICON:
        // A constant condition is decided now and becomes a jump or nothing. The address of a
        // symbol counts as true, except that of an extern symbol, which goes on to the test at run
        // time.
        if (tree->sym <= 0 || sy_entry(tree->sym).sclass != SC_EXTERN) {
            bool holds = tree->value != 0 || tree->sym != 0;
            t1free(tree);
            if (holds && t >= 0)
                ir_branch(t);
            else if (!holds && f >= 0)
                ir_branch(f);
            return;
        }
        break;
    case FCON: {
        bool holds = tree->fvalue != 0;
        t1free(tree);
        if (holds && t >= 0)
            ir_branch(t);
        else if (!holds && f >= 0)
            ir_branch(f);
        return;
    }
    default:
        break;
    }
    Node *v = value(tree);
    // The branch triple names a target for both outcomes, so a side that falls through gets a
    // fresh label, defined right after the branch.
    int tl = t >= 0 ? t : getlab(), fl = f >= 0 ? f : getlab();
    // Each label reference carries the value it stands for: 0 for false, 1 for true.
    Triple *no = emit(OP_LABELREF, ileaf(fl), ileaf(0), longtype);
    Triple *yes = emit(OP_LABELREF, ileaf(tl), ileaf(1), longtype);
    join_list(no, yes);
    emit(OP_CBRANCH, v, no, longtype);
    if (t < 0)
        ir_labeldef(tl);
    if (f < 0)
        ir_labeldef(fl);
}

// Emits a multiway branch from pairs of case value and label. The case constants are given the
// selector's type, which must be read before the selector is mapped and freed.
void ir_switch(ND1 *selector, const std::vector<std::pair<std::int64_t, int>> &cases)
{
    int end = getlab();
    bool wide = ty_kind(selector->type) == TY_LLONG || ty_kind(selector->type) == TY_ULLONG ||
                ty_kind(selector->type) == TY_SLLONG;
    IrType st = wide ? llongtype : ir_type(selector);
    Node *s = value(selector);
    Triple *first = nullptr, *last = nullptr;
    for (const auto &c : cases) {
        // A label of -1 means the case has no target of its own; control goes on right after the
        // switch.
        int label = c.second == -1 ? end : c.second;
        Triple *ref = emit(OP_LABELREF, ileaf(label), ileaf_t(c.first, st), st);
        last = join_list(last, ref);
        // The switch triple refers to the first reference, while appending works from the last, so
        // both are tracked. With no cases the list is null.
        if (!first)
            first = ref;
    }
    emit(OP_SWITCH, s, first, wide ? llongtype : longtype);
    ir_labeldef(end);
}

// Must come before any other triple of the procedure: it frees the previous procedure, clears the
// header and opens the entry block.
void ir_init(const char *name, int procno, const IrType &result, bool global, bool stret,
             const char *file, int line)
{
    free_procedure();
    proc.hdr = Hdr{};
    link_builtin_segments();
    make_heap_leaf();
    Hdr &h = proc.hdr;
    h.name = new_string(name);
    h.procno = procno;
    h.file = new_string(file ? file : "");
    h.line = line;
    h.proc_type = result;
    in_function = true;
    return_assigned = false;
    new_block(name, getlab(), true, global);
    // The entry triple stands for the values that arrive from the caller; ir_argument hangs one
    // use on it for each parameter.
    if (ir_fparam) {
        proc.ir_entry = emit(OP_IMPLICIT_DEF, nullptr, nullptr, result);
        if (stret)
            proc.ir_entry->flags |= TR_STCALL;
    }
    // Unless ir_one_pass is 2, the entry block ends here and the body starts in a block of its
    // own.
    if (ir_one_pass != 2) {
        int l = getlab();
        ir_branch(l);
        new_block(nullptr, l, false, false);
    }
}

bool ir_infunc() { return in_function; }

void ir_argument(int sym)
{
    // A copy, not a reference: ir_temp below enters a new symbol while these fields are still in
    // use.
    const Symbol s = sy_entry(sym);
    // Such a parameter is declared float but arrives as a double, so it has to be converted into
    // its own leaf on entry.
    bool as_double = s.flags & SY_FLOATPARAM;
    IrType t = ir_type_of(s.type);
    Node *leaf = ir_symbol(sym, 0, t, DEST, is_volatile_type(s.type), false, false);
    if (ir_fparam) {
        Node *named = leaf;
        // The incoming double is received in a temporary, which is then converted into the float
        // variable.
        if (as_double)
            named = ir_temp(TY_DOUBLE);
        Triple *use = emit(OP_IMPLICIT_USE, named, proc.ir_entry, as_double ? ir_type_of(TY_DOUBLE) : t);
        proc.ir_entry->right = join_list(static_cast<Triple *>(proc.ir_entry->right), use);
        if (as_double)
            emit(OP_ASSIGN, leaf, emit(OP_CONV, named, nullptr, t), t);
        return;
    }
    if (as_double) {
        // The same stack offset viewed as a double; its value is converted and stored into the
        // float leaf.
        Leaf *d = ir_param_var(s.name, s.value, ir_type_of(TY_DOUBLE));
        emit(OP_ASSIGN, leaf, emit(OP_CONV, d, nullptr, t), t);
    }
}

// Has to follow ir_init, which clears the header and this mask with it.
void ir_bbeg(std::uint32_t regmask) { proc.hdr.regmask = regmask; }

// Closes the procedure with a single return block at LABEL, where the value of the return variable
// is handed back.
void ir_exit(int label)
{
    if (!label)
        ac_cerror("ir_exit: no return label");
    ir_branch(label);
    new_block(nullptr, label, false, false);
    db_e_fcode(er_getline());
    IrType rt = proc.hdr.proc_type;
    if (return_assigned && fvar_leaf) {
        Leaf *v = fvar_leaf;
        // For a structure result the return variable holds an address, so the structure is fetched
        // through it.
        if (tw_basic(rt.tword) == B_STRTY && tw_outer(rt.tword) == 0)
            emit(OP_FVAL, emit(OP_IFETCH, v, nullptr, rt), nullptr, rt);
        else
            emit(OP_FVAL, v, nullptr, v->type);
    } else if (!return_assigned) {
        // No value was ever assigned, so an integer or pointer result type is turned into void.
        // Other result types, such as floating point, stay as declared.
        std::uint32_t b = rt.tword;
        bool integer = b == B_CHAR || b == B_SHORT || b == B_INT || b == B_LONG || b == B_LLONG ||
                       b == B_UCHAR || b == B_USHORT || b == B_UNSIGNED || b == B_ULONG || b == B_ULLONG;
        if (tw_outer(b) == M_PTR || integer)
            proc.hdr.proc_type.tword = B_VOID;
    }
    // Cleared so that the next procedure does not pick up this one's return leaf.
    return_assigned = false;
    fvar_leaf = nullptr;
    ir_branch(-1);
    in_function = false;
}

void mark_loop(int label, const char *file, int line, const Loop_pragmas &pragmas)
{
    Loop *l = new_loop();
    l->label = ileaf(label);
    l->file = cleaf(file ? file : "");
    l->line = ileaf(line);
    l->type = LT_FOR;
    l->unroll = pragmas.unroll;
    l->procs = ileaf(0);
    l->dep_dist = pragmas.pipeloop ? pragmas.distance : 0;
    if (pragmas.pipeloop)
        l->loop_flags |= LOOP_PIPELINED;
    if (pragmas.nomemdep)
        l->loop_flags |= LOOP_NO_MEM_DEP;
}

}  // namespace ir
