/*
 * Computes what had to wait until symbols were known: deferred expression trees and the nodes of
 * s_chain and size_chain. Each node is resolved by recursion, so a symbol it depends on is
 * finished first, and the node's kind moves from its original value through CK_BUSY to CK_DONE.
 * Both walks share tree_eval, which itself resolves a pending .set symbol it meets in a leaf. Sets
 * come before sizes, because resolving a set can append nodes to size_chain.
 */
#include "eval.h"

#include <climits>
#include <unordered_map>

#include "asdiag.h"
#include "chains.h"
#include "expr.h"
#include "sym.h"

namespace {
// The most recent node of each symbol in a chain.
std::unordered_map<const symbol *, std::size_t> index_chain(const std::vector<chain_node> &chain)
{
    std::unordered_map<const symbol *, std::size_t> index;
    // Later nodes overwrite earlier ones, so with nodes 0 and 3 for one symbol the index holds 3.
    for (std::size_t i = 0; i < chain.size(); ++i)
        index[chain[i].sym] = i;
    return index;
}

// Positions rather than pointers are kept, since size_chain can grow while sets are resolved and a
// vector may then move its nodes.
std::unordered_map<const symbol *, std::size_t> set_index, size_index;

chain_node *pending(std::vector<chain_node> &chain, const std::unordered_map<const symbol *, std::size_t> &index,
                    const symbol *sym)
{
    auto it = index.find(sym);
    // A busy node is still returned, so that resolving() meets it again and reports the cycle.
    // Only a finished node counts the same as no node.
    return it == index.end() || chain[it->second].kind == CK_DONE ? nullptr : &chain[it->second];
}

void resolve_set(chain_node &n);
void resolve_size(chain_node &n);

// An operand as messages show it: its symbol, else its constant (taken before evaluation).
std::string operand_name(const tree_node *t)
{
    if (!t)
        return std::string();
    if (!t->leaf)
        return "...";
    return t->sym ? t->sym->name : std::to_string(t->value);
}

[[noreturn]] void illegal(const char *what, const char *format, const std::string &l, const std::string &r)
{
    // An empty left name means a unary operator, whose format has a single %s.
    std::string operands = l.empty() ? strfmt(format, r.c_str()) : strfmt(format, l.c_str(), r.c_str());
    aerror(strfmt("%s in ... \"%s\"", what, operands.c_str()));
}

std::int32_t add(std::int32_t a, std::int32_t b)
{
    // The sum is made in unsigned arithmetic, which wraps modulo 2^32; signed overflow would be
    // undefined.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t sub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t full_value(const tree_node *t) { return add(t->value, t->sym ? static_cast<std::int32_t>(t->sym->value) : 0); }

void make_leaf(tree_node *t, int cls, std::int32_t value, symbol *sym)
{
    t->leaf = true;
    t->cls = cls;
    t->value = value;
    t->sym = sym;
    t->left = t->right = nullptr;
}
}

void tree_eval(tree_node *t)
{
    if (t->leaf) {
        if (!t->sym) {
            t->cls = X_ABS;
            return;
        }
        // The symbol's section and value are final only after its own .set node is resolved, so
        // this must precede the section test.
        if (chain_node *n = pending(s_chain, set_index, t->sym))
            resolve_set(*n);
        if (t->sym->section == SEC_ABS) {
            // An absolute symbol folds into the constant: a leaf of 3 with a symbol worth 5
            // becomes 8 with no symbol.
            t->value = full_value(t);
            t->sym = nullptr;
            t->cls = X_ABS;
        } else {
            t->cls = t->sym->defined() ? X_REL : X_UNKNOWN;
        }
        return;
    }
    tree_node *l = t->left, *r = t->right;
    std::string lname = operand_name(l), rname = operand_name(r);
    if (l)
        tree_eval(l);
    tree_eval(r);
    switch (t->op) {
    case T_NEG:
        if (r->cls != X_ABS)
            illegal("Illegal unary minus", "-%s", lname, rname);
        make_leaf(t, X_ABS, sub(0, r->value), nullptr);
        break;
    case T_ADD:
        // The result takes class and symbol from the side that is not absolute, so constant +
        // label stays relocatable against that label. Two sides that both carry a symbol are
        // refused.
        if (l->cls == X_ABS)
            make_leaf(t, r->cls, add(l->value, r->value), r->sym);
        else if (r->cls == X_ABS)
            make_leaf(t, l->cls, add(l->value, r->value), l->sym);
        else
            illegal("Illegal addition", "%s + %s", lname, rname);
        break;
    case T_SUB:
        if (r->cls == X_ABS) {
            make_leaf(t, l->cls, sub(l->value, r->value), l->sym);
        } else if (l->cls == X_REL && r->cls == X_REL) {
            if (l->sym->section != r->sym->section)
                aerror("Illegal subtraction - symbols from different sections");
            // Inside one section the difference is a plain number: label 0x20 with offset 4, minus
            // label 0x10, gives 0x14.
            make_leaf(t, X_ABS, sub(full_value(l), full_value(r)), nullptr);
        } else {
            illegal("Illegal subtraction", "%s - %s", lname, rname);
        }
        break;
    case T_MUL:
        if (l->cls != X_ABS || r->cls != X_ABS)
            illegal("Illegal multiplication", "%s * %s", lname, rname);
        make_leaf(t, X_ABS, static_cast<std::int32_t>(static_cast<std::uint32_t>(l->value) * static_cast<std::uint32_t>(r->value)), nullptr);
        break;
    default:
        if (l->cls != X_ABS || r->cls != X_ABS)
            illegal("Illegal division", "%s / %s", lname, rname);
        if (r->value == 0)
            illegal("Illegal division by zero", "%s / %s", lname, rname);
        // INT_MIN / -1 does not fit in 32 bits and can trap on x86, so its wrapped result is given
        // directly.
        make_leaf(t, X_ABS, l->value == INT_MIN && r->value == -1 ? INT_MIN : l->value / r->value, nullptr);
    }
}

namespace {
void take_size_and_type(symbol &sym, symbol &target)
{
    // A size or type of the symbol's own stands; only what is not flagged is taken from the
    // target.
    if (!(sym.flags & SYM_SIZED)) {
        if (pending(size_chain, size_index, &target)) {
            // The target's size is not known yet, so a CK_SIZE_OF node is queued to copy it when
            // sizes are resolved. The flag keeps a later call from queueing another.
            sym.flags |= SYM_SIZED;
            remember_set_or_size(&sym, nullptr, &target, CK_SIZE_OF, SIZE_CHAIN);
            size_index[&sym] = size_chain.size() - 1;
        } else {
            sym.size = target.size;
        }
    }
    if (!(sym.flags & SYM_TYPED))
        sym.type = target.type;
}

// Runs BODY(kind) for a node not yet resolved, with the node's line for messages; meeting the
// node again while BODY runs is a cycle.
template <class F> void resolving(chain_node &n, const char *cycle, F body)
{
    if (n.kind == CK_BUSY)
        aerror(cycle);
    if (n.kind == CK_DONE)
        return;
    // Bodies recurse into other nodes, so the line is saved and put back for messages of the outer
    // node.
    std::uint32_t saved_line = line;
    line = n.line;
    int kind = n.kind;
    n.kind = CK_BUSY;
    body(kind);
    n.kind = CK_DONE;
    line = saved_line;
}

void resolve_set(chain_node &n)
{
    resolving(n, "cycle in expression caused by .set", [&n](int kind) {
        symbol &sym = *n.sym;
        if (kind == CK_SYMBOL) {
            symbol &target = *n.target;
            if (chain_node *t = pending(s_chain, set_index, &target))
                resolve_set(*t);
            // The value already in the symbol is kept as an offset: 4 with a target at 0x100 gives
            // 0x104.
            sym.value += target.value;
            sym.section = target.section;
            if (sym.binding == B_WEAK && target.section == SEC_COMMON)
                aerror("cannot set a weak symbol to a common symbol");
            take_size_and_type(sym, target);
        } else {
            tree_eval(n.tree);
            sym.value = static_cast<std::uint32_t>(n.tree->value);
            // With no symbol left the tree was a pure constant. Otherwise the symbol's address is
            // added to the constant and its section is taken over.
            if (!n.tree->sym) {
                sym.section = SEC_ABS;
            } else {
                sym.value += n.tree->sym->value;
                sym.section = n.tree->sym->section;
                if (sym.binding == B_WEAK)
                    take_size_and_type(sym, *n.tree->sym);
            }
        }
    });
}

void resolve_size(chain_node &n)
{
    resolving(n, "cycle in expression caused by .size", [&n](int kind) {
        symbol &sym = *n.sym;
        if (kind == CK_SYMBOL || kind == CK_SIZE_OF) {
            symbol &target = *n.target;
            if (chain_node *t = pending(size_chain, size_index, &target))
                resolve_size(*t);
            // CK_SIZE_OF copies the target's size, while CK_SYMBOL uses the target's value as the
            // size and so needs an absolute target.
            if (kind == CK_SIZE_OF) {
                sym.size = target.size;
            } else {
                if (target.section != SEC_ABS)
                    aerror("Expression in '.size' must be absolute");
                sym.size += target.value;
            }
        } else {
            tree_eval(n.tree);
            sym.size = static_cast<std::uint32_t>(full_value(n.tree));
        }
    });
}
}

void correctallsets()
{
    // Both indexes are needed here, as take_size_and_type looks for pending sizes while sets are
    // resolved.
    set_index = index_chain(s_chain);
    size_index = index_chain(size_chain);
    for (std::size_t i = s_chain.size(); i-- > 0;)
        resolve_set(s_chain[i]);
}

void correctallsizes()
{
    // Indexed afresh after correctallsets, and the loop bound is read here too, so the CK_SIZE_OF
    // nodes added by then are included. With the sets done, tree_eval appends nothing to
    // size_chain while resolve_size holds a reference into it.
    size_index = index_chain(size_chain);
    for (std::size_t i = size_chain.size(); i-- > 0;)
        resolve_size(size_chain[i]);
}

const chain_node *set_target_node(const symbol *sym)
{
    // Searches from the newest node and skips those without a target. It reads neither the index
    // nor the kind, so it works before and after resolution.
    for (std::size_t i = s_chain.size(); i-- > 0;)
        if (s_chain[i].sym == sym && s_chain[i].target)
            return &s_chain[i];
    return nullptr;
}
