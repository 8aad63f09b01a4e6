/*
 * Turns a condition from a unit's records into a tree and then finds how it comes out at a given
 * point. cond_of builds the tree from the last record backwards; the filter functions join such
 * trees, with a null pointer meaning no condition at all. eval_cond asks a reader for the value of
 * each leaf it reaches and returns a truth value with a reduced tree. Finished nodes are copied,
 * not changed, since several trees may share them.
 */
#include "lncond.h"

#include <algorithm>

#include "lsym.h"
#include "opst.h"
#include "sym.h"

namespace {
// Deeper conditions are taken as unknown below this depth.
constexpr int MAX_COND_DEPTH = 200;

Cond_ptr unknown(Type type = 0)
{
    auto c = std::make_shared<Cond>();
    c->type = type;
    return c;
}

Cond_ptr constant(const Con &v)
{
    auto c = std::make_shared<Cond>();
    c->op = v.floating ? FCON : ICON;
    c->type = v.type;
    c->value = v;
    return c;
}

Cond_ptr truth_constant(bool v) { return constant(Con{TY_INT, false, v ? 1 : 0, 0}); }

bool is_constant(const Cond_ptr &c) { return c->op == ICON || c->op == FCON; }

class Builder {
public:
    explicit Builder(const std::vector<Ref> &r) : r_(r) {}

    // The expression ending at CUR, which moves to the record before it.
    Cond_ptr build(long &cur, int depth)
    {
        if (cur < 0 || cur >= static_cast<long>(r_.size()))
            return unknown();
        const Ref &x = r_[static_cast<std::size_t>(cur--)];
        // The operands are left unread, so cur no longer stands between two expressions; the flag
        // makes cond_of drop the whole tree.
        if (depth > MAX_COND_DEPTH) {
            too_deep = true;
            return unknown(x.type);
        }
        switch (x.kind) {
        case RFUSE:
            return leaf_of(x);
        case RFCONST:
            if (!x.text.empty())
                return unknown(x.type);
            if (x.type <= TY_ENUM)
                return constant(Con{x.type, false, static_cast<std::int64_t>(x.operand), 0});
            return constant(Con{x.type, true, 0, static_cast<long double>(x.real)});
        case RFUOPER: {
            // The operand is built even if the operator then gives unknown, because building it is
            // what moves cur past its records.
            Cond_ptr operand = build(cur, depth + 1);
            if (x.operand == STAR || x.operand == UNARY_AND || x.operand < 0 || x.operand >= DSIZE)
                return unknown(x.type);
            auto c = std::make_shared<Cond>();
            c->op = static_cast<int>(x.operand);
            c->type = x.type;
            c->right = operand;
            return c;
        }
        case RFBOPER: {
            // The right operand is stored last and so comes first; both are walked before any
            // return to keep cur in step.
            Cond_ptr right = build(cur, depth + 1);
            Cond_ptr left = build(cur, depth + 1);
            int op = static_cast<int>(x.operand);
            // The value of a comma is its right operand; the left one was only passed over.
            if (op == COMOP)
                return right;
            // The range test comes first because op indexes pcc_dope. Assignments and member
            // accesses are taken as unknown.
            if (op < 0 || op >= DSIZE || (pcc_dope[op] & DOPE_ASG) || op == DOT || op == STREF)
                return unknown(x.type);
            auto c = std::make_shared<Cond>();
            c->op = op;
            c->type = x.type;
            c->left = left;
            c->right = right;
            return c;
        }
        default:
            skip(x, cur, depth);
            return unknown(x.type);
        }
    }

    bool too_deep = false;  // the records below were not walked: the condition is unknown

private:
    // A record that gives no condition: its operands are passed over.
    void skip(const Ref &x, long &cur, int depth)
    {
        // aux counts the operands of a call, and RFCALLOP has one more: with aux 2, three
        // expressions are passed over. A negative aux counts as 0.
        long operands = 0;
        if (x.kind == RFCALLF || x.kind == RFCALLOP)
            operands = std::max(0L, x.aux) + (x.kind == RFCALLOP ? 1 : 0);
        for (long i = 0; i < operands && cur >= 0 && !too_deep; ++i)
            build(cur, depth + 1);
    }

    Cond_ptr leaf_of(const Ref &x)
    {
        int sym = static_cast<int>(x.operand);
        const Symbol &s = sy_entry(sym);
        if (s.sclass == LC_ENUMCONST)
            return constant(Con{s.type, false, s.value, 0});
        if (s.sclass == 36)
            return unknown(s.type);
        // The object covers an inclusive range, and a size of 0 is taken as 32: with first at 64
        // the range is 64 to 95.
        long first = get_offset_name(sym);
        long size = get_size_name(sym);
        auto c = std::make_shared<Cond>();
        c->op = CO_LEAF;
        c->type = s.type;
        c->obj = find_object(0, sym, first, first + (size ? size : 32) - 1);
        return c;
    }

    const std::vector<Ref> &r_;
};

bool all_of_chain(const Chain &chain, bool value)
{
    return std::all_of(chain.begin(), chain.end(), [value](const Con &c) { return con_is_true(c) == value; });
}

// The outcome of one node: its possible constants, if they are known, and the tree that now stands
// for it, whose known mark truth_of reads when there is no chain.
struct Result {
    std::optional<Chain> chain;
    Cond_ptr tree;
};

int truth_of(const Result &r)
{
    // Constants count before the known mark: {3, 5} is true, {0} is false, {0, 5} is unknown.
    if (r.chain && !r.chain->empty()) {
        if (all_of_chain(*r.chain, true))
            return TRUTH_TRUE;
        if (all_of_chain(*r.chain, false))
            return TRUTH_FALSE;
        return TRUTH_UNKNOWN;
    }
    return r.tree->known ? TRUTH_KNOWN_OBJECT : TRUTH_UNKNOWN;
}

Result decided(bool v) { return Result{Chain{Con{TY_INT, false, v ? 1 : 0, 0}}, truth_constant(v)}; }

Cond_ptr with_operands(const Cond &c, Cond_ptr left, Cond_ptr right, bool known)
{
    auto n = std::make_shared<Cond>(c);
    n->left = std::move(left);
    n->right = std::move(right);
    n->known = known;
    return n;
}

Cond_ptr marked_known(const Cond_ptr &c)
{
    auto n = std::make_shared<Cond>(*c);
    n->known = true;
    return n;
}

class Evaluator {
public:
    explicit Evaluator(const Leaf_reader &read) : read_(read) {}

    Result eval(const Cond_ptr &c)
    {
        switch (c->op) {
        case ICON:
        case FCON:
            return Result{Chain{c->value}, c};
        case CO_UNKNOWN:
            return Result{std::nullopt, c};
        case CO_LEAF:
            return leaf(c);
        case ANDAND:
            return and_and(*c);
        case OROR:
            return or_or(*c);
        default:
            return fold(*c);
        }
    }

private:
    Result leaf(const Cond_ptr &c)
    {
        // There are four outcomes: one constant replaces the leaf, several keep it, a value that
        // came in puts its own object in a copy of the leaf and marks it known, and anything else
        // is unknown.
        Leaf_value v = read_(c->obj);
        if (v.chain && !v.chain->empty()) {
            if (v.chain->size() == 1)
                return Result{v.chain, constant(v.chain->front())};
            return Result{v.chain, c};
        }
        if (v.came_in) {
            auto n = std::make_shared<Cond>(*c);
            n->obj = v.came_in;
            n->known = true;
            return Result{std::nullopt, n};
        }
        return Result{std::nullopt, unknown(c->type)};
    }

    // A conjunction decided by either operand being false; an operand that is true or not
    // known leaves the other (dropping an unknown conjunct only widens where it holds).
    Result and_and(const Cond &c)
    {
        Result l = eval(c.left);
        int t = truth_of(l);
        if (t == TRUTH_FALSE)
            return decided(false);
        Result r = eval(c.right);
        int u = truth_of(r);
        if (u == TRUTH_FALSE)
            return decided(false);
        if (t == TRUTH_TRUE && u == TRUTH_TRUE)
            return decided(true);
        if (t == TRUTH_KNOWN_OBJECT && u == TRUTH_KNOWN_OBJECT)
            return Result{std::nullopt, with_operands(c, l.tree, r.tree, true)};
        // Here the other operand is true or unknown, so the known one alone is kept.
        if (t == TRUTH_KNOWN_OBJECT)
            return Result{std::nullopt, marked_known(l.tree)};
        if (u == TRUTH_KNOWN_OBJECT)
            return Result{std::nullopt, marked_known(r.tree)};
        return Result{std::nullopt, unknown(c.type)};
    }

    // A disjunction decided by either operand being true; an unknown operand makes it unknown.
    Result or_or(const Cond &c)
    {
        Result l = eval(c.left);
        int t = truth_of(l);
        if (t == TRUTH_TRUE)
            return decided(true);
        // An unknown left operand ends the evaluation before the right one is looked at.
        if (t == TRUTH_UNKNOWN)
            return Result{std::nullopt, unknown(c.type)};
        Result r = eval(c.right);
        int u = truth_of(r);
        if (u == TRUTH_TRUE)
            return decided(true);
        if (u == TRUTH_UNKNOWN)
            return Result{std::nullopt, unknown(c.type)};
        if (t == TRUTH_FALSE && u == TRUTH_FALSE)
            return decided(false);
        if (t == TRUTH_KNOWN_OBJECT && u == TRUTH_KNOWN_OBJECT)
            return Result{std::nullopt, with_operands(c, l.tree, r.tree, true)};
        // Reached only with one operand false and the other known: the false one is dropped.
        return Result{std::nullopt, marked_known(t == TRUTH_KNOWN_OBJECT ? l.tree : r.tree)};
    }

    // Any other operator: the operands' constants folded pairwise; a node over a value that
    // came in and constants keeps the mark.
    Result fold(const Cond &c)
    {
        Result r = eval(c.right);
        std::optional<Result> l;
        if (c.left)
            l = eval(c.left);
        bool have = r.chain && (!l || l->chain);
        if (have) {
            Chain out;
            bool ok = true;
            // Unlike in mk_exp_walk, all pairs are folded even if both sides have several values:
            // {2, 1} plus {20, 10} gives {22, 12, 21, 11}. One failed fold makes the whole result
            // unknown.
            if (l) {
                for (auto a = l->chain->rbegin(); ok && a != l->chain->rend(); ++a)
                    for (auto b = r.chain->rbegin(); ok && b != r.chain->rend(); ++b)
                        ok = fold_exp(out, &*a, c.op, c.type, *b);
            } else {
                for (auto b = r.chain->rbegin(); ok && b != r.chain->rend(); ++b)
                    ok = fold_exp(out, nullptr, c.op, c.type, *b);
            }
            if (!ok || out.empty())
                return Result{std::nullopt, unknown(c.type)};
            // A single result becomes a plain constant; several keep the operator node, not marked
            // known.
            return Result{out, out.size() == 1 ? constant(out.front()) : with_operands(c, l ? l->tree : nullptr, r.tree, false)};
        }
        auto marked = [](const Result &x) { return x.tree->known || is_constant(x.tree); };
        // At least one operand must be known and the other known or constant: x > 3 stays when x
        // came in, but x > y becomes unknown when y may hold 1 or 2.
        bool known = (r.tree->known || (l && l->tree->known)) && marked(r) && (!l || marked(*l));
        if (!known)
            return Result{std::nullopt, unknown(c.type)};
        return Result{std::nullopt, with_operands(c, l ? l->tree : nullptr, r.tree, true)};
    }

    const Leaf_reader &read_;
};
}  // namespace

Cond_ptr cond_of(const std::vector<Ref> &records, long record)
{
    long cur = record;
    Builder b(records);
    Cond_ptr c = b.build(cur, 0);
    return b.too_deep ? unknown(c->type) : c;
}

// C must not be null, as its known mark is read. The new node gets no left operand, so fold treats
// it as unary.
Cond_ptr negate_filter(const Cond_ptr &c)
{
    auto n = std::make_shared<Cond>();
    n->op = NOT;
    n->type = TY_INT;
    n->right = c;
    n->known = c->known;
    return n;
}

namespace {
Cond_ptr logical(int op, const Cond_ptr &a, const Cond_ptr &b)
{
    auto n = std::make_shared<Cond>();
    n->op = op;
    n->type = TY_INT;
    n->left = a;
    n->right = b;
    return n;
}
}  // namespace

Cond_ptr and_filter(const Cond_ptr &a, const Cond_ptr &b)
{
    // No condition on one side leaves the other as it is; with none on both sides the result is
    // null.
    if (!a)
        return b;
    if (!b)
        return a;
    return logical(ANDAND, a, b);
}

Cond_ptr or_filter(const Cond_ptr &a, const Cond_ptr &b)
{
    // If either side holds without condition, so does the disjunction. Sameness below is by
    // pointer, so two equal trees built apart are still joined by OROR.
    if (!a || !b)
        return nullptr;
    return a == b ? a : logical(OROR, a, b);
}

Cond_eval eval_cond(const Cond_ptr &c, const Leaf_reader &read)
{
    // No condition counts as true, and the tree returned is then null, which callers must expect.
    if (!c)
        return Cond_eval{TRUTH_TRUE, nullptr};
    Result r = Evaluator(read).eval(c);
    return Cond_eval{truth_of(r), r.tree};
}
