// The tree optimiser's modules: the walk and the rewrites it calls. Each rewrite takes a node
// whose operands have been walked and returns the node or what replaces it.
#pragma once
#include <cstdint>

#include "trees.h"

ND1 *op_walk(ND1 *tree);

// Constant operands (optim_const.cpp).
bool op_is_plain_int(const ND1 *p);  // an ICON without symbol
ND1 *op_lconst(ND1 *node);           // the left operand is ICON or FCON
ND1 *op_rconst(ND1 *node);           // the right operand is ICON or FCON
ND1 *op_cascade(ND1 *node);
ND1 *op_mul_pow2(ND1 *node);
ND1 *op_minus(ND1 *node);            // - and -=: negated into + and +=, then op_plus
ND1 *op_plus(ND1 *node);
int op_log2(std::int64_t value);

// Addresses and structures (optim_addr.cpp).
ND1 *op_indirect(ND1 *node);       // U*
ND1 *op_address(ND1 *node);        // U&
ND1 *op_member(ND1 *node);         // . and ->
ND1 *op_su(ND1 *node, int op);     // STASG, STARG, STCALL, USTCALL

// Conversions (optim_conv.cpp).
unsigned op_tysize(Type t);        // the conversion rank
ND1 *op_sconv(ND1 *node);
ND1 *op_asg_sconv(ND1 *node);      // an assignment operator over an SCONV left operand

// Assignments (optim.cpp): x = x op y to x op= y.
ND1 *op_asgop(ND1 *node);

// The built-in string functions of a call (optim_builtin.cpp).
ND1 *op_builtin(ND1 *call);
