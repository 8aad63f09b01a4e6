/*
 * Turns branch conditions into null or not-null facts about pointers and carries them forward
 * through a unit's flow graph. facts_walk breaks down the condition on an edge; path_facts then
 * visits the nodes in the unit's order and merges into each entry list what earlier predecessors
 * pass on. apply_facts uses such a list to filter the values read from one object. Lists grow
 * through add_fact, which keeps at most one fact per object.
 */
#include "lnpath.h"

#include <algorithm>

#include "lncond.h"
#include "opst.h"

namespace {
bool is_zero(const Cond *c)
{
    while (c && c->op == CONV)
        c = c->right.get();
    return c && ((c->op == ICON && c->value.value == 0) || (c->op == FCON && c->value.fvalue == 0));
}

// A pointer leaf, conversions passed over.
Obj pointer_leaf(const Cond *c)
{
    while (c && c->op == CONV)
        c = c->right.get();
    return c && c->op == CO_LEAF && pointer_like(c->type) ? c->obj : 0;
}

// SENSE is the truth value C is taken to have. An && that is true makes both operands true and an
// || that is false makes both false; the other two cases settle neither operand, so they add
// nothing.
void facts_walk(const Cond *c, bool sense, Path_facts &facts)
{
    if (!c)
        return;
    if (c->op == ANDAND || c->op == OROR) {
        if ((c->op == ANDAND) == sense) {
            facts_walk(c->left.get(), sense, facts);
            facts_walk(c->right.get(), sense, facts);
        }
        return;
    }
    if (c->op == NOT) {
        facts_walk(c->right.get(), !sense, facts);
        return;
    }
    if (c->op == EQ || c->op == NE) {
        const Cond *l = c->left.get(), *r = c->right.get();
        if (pointer_leaf(r) && is_zero(l))
            std::swap(l, r);
        // p != 0 taken as true gives true == true, so not null; p == 0 taken as false gives false
        // == false, also not null.
        if (Obj o = is_zero(r) ? pointer_leaf(l) : 0)
            add_fact(facts, Null_fact{o, (c->op == NE) == sense});
        return;
    }
    if (Obj o = pointer_leaf(c))
        add_fact(facts, Null_fact{o, sense});
}
}  // namespace

void add_fact(Path_facts &facts, const Null_fact &fact)
{
    for (auto it = facts.begin(); it != facts.end(); ++it) {
        if (it->obj != fact.obj)
            continue;
        // Opposite facts leave nothing known: null from one arm of a branch and not null from the
        // other cancel where the arms meet.
        if (it->not_null != fact.not_null)
            facts.erase(it);
        return;
    }
    facts.insert(facts.begin(), fact);
}

Path_facts facts_of(const Cond_ptr &c)
{
    Path_facts facts;
    facts_walk(c.get(), true, facts);
    return facts;
}

namespace {
// Along a forward edge from node S: S's facts on entry, less those on objects S sets, then the
// edge's own.
void carry_facts(const Flow_unit &u, const Path_facts &edge, const Path_facts &source, int s, Path_facts &target)
{
    // An assignment in S makes what was known of its target on entry stale. The edge's own facts
    // skip this filter, as they describe the values on leaving S.
    std::vector<Obj> set;
    for (int st : u.nodes[static_cast<std::size_t>(s)].stmts) {
        const Stmt &x = u.stmts[static_cast<std::size_t>(st)];
        if (x.kind == SK_ASSIGN && x.cls == SA_OBJECT && x.target.kind == LK_OBJECT)
            set.push_back(x.target.index);
    }
    for (const Null_fact &fact : source)
        if (std::find(set.begin(), set.end(), fact.obj) == set.end())
            add_fact(target, fact);
    for (const Null_fact &fact : edge)
        add_fact(target, fact);
}
}  // namespace

Unit_facts path_facts(const Flow_unit &u)
{
    Unit_facts f;
    f.entry.assign(u.nodes.size(), {});
    f.edge.assign(u.edges.size(), {});
    for (std::size_t e = 0; e < u.edges.size(); ++e)
        if (u.edges[e].cond && u.edges[e].source >= 0)
            f.edge[e] = facts_of(u.edges[e].cond);
    std::vector<int> position(u.nodes.size(), -1);
    for (std::size_t i = 0; i < u.order.size(); ++i)
        position[static_cast<std::size_t>(u.order[i])] = static_cast<int>(i);
    for (int t : u.order) {
        Path_facts &in = f.entry[static_cast<std::size_t>(t)];
        for (int e : u.nodes[static_cast<std::size_t>(t)].pred) {
            int s = u.edges[static_cast<std::size_t>(e)].source;
            // Back edges and self loops fail this test, so one pass is enough: a source earlier in
            // the order already has its entry list complete.
            if (s >= 0 && position[static_cast<std::size_t>(s)] < position[static_cast<std::size_t>(t)])
                carry_facts(u, f.edge[static_cast<std::size_t>(e)], f.entry[static_cast<std::size_t>(s)], s, in);
        }
    }
    return f;
}

bool ruled_out(const Val &v, bool not_null)
{
    bool null = v.kind == VK_HELD && v.vtype == VT_NULL;
    bool address = v.kind == VK_ADDR && v.vtype == VT_ADDR;
    return not_null ? null : address;
}

Vals apply_facts(const Path_facts &facts, Obj o, const Vals &vals)
{
    auto f = std::find_if(facts.begin(), facts.end(), [o](const Null_fact &x) { return x.obj == o; });
    if (f == facts.end())
        return vals;
    Vals out;
    for (Val v : vals) {
        if (ruled_out(v, f->not_null))
            continue;
        // A value that came in may be null or not, so it is kept and marked with the fact. V is a
        // copy, which leaves VALS unmarked.
        if (v.kind == VK_HELD && v.vtype == VT_CAME_IN)
            v.test = f->not_null ? TS_NOT_NULL : TS_NULL;
        out.push_back(v);
    }
    return out;
}
