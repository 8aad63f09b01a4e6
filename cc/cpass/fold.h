// Constant folding: integer folding with the overflow test, floating folding in extended
// precision, and the range-checked conversions of extended values. Lint links these too.
#pragma once
#include <cstdint>

#include "trees.h"

extern int op_in_init;  // an initialiser is being optimised: folds that must happen, as errors
#ifdef FORGEBAY_LINT
// Lint takes the folder's warnings into its message buffer, placed at the node.
extern void (*op_lint_warning)(int number, ND1 *node);
#endif

// The node (and its right operand) is freed; its left operand, taking the node's type, is the result.
ND1 *op_keep_left(ND1 *node);
int op_isneg64(std::int64_t value);
// 1 when OP on LEFT and RIGHT overflows T; the wrapped result, cut to T, then goes to SLOT.
int op_oflow_check(int op, std::int64_t left, std::int64_t right, std::int64_t *slot, Type t);
// The overflow test of NODE (over ICONs) with warning 444; the wrapped value goes to the left.
// (Lint: only the test; nothing is reported and nothing changes.)
int op_int_oflow(ND1 *node);
ND1 *op_iconfold(ND1 *node);
ND1 *op_fconfold(ND1 *node);
// An SCONV over a constant folded into the constant; any other SCONV is returned as it is.
ND1 *op_conv(ND1 *node);

// Conversions of an extended value; errno is ERANGE when the value is out of range.
long double op_ldtofp(long double value);
long double op_ldtodp(long double value);
std::uint64_t op_ldtoull(long double value);
std::int64_t op_ldtoll(long double value);
