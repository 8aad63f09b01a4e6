// The code of functions and statements, handed to the IR.
#include "code.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "allo.h"
#include "cpass_msgs.h"
#include "driver.h"
#include "err.h"
#include "ir/ir.h"
#include "ir/ir_leaves.h"
#include "options.h"
#include "regs.h"
#include "sym.h"
#include "tr_core.h"

namespace {
// A switch begun and not yet ended. It owns its selector until cg_swend frees it or hands it to
// the IR.
struct Switch_record {
    ND1 *selector;
    std::vector<std::pair<std::int64_t, int>> cases;  // ascending values
};
// A stack: cases go to the innermost open switch, at the back.
std::vector<Switch_record> switches;
// The level of the current function, set by cg_begf and read only when cg_endf writes the
// procedure, so lowering it anywhere in the body affects the whole function.
int safe_opt_level = 0;

// Removes indirections through void pointers at the root and below each operator.
ND1 *drop_void_access(ND1 *p)
{
    if (!p)
        return p;
    while (p->op == STAR && ty_isvoid(p->type)) {
        ac_werr(E_ACCESS_VIA_VOID_PTR_IGNORED, 0);
        ND1 *operand = p->left;
        // The operand is detached first, so that freeing the indirection does not take the kept
        // subtree with it.
        p->left = nullptr;
        t1free(p);
        p = operand;
    }
    unsigned d = pcc_dope[p->op];
    if (d & DOPE_LEAF)
        return p;
    p->left = drop_void_access(p->left);
    if (!(d & DOPE_UNARY))
        p->right = drop_void_access(p->right);
    return p;
}

// The function's result variable "#ftn.N" of type T.
int declare_result(int number, Type t)
{
    char name[32];
    // "#" cannot occur in a C identifier, so the name cannot clash with a variable of the program.
    std::snprintf(name, sizeof name, "#ftn.%d", number);
    int s = sy_lookup(st_lookup(name), SY_NORMAL, 1);
    Symbol &e = sy_entry(s);
    e.sclass = SC_AUTO;
    e.type = t;
    e.flags |= SY_DEFINED | SY_VISIBLE;
    al_auto(s);
    return s;
}
}

int getlab()
{
    // Numbering starts at 1, which leaves 0 free to mean no label. Code and data labels share this
    // counter.
    static int last = 0;
    return ++last;
}

void cg_begf(int function)
{
    is_in_init = 0;  // an initialiser cut short by a syntax error
    const Symbol fs = sy_entry(function);
    Type returned = ty_erettype(fs.type);
    bool stret = ty_issu(returned);
    // A symbol's own level wins over the global one. Since 0 there means that none was set, 125
    // stands for an explicit level 0.
    safe_opt_level = fs.optlevel ? (fs.optlevel == 125 ? 0 : fs.optlevel) : optimization_level;
    // This label's number also names the result variable: with 7 here, the return label is 8 and
    // the variable "#ftn.7".
    int first = getlab();
    ir::retlab = getlab();
    ir::ir_init(exname(function), first, ir::ir_type_of(returned), fs.sclass != SC_STATIC, stret, er_curname(),
                er_getline());
    // A struct or union result is held as a pointer to it; a void function has no result variable.
    ir::fvar = ty_isvoid(returned) ? 0 : declare_result(first, stret ? ty_mkptrto(returned) : returned);
}

void cg_endf()
{
    ir::ir_bbeg(static_cast<std::uint32_t>(regvar));
    if (!useQuarn)
        ir::ir_map_all_aliases();
    ir::ir_exit(ir::retlab);
    if (!syntax_only)
        ir::ir_write_file(ir_output, safe_opt_level);
    else
        ir::free_procedure();
    ir::forget_symbol_leaves();
    ir::fvar = 0;
    cg_setlocctr(11);  // the procedure's code came between: data after it names its section again
}

void cg_copyprm(int param) { ir::ir_argument(param); }

void cg_no_optimisation() { safe_opt_level = 0; }

void cg_ecode(ND1 *tree)
{
    if (!tree)
        return;
    // The tree is consumed on this path too, so the caller must not touch it after the call in
    // either case.
    if (nerrors || !ir::ir_infunc()) {
        t1free(tree);
        return;
    }
    tree = drop_void_access(tree);
    ir::ir_compile(tree);
}

void cg_deflab(int label)
{
    if (ir::ir_infunc())
        ir::ir_labeldef(label);
}

void cg_goto(int label)
{
    if (ir::ir_infunc())
        ir::ir_branch(label);
}

void cg_swbeg(ND1 *tree) { switches.push_back({tree, {}}); }

std::size_t cg_swdepth() { return switches.size(); }

// Needs an open switch, since the back of the stack is used unchecked.
void cg_swcase(std::int64_t value, int label)
{
    auto &cases = switches.back().cases;
    auto at = std::lower_bound(cases.begin(), cases.end(), value,
                               [](const std::pair<std::int64_t, int> &c, std::int64_t v) { return c.first < v; });
    // The first label of a repeated value stays; the later one is reported and dropped.
    if (at != cases.end() && at->first == value) {
        ac_uerr(E_DUP_CASE_IN_SWITCH_L, 0, static_cast<long long>(value));
        return;
    }
    cases.insert(at, {value, label});
}

void cg_swend(int default_label)
{
    // Taken off the stack before anything else, so the early return also leaves the enclosing
    // switch on top.
    Switch_record s = std::move(switches.back());
    switches.pop_back();
    if (nerrors || !ir::ir_infunc()) {
        t1free(s.selector);
        return;
    }
    // The default goes in front of the sorted cases, with 0 as a mere filler value and label -1
    // for none. Cases 1 and 5 at labels 4 and 6 with default 9 become {0,9}, {1,4}, {5,6}.
    s.cases.insert(s.cases.begin(), {0, default_label ? default_label : -1});
    ir::ir_switch(s.selector, s.cases);
}
