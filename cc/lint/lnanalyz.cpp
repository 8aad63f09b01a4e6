#include "lnanalyz.h"

#include <vector>

#include "anobj.h"
#include "cpass_msgs.h"
#include "lnflow.h"
#include "lnload.h"
#include "lsym.h"
#include "msgbuf.h"
#include "sym.h"

namespace {
// Lint flag bits that keep a function out of message 809.
constexpr unsigned SL_NOT_RUNTIME = 0x2000 | 0x4000;

Lint_coord node_coord(const Flow_unit &u, const Flow_node &n)
{
    const std::vector<Ref> &r = an_unit_records(u.sym);
    int at = n.first_rec;
    while (at < n.last_rec && static_cast<std::size_t>(at) < r.size() &&
           r[static_cast<std::size_t>(at)].kind == RFSTMT_END)
        ++at;
    return get_coor(u.sym, at);
}

// Code that no path reaches: one 812 for each region of unreached nodes.
void report_unreached(Flow_unit &u)
{
    std::vector<char> reached(u.nodes.size(), 0), marked(u.nodes.size(), 0);
    std::vector<int> work{u.first_node()};
    auto spread = [&](std::vector<char> &mark, bool skip_reached) {
        while (!work.empty()) {
            int n = work.back();
            work.pop_back();
            if (mark[static_cast<std::size_t>(n)] || (skip_reached && reached[static_cast<std::size_t>(n)]))
                continue;
            mark[static_cast<std::size_t>(n)] = 1;
            for (int e : u.nodes[static_cast<std::size_t>(n)].succ)
                work.push_back(u.edges[static_cast<std::size_t>(e)].target);
        }
    };
    spread(reached, false);
    for (std::size_t i = 1; i + 1 < u.order.size(); ++i) {
        int n = u.order[i];
        const Flow_node &node = u.nodes[static_cast<std::size_t>(n)];
        if (reached[static_cast<std::size_t>(n)] || marked[static_cast<std::size_t>(n)] ||
            (node.flags & (NF_KEPT_EMPTY | NF_NOT_REACHED)) || node.stmts.empty())
            continue;
        Lint_coord at = node_coord(u, node);
        msg_put_warn_new(E_STM_RCH, "!c", &at, "c", &at, nullptr);
        work.push_back(n);
        spread(marked, true);
    }
}

// Units reached from ROOT, callees before their callers, without recursion.
void analyse_from(int root)
{
    struct Frame {
        int sym;
        std::size_t next;
    };
    std::vector<Frame> stack{{root, 0}};
    flow_unit(root).flags |= UF_VISITED;
    while (!stack.empty()) {
        Frame &f = stack.back();
        Flow_unit &u = build_unit(f.sym);
        if (f.next < u.callees.size()) {
            int callee = u.callees[f.next++];
            Flow_unit &c = flow_unit(callee);
            if (!(c.flags & UF_VISITED)) {
                c.flags |= UF_VISITED;
                stack.push_back({callee, 0});
            } else if (!(c.flags & UF_COMPLETE)) {
                u.flags |= UF_INCOMPLETE;
            }
            continue;
        }
        report_unreached(u);
        bool complete = !(u.flags & UF_INCOMPLETE);
        if (complete)
            u.flags |= UF_COMPLETE;
        stack.pop_back();
        if (!complete && !stack.empty())
            flow_unit(stack.back().sym).flags |= UF_INCOMPLETE;
    }
}
}  // namespace

void Global_Analyz(int main_sym)
{
    an_reset(main_sym);
    flow_reset();
    get_coor_reset();
    if (main_sym)
        analyse_from(main_sym);
    for (const Unit &unit : ln_units()) {
        if (flow_units().count(unit.sym))
            continue;
        const Symbol &s = sy_entry(unit.sym);
        if (main_sym && (s.flags & SF_USED) && !(s.lint_flags & SL_NOT_RUNTIME)) {
            Lint_coord at = s.coord;
            msg_put_warn_new(E_UNCAL_F, "!c", &at, "s", s.name, "c", &at, nullptr);
        }
        analyse_from(unit.sym);
    }
    CloseProgUnit();
    get_coor_reset();
    flow_reset();
    an_reset(0);
}
