#include "stmt.h"

#include <cstdio>
#include <string>
#include <vector>

#include "allo.h"
#include "cb_enter.h"
#include "cb_expr.h"
#include "cb_proto.h"
#include "code.h"
#include "cpass_msgs.h"
#include "decl.h"
#include "driver.h"
#include "err.h"
#include "errarg.h"
#include "i18n.h"
#include "ir/ir.h"
#include "ir/ir_leaves.h"
#include "lex.h"
#include "mpass/mpass.h"
#include "options.h"
#include "stabdebug.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace {
// Flags of a block state.
constexpr unsigned LOOPS_BACK = 0x1, CONTINUE_USED = 0x2, BREAK_USED = 0x4, BLOCK = 0x10;
// The inner flags a construct passes to the enclosing state when it ends.
constexpr unsigned MASK_IF = 0xf, MASK_BLOCK = 0x1f, MASK_SWITCH = CONTINUE_USED, MASK_LOOP = 0;

struct Block_state {
    int break_label = 0;
    int continue_label = 0;
    int top_label = 0;
    int default_label = 0;
    int else_label = 0;
    unsigned flags = 0;
    bool in_switch = false;
    Type switch_type = 0;
    Type unpromoted = 0;
    std::size_t switch_depth = 0;  // the code generator's switches, this one included
    int dispatch_label = 0;
    bool for_loop = false;
    ND1 *iteration = nullptr;  // a for loop's third expression
    ND1 *kept_test = nullptr;  // the loop test placed after the body (a branch when it fails)
    int bottom_label = 0;      // the label of that test, when the loop jumps to it first
    long head_line = 0;        // the line of a loop's test or of a switch's expression
};

// Reachability: bit 0, control can fall into the point; bit 1, the dead stretch was reported.
constexpr int REACHABLE = 1, REPORTED = 2;

struct Function_state {
    int reach = REACHABLE;
    bool returned = false;
    int statements = 0;
    int endless_loop_at = -1;  // the statement count after the last loop without exit
    bool focus_open = false;   // the browser's function unit waits for its end
};

struct Pragma_record {
    bool set = false;
    int value = 0;
    std::string file;
    int line = 0;
};

Block_state cur;
std::vector<Block_state> stack;
Function_state fn;

// A label's browser entry; LINE is negative for a label from a macro expansion.
void enter_label(const char *name, int line, int tag)
{
    if (cb_flag && line)
        cb_enter_symbol(name, line < 0 ? -line : line, tag);
}

// The browser's prototype record and the start of the function's focus unit.
void enter_function(int f)
{
    const Symbol &fs = sy_entry(f);
    int line = dcl_definition_line();
    if (!line)
        line = fs.line;
    if (!cb_flag || !ty_isfunc(fs.type) || line <= 0)
        return;
    static const char *const ellipsis = st_lookup("...");
    std::vector<int> params;
    for (int i = 0; dcl_g_arg(i); ++i)
        if (sy_entry(dcl_g_arg(i)).name != ellipsis)
            params.push_back(dcl_g_arg(i));
    std::string text;
    cb_gen_prototype_string(f, text, params.data(), static_cast<int>(params.size()));
    cb_enter_prototype(text.c_str(), line);
    cb_enter_focus_item_start(fs.name, line, cb_function_type());
    fn.focus_open = true;
}

Pragma_record unroll, pipeloop, nomemdep;

bool in_initialiser = false;  // sm_expr of an initialiser among declarations
bool line_marks_off = false;  // while the end of a loop is made

// The statement mark of LINE at the current position in the IR.
void mark_line(long line)
{
    if (line_marks_off)
        return;
    if (ir::ir_infunc())
        ir::ir_stmt(er_curname(), static_cast<int>(line));
    db_lineno(line, in_initialiser);
}

void mark_statement() { mark_line(er_getline()); }

// An expression statement's code, after its statement mark.
void statement_code(ND1 *tree)
{
    mark_statement();
    cg_ecode(op_optim(tree));
}

void clear_pragmas() { unroll = pipeloop = nomemdep = Pragma_record{}; }

void push()
{
    stack.push_back(cur);
    cur.flags = 0;
    cur.for_loop = false;
    cur.iteration = nullptr;
    cur.kept_test = nullptr;
    cur.bottom_label = 0;
}

void pop(unsigned mask)
{
    if (stack.empty())
        ac_cerror("block stack underflow, %d", 0);
    Block_state inner = cur;
    cur = stack.back();
    stack.pop_back();
    cur.flags |= inner.flags & mask;
    // a default label inside an inner construct belongs to the enclosing switch
    if (mask != MASK_SWITCH) {
        // (after a syntax error the recovery may have left a construct's state unpopped)
        if (cur.default_label && inner.default_label && inner.default_label != cur.default_label && !nerrors)
            ac_cerror("overwriting default");
        cur.default_label = inner.default_label;
    }
}

void check_reach(bool loop)
{
    if (fn.reach)
        return;
    ac_werr(loop ? E_LOOP_NOT_ENTERED_AT_TOP : E_STATEMENT_NOT_REACHED, 0);
    fn.reach |= REPORTED;
}

void place(int label)
{
    cg_deflab(label);
    fn.reach = REACHABLE;
}

void jump(int label)
{
    cg_goto(label);
    fn.reach = 0;
}

enum class Condition { always_false, always_true, variable };

// The conditional branch of CONDITION to LABEL; its constant value, when it has one.
Condition classify(ND1 *condition, int label, ND1 **branch)
{
    *branch = nullptr;
    if (!condition)
        return Condition::always_true;
    ND1 *b = op_optim(tr_build(CBRANCH, condition, tr_icon(label)));
    if (b->op != CBRANCH) {  // a branch that is never taken
        t1free(b);
        return Condition::always_true;
    }
    ND1 *c = b->left;
    if (c->op == ICON) {
        Condition k = c->sym || c->value ? Condition::always_true : Condition::always_false;
        t1free(b);
        return k;
    }
    if (c->op == FCON) {
        Condition k = c->fvalue != 0 ? Condition::always_true : Condition::always_false;
        t1free(b);
        return k;
    }
    *branch = b;
    return Condition::variable;
}

void new_loop_labels()
{
    cur.top_label = getlab();
    cur.continue_label = getlab();
    cur.break_label = getlab();
}

int tree_nodes(const ND1 *p)
{
    if (!p)
        return 0;
    unsigned d = pcc_dope[p->op];
    if (d & DOPE_LEAF)
        return 1;
    return 1 + tree_nodes(p->left) + ((d & DOPE_UNARY) ? 0 : tree_nodes(p->right));
}

// The shape of a loop with a variable condition: 0 test at the top, 1 test at the bottom
// reached by a jump, 2 test before the loop and copied to the bottom.
int loop_code(const ND1 *branch, bool for_loop)
{
    if (sm_do_it_my_way_dammit)
        return for_loop ? sm_for_loop_code : sm_while_loop_code;
    return tree_nodes(branch->left) <= 32 ? 2 : 1;
}

void loop_start(ND1 *condition, bool for_loop)
{
    cb_expr(condition);
    check_reach(true);
    push();
    new_loop_labels();
    cur.for_loop = for_loop;
    cur.head_line = er_getline();
    ND1 *branch = nullptr;
    Condition k = classify(condition, cur.break_label, &branch);
    if (k == Condition::variable)
        mark_statement();
    if (for_loop && k != Condition::always_false && ir::ir_infunc()) {
        ir::Loop_pragmas lp;
        lp.unroll = unroll.set ? unroll.value : 0;
        lp.pipeloop = pipeloop.set;
        lp.distance = pipeloop.value;
        lp.nomemdep = nomemdep.set;
        ir::mark_loop(cur.top_label, er_curname(), er_getline(), lp);
    }
    clear_pragmas();
    int code = k == Condition::variable ? loop_code(branch, for_loop) : 0;
    switch (k) {
    case Condition::always_false:
        jump(cur.break_label);
        cur.flags |= BREAK_USED;
        break;
    case Condition::always_true:
        cur.flags |= LOOPS_BACK;
        break;
    case Condition::variable:
        cur.flags |= BREAK_USED;
        if (code == 0) {
            place(cur.top_label);
            cg_ecode(branch);
            cur.flags |= LOOPS_BACK;
        } else if (code == 1) {
            cur.bottom_label = getlab();
            cg_goto(cur.bottom_label);
            cur.kept_test = branch;
        } else if (code == 2) {
            cur.kept_test = nerrors ? nullptr : tr_copy(branch);
            cg_ecode(branch);
        } else {
            ac_cerror("bad code %d in sm_lp_start()", code);
        }
        break;
    }
    if (code != 0 || k != Condition::variable)
        place(cur.top_label);
    fn.reach = REACHABLE;
    if (for_loop)  // the iteration comes first; sm_for_iter decides
        return;
    if ((cur.flags & LOOPS_BACK) || code == 0)
        cur.continue_label = cur.top_label;
    else if (cur.bottom_label)
        cur.continue_label = cur.bottom_label;
}

// The end of a loop: ITERATION is a for loop's third expression. A for loop's line mark comes
// before (db_loop_iter_lineno); a while or do loop's test at the bottom has its test's line.
void loop_end(ND1 *iteration)
{
    if ((cur.flags & CONTINUE_USED) && cur.continue_label != cur.top_label &&
        cur.continue_label != cur.bottom_label)
        place(cur.continue_label);
    if (!fn.reach && !(cur.flags & CONTINUE_USED)) {
        ac_werr(E_END_OF_LOOP_CODE_NOT_REACHED, 0);
        fn.reach = REACHABLE;
    }
    if (!cur.for_loop)
        mark_line(cur.head_line);
    line_marks_off = true;
    if (iteration)
        cg_ecode(iteration);
    if (cur.bottom_label)
        place(cur.bottom_label);
    if (!fn.reach || !(cur.flags & LOOPS_BACK)) {
        if (ND1 *test = cur.kept_test) {
            if (test->op != CBRANCH)
                ac_cerror("confused sm_lp_end()");
            // taken while the condition holds
            ND1 *holds = tr_newnode(NOT);
            holds->type = TY_INT;
            holds->left = test->left;
            test->left = holds;
            test->right->value = cur.top_label;
            cg_ecode(test);
            cur.kept_test = nullptr;
        }
    } else {
        jump(cur.top_label);
    }
    if (cur.flags & BREAK_USED)
        place(cur.break_label);
    else if (cur.flags & LOOPS_BACK)
        fn.endless_loop_at = fn.statements + 1;
    pop(MASK_LOOP);
    line_marks_off = false;
    clear_pragmas();
    ++fn.statements;
}

int label_symbol(const char *name)
{
    int s = sy_lookup(name, SY_LABEL, 0);
    if (s)
        return s;
    s = sy_lookup(name, SY_LABEL, 1);
    Symbol &e = sy_entry(s);
    e.flags |= SY_VISIBLE;
    e.sclass = SC_LABEL;
    e.value = getlab();
    return s;
}

// The location of a pragma record, for the messages that name an earlier one.
void record(Pragma_record &r, int value)
{
    r.set = true;
    r.value = value;
    r.file = er_curname() ? er_curname() : "";
    r.line = er_getline();
}
}

void sm_begf()
{
    if (!stack.empty())
        ac_cerror("bad sm_sp in sm_begf(), %d", static_cast<int>(stack.size()));
    fn = Function_state{};
    cur = Block_state{};
    if (!ir_fparam)
        al_begf();
    int f = getcurrfun();
    if (f) {
        enter_function(f);
        db_begf(f);
        cg_begf(f);
        for (int i = 0; dcl_g_arg(i); ++i) {
            db_symbol(dcl_g_arg(i));
            cg_copyprm(dcl_g_arg(i));
        }
    }
    al_s_fcode();
    if (!prot_flag || !f)
        return;
    const Symbol &fs = sy_entry(f);
    if (!(ty_word(fs.type) & TF_FUNC) || ty_hasproto(fs.type) || !(fs.flags & SY_DEFINED))
        return;
    std::vector<int> params;
    for (int i = 0; dcl_g_arg(i); ++i)
        params.push_back(dcl_g_arg(i));
    dump_prototype(f, params, mout ? mout : stdout);
}

void sm_endf()
{
    if (!stack.empty())
        ac_cerror("bad sm_sp in sm_endf(), %d", static_cast<int>(stack.size()));
    int f = getcurrfun();
    if (verbose && f && !ty_isvoid(ty_word(sy_entry(f).type, tw::ret)) && !fn.returned && fn.reach)
        ac_werr(E_FUNC_HAS_NO_RETURN_STMT, 0, err_arg_get_sym(f));
    if (fn.focus_open)
        cb_enter_focus_item_end(cb_focus_lineno, cb_function_type());
    fn.focus_open = false;
    if (!f)
        return;
    if (!useQuarn)
        mark_statement();
    cg_endf();
    db_endf();
}

void sm_lc()
{
    dcl_start();
    sy_inclev();
    dcl_block_start();
    al_s_block();
    push();
    cur.flags |= BLOCK;
    clear_pragmas();
    db_s_block();
}

void sm_rc()
{
    pop(MASK_BLOCK);
    bool loop_body = cur.for_loop;  // a for loop's own body: its end waits for the iteration
    clear_pragmas();
    al_e_block();
    dcl_block_end();
    sy_declev();
    db_e_block(loop_body);
}

void sm_expr(ND1 *tree)
{
    cb_expr(tree);
    if (tree || verbose)
        check_reach(false);
    if (tree)
        statement_code(tree);
    al_e_expr();
    ++fn.statements;
}

void sm_init_expr(ND1 *tree)
{
    in_initialiser = true;
    sm_expr(tree);
    in_initialiser = false;
}

void sm_deflab(const char *name, int line)
{
    enter_label(name, line, line < 0 ? 196 : 195);
    Symbol &e = sy_entry(label_symbol(name));
    if (e.flags & SY_DEFINED)
        ac_uerr(E_LABEL_REDEFINED, 0, err_arg_get_sym(label_symbol(name)));
    e.flags |= SY_DEFINED;
    place(e.value);
}

void sm_goto(const char *name, int line)
{
    enter_label(name, line, 197);
    check_reach(false);
    Symbol &e = sy_entry(label_symbol(name));
    e.flags |= SY_REFERENCED;
    mark_statement();
    jump(e.value);
    ++fn.statements;
}

void sm_if_start(ND1 *condition)
{
    int l = getlab();
    check_reach(false);
    push();
    cur.else_label = l;
    cb_expr(condition);
    statement_code(tr_build(CBRANCH, condition, tr_icon(l)));
    al_e_expr();
}

void sm_if_else()
{
    int m = 0;
    if (fn.reach) {
        m = getlab();
        cg_goto(m);
    }
    place(cur.else_label);
    cur.else_label = m;
}

void sm_if_end()
{
    if (cur.else_label)
        place(cur.else_label);
    pop(MASK_IF);
    ++fn.statements;
}

void sm_wh_start(ND1 *condition) { loop_start(condition, false); }
void sm_wh_end() { loop_end(nullptr); }

void sm_do_start()
{
    check_reach(true);
    push();
    new_loop_labels();
    clear_pragmas();
    place(cur.top_label);
}

void sm_do_end(ND1 *condition)
{
    cb_expr(condition);
    cur.head_line = er_getline();
    ND1 *branch = nullptr;
    Condition k = classify(condition, cur.top_label, &branch);
    if (k == Condition::always_true)
        cur.flags |= LOOPS_BACK;
    cur.kept_test = branch;
    loop_end(nullptr);
}

void sm_for_init(ND1 *first, int line)
{
    check_reach(true);
    db_loop_top(line);
    cb_expr(first);
    if (first)
        statement_code(first);
    al_e_expr();
}

void sm_for_control(ND1 *second) { loop_start(second, true); }

void sm_for_iter(ND1 *third)
{
    cb_expr(third);
    cur.iteration = third ? op_optim(third) : nullptr;
    if (cur.iteration)
        return;
    if (cur.bottom_label && !(cur.flags & LOOPS_BACK))
        cur.continue_label = cur.bottom_label;
    else if (!cur.kept_test)  // the test is at the top
        cur.continue_label = cur.top_label;
}

void sm_for_end()
{
    db_loop_iter_lineno();
    loop_end(cur.iteration);
    db_loop_end();
}

void sm_break()
{
    if (!cur.break_label) {
        ac_uerr(E_BREAK_OUTSIDE_LOOP_OR_SWITCH, 0);
    } else {
        if (verbose)
            check_reach(false);
        // A break that cannot be reached jumps nowhere: its label is placed only when used.
        if (fn.reach) {
            cur.flags |= BREAK_USED;
            mark_statement();
            jump(cur.break_label);
        }
    }
    ++fn.statements;
}

void sm_continue()
{
    check_reach(false);
    if (!cur.continue_label) {
        ac_uerr(E_CONTINUE_OUTSIDE_LOOP_SWITCH, 0);
    } else {
        cur.flags |= CONTINUE_USED;
        mark_statement();
        jump(cur.continue_label);
    }
    ++fn.statements;
}

void sm_return(ND1 *tree)
{
    if (fn.endless_loop_at == fn.statements)
        fn.reach = REACHABLE;
    check_reach(false);
    int f = getcurrfun();
    Type ft = f ? sy_entry(f).type : TY_INT;
    if (!tree) {
        if ((version == 6 || verbose) && f && !ty_isvoid(ty_word(ft, tw::ret)))
            ac_werr(E_FUNC_EXPECTS_TO_RETURN_VALUE, 0, err_arg_get_sym(f));
    } else {
        cb_expr(tree);
        if (ND1 *r = tr_return(tree, ft))
            statement_code(r);
    }
    ND1 *ret = tr_newnode(P1_RET);
    ret->type = TY_VOID;
    mark_statement();
    cg_ecode(ret);
    fn.reach = 0;
    fn.returned = true;
    ++fn.statements;
}

void sm_sw_start(ND1 *tree)
{
    cb_expr(tree);
    Type unpromoted = tr_value_type(tree);
    if (!ty_isintegral(tree->type)) {
        ac_uerr(E_SWITCH_EXP_MUST_BE_INTEGRAL, 0);
        tree->type = TY_INT;
        unpromoted = TY_INT;
    } else if (ty_size(tree->type) < ty_size(TY_INT)) {
        tree = tr_conv(tree, TY_INT, {E_INVALID_SWITCH_EXP_TYPE, get_msg(E_INVALID_SWITCH_EXP_TYPE)}, CONV_CAST);
    }
    check_reach(false);
    push();
    cur.break_label = getlab();
    cur.default_label = 0;
    cur.in_switch = true;
    cur.switch_type = tree->type;
    cur.unpromoted = unpromoted;
    cur.dispatch_label = getlab();
    cur.head_line = er_getline();
    mark_statement();
    cg_goto(cur.dispatch_label);
    fn.reach = 0;
    cg_swbeg(op_optim(tree));
    cur.switch_depth = cg_swdepth();
}

namespace {
// After a syntax error the parser may have dropped a block of the switch without its end:
// the innermost switch state then no longer owns the innermost switch record.
void check_switch_in_step()
{
    if (cur.switch_depth != cg_swdepth())
        ac_cerror("switch stack out of step, %d", static_cast<int>(cg_swdepth()));
}
}

void sm_sw_case(ND1 *tree)
{
    cb_expr(tree);
    if (!cur.in_switch) {
        ac_uerr(E_CASE_OUTSIDE_SWITCH, 0);
        t1free(tree);
        return;
    }
    if (!ty_isintegral(tree->type)) {
        ac_uerr(E_NON_INTEGRAL_CASE_EXPRESSION, 0);
        t1free(tree);
        return;
    }
    check_switch_in_step();
    int label = getlab();
    std::int64_t v = tr_inconex(tree);
    std::string text = std::to_string(v);
    if (ty_size(cur.unpromoted) < ty_size(cur.switch_type)) {
        if (tr_truncate(v, cur.unpromoted) != v)
            ac_werr(E_UNREACHABLE_CASE_LABEL, 0, text.c_str());
    } else if (verbose && tr_truncate(v, cur.switch_type) != v) {
        ac_werr(E_CASE_LBL_AFFECTED_CONVERSION, 0, text.c_str());
    }
    place(label);
    cg_swcase(tr_truncate(v, cur.switch_type), label);
}

void sm_default()
{
    if (!cur.in_switch) {
        ac_uerr(E_DEFAULT_OUTSIDE_SWITCH, 0);
        return;
    }
    if (cur.default_label) {
        ac_uerr(E_DUPLICATE_DEFAULT_IN_SWITCH, 0);
        return;
    }
    cur.default_label = getlab();
    place(cur.default_label);
}

void sm_sw_end()
{
    check_switch_in_step();
    if (fn.reach) {
        cg_goto(cur.break_label);
        cur.flags |= BREAK_USED;
    }
    cg_deflab(cur.dispatch_label);
    mark_line(cur.head_line);
    cg_swend(cur.default_label);
    bool has_default = cur.default_label != 0;
    if (cur.flags & BREAK_USED)
        place(cur.break_label);
    else
        fn.reach = has_default ? 0 : REACHABLE;
    pop(MASK_SWITCH);
    ++fn.statements;
}

void sm_nomemdep()
{
    if (nomemdep.set) {
        if (verbose)
            ac_werr(E_DUP_NOMEMDEP_PRAGMA, 0, nomemdep.file.c_str(), nomemdep.line);
        return;
    }
    record(nomemdep, 1);
}

void sm_pipeloop(int distance)
{
    if (distance < 0) {
        ac_werr(E_PIPELOOP_OUT_OF_RANGE, 0);
        return;
    }
    if (verbose && pipeloop.set)
        ac_werr(E_DUP_PIPELOOP_PRAGMA, 0, pipeloop.file.c_str(), pipeloop.line);
    record(pipeloop, distance);
}

void sm_unroll(int factor)
{
    if (factor < 1) {
        ac_werr(E_UNROLL_OUT_OF_RANGE, 0);
        return;
    }
    if (verbose && unroll.set)
        ac_werr(E_DUP_UNROLL_PRAGMA, 0, unroll.file.c_str(), unroll.line);
    record(unroll, factor);
}
