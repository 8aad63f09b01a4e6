#include "lnpath.h"

#include <algorithm>
#include <memory>

#include "opst.h"
#include "sym.h"

namespace {
// A condition as a tree: operators, pointer leaves and integer constants.
struct Cond {
    int op = 0;  // 0 a leaf or something else
    Obj obj = 0;
    bool zero = false;  // an integer constant 0
    std::unique_ptr<Cond> left, right;
};

// The condition ending at CUR (moved to the record before it). The builder walked the same
// records within its nesting bound, so the depth here is bounded too.
std::unique_ptr<Cond> tree(const std::vector<Ref> &r, long &cur)
{
    auto c = std::make_unique<Cond>();
    if (cur < 0)
        return c;
    const Ref &x = r[static_cast<std::size_t>(cur--)];
    switch (x.kind) {
    case RFUSE: {
        int sym = static_cast<int>(x.operand);
        const Symbol &s = sy_entry(sym);
        if (pointer_like(s.type) && s.sclass != 34) {
            long first = get_offset_name(sym);
            long size = get_size_name(sym);
            c->obj = find_object(0, sym, first, first + (size ? size : 32) - 1);
        }
        break;
    }
    case RFCONST:
        c->zero = x.type <= TY_ENUM && x.operand == 0 && x.text.empty();
        break;
    case RFUOPER:
        if (x.operand == CONV)
            return tree(r, cur);
        c->op = static_cast<int>(x.operand);
        c->right = tree(r, cur);
        break;
    case RFBOPER:
        c->op = static_cast<int>(x.operand);
        c->right = tree(r, cur);
        c->left = tree(r, cur);
        break;
    case RFCALLF:
    case RFCALLOP:
        // Arguments (and the function expression) lie below; nothing is known of the call.
        for (long i = std::max(0L, x.aux) + (x.kind == RFCALLOP ? 1 : 0); i > 0 && cur >= 0; --i)
            tree(r, cur);
        break;
    default:
        break;
    }
    return c;
}

void walk(const Cond *c, bool sense, Path_facts &facts)
{
    if (!c)
        return;
    if (c->op == ANDAND || c->op == OROR) {
        if ((c->op == ANDAND) == sense) {
            walk(c->left.get(), sense, facts);
            walk(c->right.get(), sense, facts);
        }
        return;
    }
    if (c->op == NOT) {
        walk(c->right.get(), !sense, facts);
        return;
    }
    if (c->op == EQ || c->op == NE) {
        const Cond *l = c->left.get(), *r = c->right.get();
        if (l && r && r->obj && l->zero)
            std::swap(l, r);
        if (l && r && l->obj && r->zero)
            add_fact(facts, Null_fact{l->obj, (c->op == NE) == sense});
        return;
    }
    if (c->op == 0 && c->obj)
        add_fact(facts, Null_fact{c->obj, sense});
}
}  // namespace

void add_fact(Path_facts &facts, const Null_fact &fact)
{
    for (auto it = facts.begin(); it != facts.end(); ++it) {
        if (it->obj != fact.obj)
            continue;
        if (it->not_null != fact.not_null)
            facts.erase(it);
        return;
    }
    facts.insert(facts.begin(), fact);
}

Path_facts condition_facts(const std::vector<Ref> &records, long record, bool sense)
{
    long cur = record;
    std::unique_ptr<Cond> c = tree(records, cur);
    Path_facts facts;
    walk(c.get(), sense, facts);
    return facts;
}

Unit_facts path_facts(const Flow_unit &u)
{
    Unit_facts f;
    f.entry.assign(u.nodes.size(), {});
    f.jump.assign(u.nodes.size(), {});
    f.fall.assign(u.nodes.size(), {});
    std::vector<int> position(u.nodes.size(), -1);
    for (std::size_t i = 0; i < u.order.size(); ++i)
        position[static_cast<std::size_t>(u.order[i])] = static_cast<int>(i);
    const std::vector<Ref> &r = an_unit_records(u.sym);
    for (int n : u.order) {
        const Flow_node &node = u.nodes[static_cast<std::size_t>(n)];
        if (node.succ.size() != 2 || node.last_rec < 1 || static_cast<std::size_t>(node.last_rec) >= r.size() ||
            r[static_cast<std::size_t>(node.last_rec)].kind != RFCBRANCH)
            continue;
        f.jump[static_cast<std::size_t>(n)] = condition_facts(r, node.last_rec - 1, false);
        f.fall[static_cast<std::size_t>(n)] = condition_facts(r, node.last_rec - 1, true);
    }
    for (int t : u.order) {
        Path_facts &in = f.entry[static_cast<std::size_t>(t)];
        for (int e : u.nodes[static_cast<std::size_t>(t)].pred) {
            const Edge &edge = u.edges[static_cast<std::size_t>(e)];
            int s = edge.source;
            if (s < 0 || position[static_cast<std::size_t>(s)] >= position[static_cast<std::size_t>(t)])
                continue;
            // A fact on an object the source node sets no longer holds after it.
            std::vector<Obj> set;
            for (int st : u.nodes[static_cast<std::size_t>(s)].stmts) {
                const Stmt &x = u.stmts[static_cast<std::size_t>(st)];
                if (x.kind == SK_ASSIGN && x.cls == SA_OBJECT && x.target.kind == LK_OBJECT)
                    set.push_back(x.target.index);
            }
            for (const Null_fact &fact : f.entry[static_cast<std::size_t>(s)])
                if (std::find(set.begin(), set.end(), fact.obj) == set.end())
                    add_fact(in, fact);
            const auto &branch = edge.label ? f.jump : f.fall;
            for (const Null_fact &fact : branch[static_cast<std::size_t>(s)])
                add_fact(in, fact);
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
        if (v.kind == VK_HELD && v.vtype == VT_CAME_IN)
            v.test = f->not_null ? TS_NOT_NULL : TS_NULL;
        out.push_back(v);
    }
    return out;
}
