/*
 * Works out which constants an expression may have by reading its reference records backwards. A
 * record stands after its operands, so the walk meets the operator first, then the right operand,
 * then the left, and folds their chains value by value with the compiler's folder. An empty
 * optional means unknown, and one unknown operand makes the whole expression unknown.
 */
#include "lnchain.h"

#include <algorithm>

#include "cpass_msgs.h"
#include "fold.h"
#include "lsym.h"
#include "msgbuf.h"
#include "opst.h"
#include "sym.h"
#include "trees.h"

namespace {
// The folder's warnings, placed at the folding node (which carries no position).
void post_fold_warning(int number, ND1 *node)
{
    if (number == E_FP_CONST_CALC_OUT_OF_RANGE)
        msg_put_warn_new(number, "!n", node, "n", node, nullptr);
    else
        msg_put_warn_new(number, "!n", node, nullptr);
}

bool foldable(int op)
{
    static const int ops[] = {PLUS, MINUS, UNARY_MINUS, MUL, AND, OR, ER, ANDAND, OROR, DIV, MOD,
                              LS, RS, NOT, COMPL, EQ, NE, LE, LT, GE, GT, ULE, ULT, UGE, UGT,
                              CONV, UPLUS};
    return std::find(std::begin(ops), std::end(ops), op) != std::end(ops);
}

// The folding nodes of one operation, owned here.
struct Nodes {
    std::vector<ND1> store;
    // make hands out pointers into this vector, so it must not reallocate: three places are
    // reserved for the operator, its right operand and its left one.
    Nodes() { store.reserve(3); }
    ND1 *make(int op, Type t)
    {
        store.emplace_back();
        ND1 *n = &store.back();
        *n = ND1{};
        n->op = op;
        n->type = t;
        return n;
    }
    ND1 *constant(const Con &c)
    {
        ND1 *n = make(c.floating ? FCON : ICON, c.type);
        if (c.floating)
            n->fvalue = c.fvalue;
        else
            n->value = c.value;
        return n;
    }
};

// Bounds the records one evaluation may walk.
constexpr int MAX_DEPTH = 2000;

struct Walk {
    const std::vector<Ref> &r;
    const Var_chain &vars;
    long cur;
    int depth = 0;

    std::optional<Chain> mk_exp_walk()
    {
        if (cur < 0 || cur >= static_cast<long>(r.size()) || ++depth > MAX_DEPTH)
            return std::nullopt;
        const Ref &x = r[static_cast<std::size_t>(cur--)];
        std::optional<Chain> result;
        switch (x.kind) {
        case RFUSE: {
            int sym = static_cast<int>(x.operand);
            const Symbol &s = sy_entry(sym);
            // An enumeration constant has its value in the symbol. Other names are known only
            // through vars, which may be an empty function and is therefore tested before the
            // call.
            if (s.sclass == LC_ENUMCONST)
                result = Chain{Con{s.type, false, s.value, 0}};
            else if (vars)
                result = vars(sym);
            // An empty chain counts as unknown too, which keeps front() valid in mk_exp_ifgo.
            if (result && result->empty())
                result.reset();
            break;
        }
        case RFCONST:
            if (!x.text.empty())
                break;
            if (x.type <= TY_ENUM)
                result = Chain{Con{x.type, false, static_cast<std::int64_t>(x.operand), 0}};
            else
                result = Chain{Con{x.type, true, 0, static_cast<long double>(x.real)}};
            break;
        case RFBOPER: {
            std::optional<Chain> right = mk_exp_walk();
            if (!right)
                break;
            std::optional<Chain> left = mk_exp_walk();
            // Two chains of several values each are given up, so the result has at most as many
            // elements as the longer one.
            if (!left || (left->size() > 1 && right->size() > 1))
                break;
            // Oldest values go first because add_chain_con puts each result in front: {2, 1} plus
            // {10} folds 11, then 12, and gives {12, 11}, the order of the operand.
            Chain out;
            for (auto l = left->rbegin(); l != left->rend(); ++l)
                for (auto rv = right->rbegin(); rv != right->rend(); ++rv)
                    if (!fold_exp(out, &*l, static_cast<int>(x.operand), x.type, *rv))
                        return std::nullopt;
            result = out;
            break;
        }
        case RFUOPER: {
            std::optional<Chain> operand = mk_exp_walk();
            if (!operand)
                break;
            Chain out;
            for (auto v = operand->rbegin(); v != operand->rend(); ++v)
                if (!fold_exp(out, nullptr, static_cast<int>(x.operand), x.type, *v))
                    return std::nullopt;
            result = out;
            break;
        }
        default:
            break;
        }
        --depth;
        return result;
    }
};
}  // namespace

bool con_equal(const Con &a, const Con &b)
{
    // The type counts: an int 1 and a long 1 are different elements.
    if (a.type != b.type || a.floating != b.floating)
        return false;
    return a.floating ? a.fvalue == b.fvalue : a.value == b.value;
}

void add_chain_con(Chain &chain, const Con &c)
{
    for (const Con &e : chain)
        if (con_equal(e, c))
            return;
    chain.insert(chain.begin(), c);
}

void add_chain_chain(Chain &chain, const Chain &other)
{
    // Each new element goes to the front, so the added ones end up reversed: {1} with {3, 2}
    // becomes {2, 3, 1}.
    for (const Con &c : other)
        add_chain_con(chain, c);
}

bool check_chain_con(const Chain &a, const Chain &b)
{
    // Containment goes one way only: {1} is in {1, 2} but not the reverse, so testing for equal
    // sets takes a call each way.
    for (const Con &x : a) {
        bool found = false;
        for (const Con &y : b)
            found = found || con_equal(x, y);
        if (!found)
            return false;
    }
    return true;
}

bool con_is_true(const Con &c) { return c.floating ? c.fvalue != 0 : c.value != 0; }

bool fold_exp(Chain &chain, const Con *left, int op, Type type, const Con &right)
{
    if (op == INCR)
        op = PLUS;
    else if (op == DECR)
        op = MINUS;
    if (!foldable(op))
        return false;
    op_lint_warning = post_fold_warning;
    Nodes nodes;
    ND1 *n = nodes.make(op, type);
    ND1 *r = nodes.constant(right);
    ND1 *result = nullptr;
    if (left) {
        n->left = nodes.constant(*left);
        n->right = r;
        bool li = !left->floating, ri = !right.floating;
        if (li && ri) {
            if (op_int_oflow(n))
                return false;
            result = op_iconfold(n);
        } else if (!li && !ri) {
            result = op_fconfold(n);
        } else if (pcc_dope[op] & DOPE_LOGICAL) {
            // An integer paired with a floating operand is folded only for logical operators; for
            // the rest the value is unknown.
            result = op_fconfold(n);
        } else {
            return false;
        }
    } else {
        n->left = r;
        if (op == CONV)
            result = op_conv(n);
        else
            result = right.floating ? op_fconfold(n) : op_iconfold(n);
    }
    if (!result || (result->op != ICON && result->op != FCON))
        return false;
    Con c;
    // The element takes the type asked for, not that of the folded node, and con_equal later
    // compares by it.
    c.type = type;
    c.floating = result->op == FCON;
    if (c.floating)
        c.fvalue = result->fvalue;
    else
        c.value = result->value;
    add_chain_con(chain, c);
    return true;
}

std::optional<Chain> mk_exp_ass(const std::vector<Ref> &records, long record, const Var_chain &vars)
{
    // The right side of an assignment ends just before the ASSIGN record, so one step back skips
    // the operator, and the target is not read.
    if (record >= 0 && record < static_cast<long>(records.size()) &&
        records[static_cast<std::size_t>(record)].kind == RFBOPER &&
        records[static_cast<std::size_t>(record)].operand == ASSIGN)
        --record;
    Walk w{records, vars, record};
    return w.mk_exp_walk();
}

int mk_exp_ifgo(const std::vector<Ref> &records, long record, const Var_chain &vars)
{
    Walk w{records, vars, record - 1};
    std::optional<Chain> c = w.mk_exp_walk();
    if (!c)
        return -2;
    // Several values still decide the branch when they agree: {3, 5} gives 1, {0, 5} gives -2.
    bool first = con_is_true(c->front());
    for (const Con &e : *c)
        if (con_is_true(e) != first)
            return -2;
    return first ? 1 : 0;
}
