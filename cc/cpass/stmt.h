// The statement module: function bodies, blocks, labels and every statement, with the
// reachability of each point, the placement checks of break, continue, case and default, and
// the loop pragmas' records.
#pragma once
#include "trees.h"

void sm_begf();
void sm_endf();
void sm_lc();
void sm_rc();
void sm_expr(ND1 *tree);  // null: an empty expression
void sm_init_expr(ND1 *tree);  // the assignment of an automatic's initialiser
void sm_deflab(const char *name, int line);
void sm_goto(const char *name, int line);
void sm_if_start(ND1 *condition);
void sm_if_else();
void sm_if_end();
void sm_wh_start(ND1 *condition);
void sm_wh_end();
void sm_do_start();
void sm_do_end(ND1 *condition);
// LINE: the line of the loop's "for", which its iteration's line mark takes.
void sm_for_init(ND1 *first, int line);
void sm_for_control(ND1 *second);
void sm_for_iter(ND1 *third);
void sm_for_end();
void sm_break();
void sm_continue();
void sm_return(ND1 *tree);
void sm_sw_start(ND1 *tree);
void sm_sw_case(ND1 *tree);
void sm_default();
void sm_sw_end();
void sm_nomemdep();
void sm_pipeloop(int distance);
void sm_unroll(int factor);
