/*
 * Analyses the program units depth first, first those reached from main and then the rest of the
 * unit list. analyse_unit runs the fixpoint of a unit after its callees and passes incompleteness
 * up to the caller. Global_Analyz clears the shared analysis state before the run, and
 * free_analysis clears it again at the end.
 */
#include "lnanalyz.h"

#include <vector>

#include "anobj.h"
#include "cpass_msgs.h"
#include "lnflow.h"
#include "lnload.h"
#include "lnstate.h"
#include "lsym.h"
#include "msgbuf.h"
#include "sym.h"

namespace {
// Lint flag bits that keep a function out of message 809.
constexpr unsigned SL_NOT_RUNTIME = 0x2000 | 0x4000;

// Units reached from ROOT, callees before their callers, without recursion.
void analyse_unit(int root)
{
    struct Frame {
        int sym;
        std::size_t next;
    };
    std::vector<Frame> stack{{root, 0}};
    flow_unit(root).flags |= UF_VISITED;
    while (!stack.empty()) {
        // Pushing a callee may move the frames, so the reference is fetched anew in each round and
        // not used after the push.
        Frame &f = stack.back();
        Flow_unit &u = build_unit(f.sym);
        if (f.next < u.callees.size()) {
            int callee = u.callees[f.next++];
            Flow_unit &c = flow_unit(callee);
            if (!(c.flags & UF_VISITED)) {
                c.flags |= UF_VISITED;
                stack.push_back({callee, 0});
            } else if (!(c.flags & UF_COMPLETE)) {
                // The callee was visited but has no finished result, as in a recursion where it is
                // still on the stack.
                u.flags |= UF_INCOMPLETE;
            }
            continue;
        }
        bool complete = !(u.flags & UF_INCOMPLETE);
        // The target of an indirect call is unknown, so the callee list can't be complete.
        for (const Stmt &s : u.stmts)
            if (s.kind == SK_CALL && (s.flags & ST_INDIRECT))
                complete = false;
        fixpoint_unit(u, complete);
        if (!complete)
            u.flags |= UF_INCOMPLETE;
        stack.pop_back();
        if (!complete && !stack.empty())
            flow_unit(stack.back().sym).flags |= UF_INCOMPLETE;
    }
}

// Everything the analysis made goes.
void free_analysis()
{
    CloseProgUnit();
    get_coor_reset();
    state_reset();
    flow_reset();
    an_reset(0);
}
}  // namespace

void Global_Analyz(int main_sym)
{
    an_reset(main_sym);
    an_context().level = an_level();
    an_context().possible = an_level() >= 4;
    flow_reset();
    get_coor_reset();
    state_reset();
    if (main_sym) {
        if (an_level() >= 3)
            collect_constants(main_sym);
        analyse_unit(main_sym);
        // Units not reached from main are analysed at level 1.
        an_context().level = 1;
    }
    for (const Unit &unit : ln_units()) {
        // Units that an earlier walk has reached are already in the flow table.
        if (flow_units().count(unit.sym))
            continue;
        const Symbol &s = sy_entry(unit.sym);
        if (main_sym && (s.flags & SF_USED) && !(s.lint_flags & SL_NOT_RUNTIME)) {
            Lint_coord at = s.coord;
            msg_put_warn_new(E_UNCAL_F, "!c", &at, "s", s.name, "c", &at, nullptr);
        }
        analyse_unit(unit.sym);
    }
    free_analysis();
}
